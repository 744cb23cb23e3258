// The five corrections on a large SQLite store, through the window's own commands. Boxes are
// answered at once and the status line's beeps and pause are skipped (prompt seam), so what is
// left is the command's own work: its statements, the status line, the audit record and the
// reload of the list. Every statement the command runs is traced on its connection; the floor
// replays the same statements raw through the SQLite C API on an identical copy of the store, so
// both run on the same rows. The plans of the statements are checked for full table scans.
//
// The store is measured as the sample generator writes it (rollback journal), then once more in
// WAL mode, where a durable commit costs one disk sync instead of several.
#include "benchSections.h"
#include "benchSupport.h"

#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"
#include "sampleStore.h"
#include "window/fmBrevix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <sqlite3.h>
#include <stdexcept>

namespace brevix::bench {

namespace {

struct Run {
    double ms = 0;          // the command, end to end
    double dbMs = 0;        // its own statements, through the audit record
    double syncMs = 0;      // of which the two durable writes: the commit and the audit record
    double floorMs = 0;     // every statement replayed raw
    std::vector<TracedStatement> statements;
};

// A statement's text with its numbers taken out, to list each statement once.
QByteArray statementShape(const QByteArray& sql)
{
    static const QRegularExpression digits(QStringLiteral("\\b\\d+\\b"));
    return QString::fromUtf8(sql).simplified().replace(digits, QStringLiteral("n")).toUtf8();
}

class CommandBench {
public:
    CommandBench(sqlite3* floorDb, BenchPrompts& prompts, Report& report)
        : floorDb_(floorDb), prompts_(prompts), report_(report), trace_(storeHandle())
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
        const double t0 = nowMs();
        click();
        r.ms = nowMs() - t0;
        r.statements = trace_.stop();
        if (!prompts_.boxes.isEmpty()) {
            ++refusals_;
            report_.note(QStringLiteral("box shown: ") + prompts_.boxes.join(QStringLiteral(" | ")));
        }
        size_t audit = r.statements.size();
        for (size_t i = 0; i < r.statements.size(); ++i) {
            if (r.statements[i].sql.startsWith("INSERT INTO xxAPLOG")) audit = i;
        }
        for (size_t i = 0; i < r.statements.size() && i <= audit; ++i) {
            const TracedStatement& s = r.statements[i];
            r.dbMs += s.ms;
            if (s.sql == "COMMIT" || i == audit) r.syncMs += s.ms;
        }
        r.floorMs = replayRaw(floorDb_, r.statements);
        for (const TracedStatement& s : r.statements) shapes_.emplace(statementShape(s.sql), s.sql);
        return r;
    }

    const std::map<QByteArray, QByteArray>& statementsSeen() const { return shapes_; }
    int refusals() const { return refusals_; }

private:
    sqlite3* floorDb_;
    BenchPrompts& prompts_;
    Report& report_;
    SqliteTrace trace_;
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
    QStringLiteral("  command                 command ms  floor ms  ratio   db ms  of it sync ms  statements");

void printCommands(Report& report, const std::vector<Command>& commands, bool targets)
{
    for (const Command& c : commands) {
        std::vector<double> ms, floor, db, sync;
        for (const Run& r : c.runs) {
            ms.push_back(r.ms);
            floor.push_back(r.floorMs);
            db.push_back(r.dbMs);
            sync.push_back(r.syncMs);
        }
        const double ratio = median(ms) / median(floor);
        report.line(QStringLiteral("  %1 %2 %3 %4 %5 %6 %7")
                        .arg(c.name, -22)
                        .arg(fmt(median(ms), 2), 11)
                        .arg(fmt(median(floor), 2), 9)
                        .arg(fmt(ratio, 2), 6)
                        .arg(fmt(median(db), 2), 7)
                        .arg(fmt(median(sync), 2), 14)
                        .arg(c.runs.empty() ? 0 : static_cast<int>(c.runs.front().statements.size()), 11));
        if (!targets) continue;
        report.target(c.name + QStringLiteral(", x floor"), ratio, 1.5, QStringLiteral("x"));
        report.target(c.name + QStringLiteral(", database time"), median(db), 20.0, QStringLiteral(" ms"));
    }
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
                                  "commands; floor: the same statements replayed raw (SQLite C API) on a copy")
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

    std::map<QByteArray, QByteArray> seen;
    int refusals = 0;
    std::vector<Command> walCommands;
    for (const bool wal : {false, true}) {
        if (wal) {
            setJournalMode(path, "WAL");
            setJournalMode(floorPath, "WAL");
        }
        std::unique_ptr<fmBrevix> window = openWindow(QStringLiteral("Provider=SQLite;Data Source=") + path, options.day);
        sqlite3* floorDb = openSqlite(floorPath, false);
        {
            CommandBench bench(floorDb, *options.prompts, report);
            const std::vector<Command> commands =
                runCommands(*window, bench, options, perDay, wal ? options.correctionRuns : 0);
            if (wal) walCommands = commands;
            else printCommands(report, commands, true);
            seen.insert(bench.statementsSeen().begin(), bench.statementsSeen().end());
            refusals += bench.refusals();
        }
        sqlite3_close(floorDb);
        window.reset();
        gCNT.reset();
    }
    report.note(QStringLiteral("(%1 runs each on different rows, medians; db ms: the command's own statements up to and "
                               "including its audit record, as its connection ran them; sync ms: the commit and the "
                               "audit record, each a durable write to disk)")
                    .arg(options.correctionRuns));
    report.note(QStringLiteral("(store: %1 rows in all, built in %2 s)")
                    .arg(thousands(built.bills + built.orders + built.items + built.invoices + built.numbers))
                    .arg(fmt(built.seconds, 1)));
    if (refusals) report.note(QStringLiteral("%1 runs were refused or failed: see the boxes above").arg(refusals));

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
