// The correction journal at scale: a year of corrections at a busy store's rate, each with the
// rows it saved. The day's corrections are made through the window's command (bill deletions,
// which save the most rows); the other days' entries are copies of them, written through the
// journal itself. Measured on the full journal and, as the floor, on a journal that holds only
// the day's corrections: the history window opened on the day (its list read, filled and painted),
// and a correction's two journal writes (its entry with the saved rows, on disk before it
// returns, and its mark done).
#include "benchSections.h"
#include "benchSupport.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "sampleStore.h"
#include "corrections/correctionJournal.h"
#include "window/fmBrevix.h"
#include "window/frmHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <stdexcept>

namespace brevix::bench {

namespace {

// The journal's file with its write-ahead log folded in, and its size.
qint64 settledSize(const QString& file)
{
    sqlite3_wal_checkpoint_v2(OpenJournal().handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

struct Figures {
    std::vector<double> historyMs, writeMs;
    int listed = 0;
};

// Opens the history on the window's day and closes it again, `runs` times; then writes `runs`
// entries like sample (on a day of its own, so that the day's history stays as it was).
void measure(fmBrevix& window, const JournalEntry& sample, int runs, Figures& f)
{
    for (int i = 0; i < runs; ++i) {
        const double t0 = nowMs();
        window.mnuHistory_Click();
        QCoreApplication::processEvents();
        f.historyMs.push_back(nowMs() - t0);
        if (!window.frmHist) throw std::runtime_error("the history did not open");
        f.listed = window.frmHist->fgHistory->rows() - 1;
        window.frmHist->close();
        QCoreApplication::processEvents();
    }
    JournalEntry entry = sample;
    entry.opDate = sample.opDate.addYears(5);
    for (int i = 0; i < runs; ++i) {
        const double t0 = nowMs();
        CorrectionJournal& journal = OpenJournal();
        const qint64 id = journal.add(entry);
        journal.setState(id, JournalState::Done);
        f.writeMs.push_back(nowMs() - t0);
    }
}

}  // namespace

void runJournal(Report& report, const BenchOptions& options)
{
    const int perDay = options.journalPerDay;
    const int days = options.journalDays;
    report.section(QStringLiteral("The correction journal holding %1 days of %2 bill deletions a day (%3 entries with "
                                  "their saved rows); floor: a journal of the day's %2 alone")
                       .arg(days)
                       .arg(perDay)
                       .arg(thousands(static_cast<long long>(days) * perDay)),
                   QStringLiteral("  what                                      journal   floor     ratio"));
    const QString store = QDir(options.work).filePath(QStringLiteral("journal-store.db"));
    const QString full = QDir(options.work).filePath(QStringLiteral("year.JNL"));
    const QString floor = QDir(options.work).filePath(QStringLiteral("day.JNL"));
    for (const QString& f : {full, floor})
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(f + QLatin1String(suffix));
    sample::StoreSpec spec;
    spec.day = options.day;
    spec.bills = perDay * 2;
    spec.sqlitePath = store;
    sample::createStore(spec);

    const QString savedJnl = gJnlFile;
    gJnlFile = floor;
    std::unique_ptr<fmBrevix> window = openWindow(QStringLiteral("Provider=SQLite;Data Source=") + store, options.day);
    fmBrevix& w = *window;

    // The day's corrections, through the window.
    const double made0 = nowMs();
    for (int k = 1; k <= perDay; ++k) {
        const QString bill = sample::billNumber(options.day, k);
        int row = -1;
        for (int r = 1; r < w.fgList->rows() && row < 0; ++r)
            if (w.fgList->textMatrix(r, 1) == bill) row = r;
        if (row < 0) throw std::runtime_error("not in the list: " + bill.toStdString());
        options.prompts->boxes.clear();
        w.fgList->setRow(row);
        QCoreApplication::processEvents();
        w.cmdDelete_Click();
        if (!options.prompts->boxes.isEmpty())
            throw std::runtime_error(options.prompts->boxes.join(QStringLiteral(" | ")).toStdString());
    }
    const double madeMs = nowMs() - made0;
    std::vector<JournalEntry> day;
    {
        // The entries name the store as the window does (its identity, and its connection string).
        sqlite3_stmt* any = nullptr;
        sqlite3_prepare_v2(OpenJournal().handle(), "SELECT StoreId, Store FROM Correction LIMIT 1", -1, &any, nullptr);
        QString id, name;
        if (any && sqlite3_step(any) == SQLITE_ROW) {
            id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(any, 0)));
            name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(any, 1)));
        }
        sqlite3_finalize(any);
        day = OpenJournal().entries(id, name, options.day);
    }
    if (static_cast<int>(day.size()) != perDay)
        throw std::runtime_error("the day's journal holds " + std::to_string(day.size()) + " entries");
    const qint64 floorBytes = settledSize(floor);
    if (!QFile::copy(floor, full)) throw std::runtime_error("cannot copy the journal");

    // The year: the day's entries copied onto each earlier day, written without waiting for the
    // disk (the figures below are taken with the journal's own durable writes).
    gJnlFile = full;
    const double copy0 = nowMs();
    sqlite3_exec(OpenJournal().handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    for (int d = 1; d < days; ++d) {
        for (const JournalEntry& e : day) {
            JournalEntry copy = e;
            copy.opDate = e.opDate.addDays(-d);
            copy.time = e.time.addDays(-d);
            OpenJournal().add(copy);
        }
    }
    sqlite3_exec(OpenJournal().handle(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    const double copyMs = nowMs() - copy0;
    const qint64 fullBytes = settledSize(full);

    // In turn on the two journals, so that other load on the machine falls on both.
    const int runs = std::max(3, options.correctionRuns);
    Figures onFull, onFloor;
    for (int round = 0; round < 3; ++round) {
        gJnlFile = full;
        measure(w, day.front(), runs, onFull);
        gJnlFile = floor;
        measure(w, day.front(), runs, onFloor);
    }
    if (onFull.listed != perDay || onFloor.listed != perDay)
        report.note(QStringLiteral("the history listed %1 and %2 entries, not %3").arg(onFull.listed).arg(onFloor.listed).arg(perDay));

    auto row = [&](const QString& what, double a, double b, int decimals) {
        report.line(QStringLiteral("  %1 %2 %3 %4")
                        .arg(what, -40)
                        .arg(fmt(a, decimals), 9)
                        .arg(fmt(b, decimals), 7)
                        .arg(fmt(b > 0 ? a / b : 0, 2), 9));
    };
    const double historyMs = median(onFull.historyMs);
    const double writeMs = median(onFull.writeMs);
    row(QStringLiteral("history opened on the day, ms"), historyMs, median(onFloor.historyMs), 1);
    row(QStringLiteral("journal write of a correction, ms"), writeMs, median(onFloor.writeMs), 2);
    row(QStringLiteral("file size, MiB"), fullBytes / 1048576.0, floorBytes / 1048576.0, 1);
    report.note(QStringLiteral("(%1 entries; %2 runs each, medians; the day's %3 deletions made in %4 s, the copies "
                               "written in %5 s; journal write: the entry with its saved rows, synced, and its mark done)")
                    .arg(thousands(static_cast<long long>(days) * perDay))
                    .arg(onFull.historyMs.size())
                    .arg(perDay)
                    .arg(fmt(madeMs / 1000, 1), fmt(copyMs / 1000, 1)));
    report.target(QStringLiteral("history on a year's journal, ms"), historyMs, 100, QStringLiteral("ms"));
    report.target(QStringLiteral("a correction's journal write on it, ms"), writeMs, 5, QStringLiteral("ms"));
    report.figure(QStringLiteral("the year's journal file, MiB"), fullBytes / 1048576.0, QStringLiteral("MiB"));

    window.reset();
    gCNT.reset();
    gJnlFile = savedJnl;
    for (const QString& f : {full, floor, store})
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(f + QLatin1String(suffix));
}

}  // namespace brevix::bench
