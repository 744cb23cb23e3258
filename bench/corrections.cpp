// The five corrections on a large SQLite store, through the window's own commands. Boxes are
// answered at once and the status line's beeps and pause are skipped (prompt seam), so what is
// left is the command's own work: its statements, the status line, the audit record and the
// reload of the list. Every statement the command runs is traced on its connection; the floor
// replays the same statements raw through the SQLite C API on an identical copy of the store, so
// both run on the same rows. The plans of the statements are checked for full table scans.
//
// The store is measured as the sample generator writes it (rollback journal), then once more in
// WAL mode, where a durable commit costs one disk sync instead of several.
//
// Between the two, the commands run once more beside a till that writes into the same store every
// 20 ms, with the status line's pauses as the user sees them: the till's longest wait for its
// write during a correction shows how long the correction keeps the store's write lock.
#include "benchSections.h"
#include "benchSupport.h"

#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"
#include "sampleStore.h"
#include "corrections/correctionJournal.h"
#include "window/fmBrevix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

namespace brevix::bench {

namespace {

struct Run {
    double ms = 0;          // the command, end to end
    double dbMs = 0;        // its own statements, through the audit record
    double syncMs = 0;      // of which the two durable writes: the commit and the audit record
    double floorMs = 0;     // every statement replayed raw, the journal's too
    double journalMs = 0;   // the correction journal's statements
    double tillMs = -1;     // the till's longest write meanwhile (a run beside the till)
    std::vector<TracedStatement> statements;
};

// A statement's text with its numbers taken out, to list each statement once.
QByteArray statementShape(const QByteArray& sql)
{
    static const QRegularExpression digits(QStringLiteral("\\b\\d+\\b"));
    return QString::fromUtf8(sql).simplified().replace(digits, QStringLiteral("n")).toUtf8();
}

// A till on a connection of its own: every 20 ms one order item of the next day, each in a write
// transaction of its own that waits for the store's lock as long as it must (busy time-out 15 s),
// as the POS does. A write's time runs from its BEGIN IMMEDIATE to the end of its COMMIT.
class Till {
public:
    Till(const QString& path, const QDate& day)
        : db_(openSqlite(path, false)), day_(day.addDays(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString()),
          thread_([this] { run(); })
    {
    }
    ~Till()
    {
        stop_ = true;
        thread_.join();
        sqlite3_close(db_);
    }
    Till(const Till&) = delete;
    Till& operator=(const Till&) = delete;

    // The longest write that overlapped [from, to] (steady-clock ms). Waits until a write that
    // began after `to` has ended, so that a write still waiting at `to` is counted whole.
    double longestDuring(double from, double to)
    {
        for (int i = 0; i < 3000 && !stop_; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (!writes_.empty() && writes_.back().first > to) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard lock(mutex_);
        double longest = 0;
        for (auto& [start, end] : writes_) {
            if (start < to && end > from) {
                longest = std::max(longest, end - start);
                start = -1;   // taken: not one of the till's own writes
            }
        }
        return longest;
    }
    // The writes that overlapped no correction.
    std::vector<double> ownWrites()
    {
        std::lock_guard lock(mutex_);
        std::vector<double> own;
        for (const auto& [start, end] : writes_)
            if (start >= 0) own.push_back(end - start);
        return own;
    }
    QString failure()
    {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    void run()
    {
        const auto exec = [&](const std::string& sql) {
            return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        };
        for (int n = 1; !stop_; ++n) {
            const double t0 = nowMs();
            const std::string item = "INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, Qty, Price, ItemAmt) "
                                     "VALUES ('TILL', '" + day_ + "', 'TILL-1', 1, " + std::to_string(n) + ", 1, 80, 80)";
            const bool ok = exec("BEGIN IMMEDIATE") && exec(item) && exec("COMMIT");
            const double t1 = nowMs();
            {
                std::lock_guard lock(mutex_);
                if (!ok) {
                    failure_ = QString::fromUtf8(sqlite3_errmsg(db_));
                    exec("ROLLBACK");
                }
                writes_.emplace_back(t0, t1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    sqlite3* db_;
    std::string day_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<double, double>> writes_;   // start, end
    QString failure_;
    std::thread thread_;
};

class CommandBench {
public:
    CommandBench(sqlite3* floorDb, sqlite3* journalFloorDb, BenchPrompts& prompts, Report& report, Till* till = nullptr)
        : floorDb_(floorDb), journalFloorDb_(journalFloorDb), prompts_(prompts), report_(report), trace_(storeHandle()),
          journalTrace_(OpenJournal().handle()), till_(till)
    {
    }

    // Runs one command (its row selected already) with the typed answer queued.
    Run run(const std::function<void()>& click, const QString& typed)
    {
        prompts_.boxes.clear();
        prompts_.typed.clear();
        if (!typed.isEmpty()) prompts_.typed.push_back(typed);
        // What the event loop does between two clicks: the last reload gets painted.
        QCoreApplication::processEvents();
        Run r;
        trace_.start();
        journalTrace_.start();
        const double t0 = nowMs();
        click();
        const double t1 = nowMs();
        r.ms = t1 - t0;
        r.statements = trace_.stop();
        const std::vector<TracedStatement> journal = journalTrace_.stop();
        if (till_) r.tillMs = till_->longestDuring(t0, t1);
        if (!prompts_.boxes.isEmpty()) {
            ++refusals_;
            report_.note(QStringLiteral("box shown: ") + prompts_.boxes.join(QStringLiteral(" | ")));
        }
        // The command's own statements end with its audit record or its commit, whichever comes
        // last (the reload follows). Durable writes: each commit, and an audit record written on
        // its own after the commit.
        size_t audit = r.statements.size(), commit = r.statements.size();
        for (size_t i = 0; i < r.statements.size(); ++i) {
            if (r.statements[i].sql.startsWith("INSERT INTO xxAPLOG")) audit = i;
            if (r.statements[i].sql == "COMMIT") commit = i;
        }
        size_t end = r.statements.size();
        if (audit < end && commit < end) end = std::max(audit, commit);
        else if (audit < end) end = audit;
        else if (commit < end) end = commit;
        for (size_t i = 0; i < r.statements.size() && i <= end; ++i) {
            const TracedStatement& s = r.statements[i];
            r.dbMs += s.ms;
            if (s.sql == "COMMIT" || (i == audit && (commit == r.statements.size() || audit > commit))) r.syncMs += s.ms;
        }
        for (const TracedStatement& s : journal) r.journalMs += s.ms;
        // The floor: the store's statements, and the journal's on a journal of its own.
        r.floorMs = replayRaw(floorDb_, r.statements) + replayRaw(journalFloorDb_, journal);
        for (const TracedStatement& s : r.statements) shapes_.emplace(statementShape(s.sql), s.sql);
        return r;
    }

    const std::map<QByteArray, QByteArray>& statementsSeen() const { return shapes_; }
    int refusals() const { return refusals_; }

private:
    sqlite3* floorDb_;
    sqlite3* journalFloorDb_;
    BenchPrompts& prompts_;
    Report& report_;
    SqliteTrace trace_;
    SqliteTrace journalTrace_;
    Till* till_;
    std::map<QByteArray, QByteArray> shapes_;   // shape -> one statement of that shape
    int refusals_ = 0;
};

int findRow(const FlexGrid& grid, int col, const QString& text)
{
    for (int r = 1; r < grid.rows(); ++r) {
        if (grid.textMatrix(r, col) == text) return r;
    }
    throw std::runtime_error("not in the list: " + text.toStdString());
}

struct Command {
    QString name;
    std::vector<Run> runs;
};

// Each command `runs` times on different rows; `first` keeps the passes apart (bills, typed numbers).
std::vector<Command> runCommands(fmBrevix& w, CommandBench& bench, const BenchOptions& options, int perDay, int first)
{
    const int runs = options.correctionRuns;
    std::vector<Command> commands;

    // Bill page: deletions free the serials that the renumbering then takes.
    w.tabPage->setCurrentIndex(0);
    Command del{QStringLiteral("delete bill"), {}};
    for (int k = first; k < first + runs; ++k) {
        w.fgList->setRow(findRow(*w.fgList, 1, sample::billNumber(options.day, 101 + k)));
        del.runs.push_back(bench.run([&] { w.cmdDelete_Click(); }, QString()));
    }
    commands.push_back(del);
    Command update{QStringLiteral("renumber bill"), {}};
    for (int k = first; k < first + runs; ++k) {
        w.fgList->setRow(findRow(*w.fgList, 1, sample::billNumber(options.day, perDay - k)));
        update.runs.push_back(bench.run([&] { w.cmdUpdate_Click(); }, QString::number(101 + k)));
    }
    commands.push_back(update);
    Command reset{QStringLiteral("next bill reset"), {}};
    for (int k = first; k < first + runs; ++k) {
        w.fgList->setRow(1 + k);
        reset.runs.push_back(bench.run([&] { w.cmdReset_Click(); }, QString::number(perDay + 1000 + k)));
    }
    commands.push_back(reset);

    // Order page: switching to it loads the day's table orders.
    w.tabPage->setCurrentIndex(1);
    const int step = std::max(1, (w.fg1->rows() - 3) / (first + runs));
    Command seq{QStringLiteral("table order renumber"), {}};
    for (int k = first; k < first + runs; ++k) {
        w.fg1->setRow(1 + k * step);
        seq.runs.push_back(bench.run([&] { w.cmdUpdateSeqNo_Click(); }, QString::number(5001 + k)));
    }
    commands.push_back(seq);
    Command next{QStringLiteral("table next reset"), {}};
    for (int k = first; k < first + runs; ++k) {
        w.fg1->setRow(2 + k * step);
        next.runs.push_back(bench.run([&] { w.cmdResetNextSeqNo_Click(); }, QString::number(6001 + k)));
    }
    commands.push_back(next);
    w.tabPage->setCurrentIndex(0);
    return commands;
}

const QString kCommandColumns =
    QStringLiteral("  command                 command ms  floor ms  ratio   db ms  of it sync ms  journal ms  statements");

void printCommands(Report& report, const std::vector<Command>& commands, bool targets)
{
    for (const Command& c : commands) {
        std::vector<double> ms, floor, db, sync, journal;
        for (const Run& r : c.runs) {
            ms.push_back(r.ms);
            floor.push_back(r.floorMs);
            db.push_back(r.dbMs);
            sync.push_back(r.syncMs);
            journal.push_back(r.journalMs);
        }
        const double ratio = median(ms) / median(floor);
        report.line(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(c.name, -22)
                        .arg(fmt(median(ms), 2), 11)
                        .arg(fmt(median(floor), 2), 9)
                        .arg(fmt(ratio, 2), 6)
                        .arg(fmt(median(db), 2), 7)
                        .arg(fmt(median(sync), 2), 14)
                        .arg(fmt(median(journal), 2), 11)
                        .arg(c.runs.empty() ? 0 : static_cast<int>(c.runs.front().statements.size()), 11));
        if (!targets) continue;
        report.target(c.name + QStringLiteral(", x floor"), ratio, 1.5, QStringLiteral("x"));
        report.target(c.name + QStringLiteral(", database time"), median(db), 20.0, QStringLiteral(" ms"));
    }
}

// The till's longest wait for a write while each command ran, beside the till's own write.
void printTill(Report& report, const std::vector<Command>& commands, const std::vector<double>& own,
               const QString& failure)
{
    report.line(QStringLiteral("\n  beside a till writing every 20 ms into the same store, the status line's pauses real:"));
    report.line(QStringLiteral("  command                 command ms  till's longest write ms (median, worst run)"));
    double worst = 0;
    for (const Command& c : commands) {
        std::vector<double> ms, till;
        for (const Run& r : c.runs) {
            ms.push_back(r.ms);
            till.push_back(r.tillMs);
        }
        const double max = till.empty() ? 0 : *std::max_element(till.begin(), till.end());
        worst = std::max(worst, max);
        report.line(QStringLiteral("  %1 %2 %3 %4")
                        .arg(c.name, -22)
                        .arg(fmt(median(ms), 1), 11)
                        .arg(fmt(median(till), 1), 12)
                        .arg(fmt(max, 1), 10));
    }
    report.note(QStringLiteral("(the till's own write, no correction running: median %1 ms over %2 writes)")
                    .arg(fmt(own.empty() ? 0 : median(own), 1))
                    .arg(own.size()));
    if (!failure.isEmpty()) report.note(QStringLiteral("the till failed a write: ") + failure);
    report.target(QStringLiteral("till's longest wait during a correction"), worst, 300.0, QStringLiteral(" ms"));
}

void setJournalMode(const QString& path, const char* mode)
{
    sqlite3* db = openSqlite(path, false);
    const std::string sql = std::string("PRAGMA journal_mode=") + mode;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

void runCorrections(Report& report, const BenchOptions& options)
{
    const int perDay = (options.correctionBills + options.correctionDays - 1) / options.correctionDays;
    report.section(QStringLiteral("Corrections on a store of %1 bills over %2 days (%3 a day), through the window's "
                                  "commands; floor: the same statements replayed raw (SQLite C API) on a copy, and "
                                  "the correction journal's on a journal of its own")
                       .arg(thousands(static_cast<long long>(perDay) * options.correctionDays))
                       .arg(options.correctionDays)
                       .arg(thousands(perDay)),
                   kCommandColumns);
    const QString path = QDir(options.work).filePath(QStringLiteral("corrections.db"));
    const QString floorPath = QDir(options.work).filePath(QStringLiteral("corrections-floor.db"));
    sample::StoreSpec spec;
    spec.day = options.day;
    spec.bills = perDay;
    spec.historyDays = options.correctionDays - 1;
    spec.sqlitePath = path;
    const sample::StoreSummary built = sample::createStore(spec);
    QFile::remove(floorPath);
    if (!QFile::copy(path, floorPath)) throw std::runtime_error("cannot copy the store");
    // The journal's floor: a journal file of the same make (write-ahead log, synced commits).
    const QString journalFloorPath = QDir(options.work).filePath(QStringLiteral("journal-floor.JNL"));
    QFile::remove(journalFloorPath);
    { CorrectionJournal made(journalFloorPath); }
    sqlite3* journalFloorDb = openSqlite(journalFloorPath, false);
    sqlite3_exec(journalFloorDb, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);

    std::map<QByteArray, QByteArray> seen;
    int refusals = 0;
    std::vector<Command> walCommands, tillCommands;
    std::vector<double> tillOwn;
    QString tillFailure;
    enum class Pass { Plain, BesideTill, Wal };
    int passNo = 0;
    for (const Pass pass : {Pass::Plain, Pass::BesideTill, Pass::Wal}) {
        if (pass == Pass::Wal) {
            setJournalMode(path, "WAL");
            setJournalMode(floorPath, "WAL");
        }
        std::unique_ptr<fmBrevix> window = openWindow(QStringLiteral("Provider=SQLite;Data Source=") + path, options.day);
        // Opened as the program opens the store (no mutex around each call), as the list's floor is.
        sqlite3* floorDb = openSqliteAsStore(floorPath);
        std::unique_ptr<Till> till;
        if (pass == Pass::BesideTill) {
            till = std::make_unique<Till>(path, options.day);
            options.clock->realPauses = true;
        }
        {
            CommandBench bench(floorDb, journalFloorDb, *options.prompts, report, till.get());
            const std::vector<Command> commands =
                runCommands(*window, bench, options, perDay, passNo * options.correctionRuns);
            if (pass == Pass::Plain) printCommands(report, commands, true);
            else if (pass == Pass::BesideTill) tillCommands = commands;
            else walCommands = commands;
            seen.insert(bench.statementsSeen().begin(), bench.statementsSeen().end());
            refusals += bench.refusals();
        }
        options.clock->realPauses = false;
        if (till) {
            tillOwn = till->ownWrites();
            tillFailure = till->failure();
            till.reset();
        }
        sqlite3_close(floorDb);
        window.reset();
        gCNT.reset();
        ++passNo;
    }
    sqlite3_close(journalFloorDb);
    report.note(QStringLiteral("(%1 runs each on different rows, medians; db ms: the command's own statements up to and "
                               "including its audit record and its commit, as its connection ran them; sync ms: the "
                               "durable writes to disk among them, the commit and an audit record written after it; "
                               "journal ms: the correction journal's statements, its entry written durably before the "
                               "commit and marked done after)")
                    .arg(options.correctionRuns));
    report.note(QStringLiteral("(store: %1 rows in all, built in %2 s)")
                    .arg(thousands(built.bills + built.orders + built.items + built.invoices + built.numbers))
                    .arg(fmt(built.seconds, 1)));
    if (refusals) report.note(QStringLiteral("%1 runs were refused or failed: see the boxes above").arg(refusals));

    printTill(report, tillCommands, tillOwn, tillFailure);

    report.line(QStringLiteral("\n  the same store in WAL mode (one disk sync per commit):"));
    report.line(kCommandColumns);
    printCommands(report, walCommands, false);

    report.line(QStringLiteral("\n  query plans of the statements run (each once):"));
    sqlite3* planDb = openSqlite(floorPath, true);
    bool allIndexed = true;
    for (const auto& [shape, sql] : seen) {
        if (sql.startsWith("BEGIN") || sql == "COMMIT") continue;
        const QStringList plan = queryPlan(planDb, sql);
        const bool indexed = usesIndexes(plan);
        allIndexed = allIndexed && indexed;
        report.line(QStringLiteral("   %1 %2").arg(indexed ? QStringLiteral("ok  ") : QStringLiteral("SCAN"),
                                                   QString::fromUtf8(sql).simplified()));
        for (const QString& step : plan) report.line(QStringLiteral("          ") + step);
    }
    sqlite3_close(planDb);
    report.line(allIndexed ? QStringLiteral("  every statement finds its rows through an index")
                           : QStringLiteral("  SOME STATEMENTS READ A WHOLE TABLE"));
    if (!allIndexed) report.missing(QStringLiteral("every correction statement uses an index"), QStringLiteral("no"));

    QFile::remove(path);
    QFile::remove(floorPath);
    for (const char* suffix : {"-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
        QFile::remove(floorPath + QLatin1String(suffix));
    }
}

}  // namespace brevix::bench
