/*
 * Supplies the measuring tools that the benchmark sections share: a steady clock and a per-thread
 * CPU clock with a median, a peak-memory meter over /proc/self/status, and prompts that answer at
 * once with a clock that can skip its pauses. SqliteTrace hooks a connection's trace callback to
 * record each statement with its bound values and its time, between start and stop. replayRaw and
 * replayNative run those recorded statements again on another connection to give the floor, while
 * queryPlan and usesIndexes check them for table scans. openWindow opens gCNT and shows the main
 * window for timedShowCheck. Report collects targets that are printed together at the end.
 */
#include "benchSupport.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "startup/storeConnection.h"
#include "db/literals.h"
#include "db/sqliteBackend.h"
#include "window/fmBrevix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <sqlite3.h>
#include <stdexcept>

namespace brevix::bench {

// ---- time and statistics -------------------------------------------------------------------

double nowMs()
{
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between two readings mean
    // anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double threadCpuMs()
{
    timespec now{};
    // Only the calling thread's CPU time is counted, so work done on other threads is left out.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The vector is taken by value, so sorting leaves the caller's order alone. For example, {3,1,2}
// gives 2, {4,1,3,2} gives (2+3)/2 = 2.5, and an empty vector gives 0.
double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---- memory ------------------------------------------------------------------------------------

long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // The colon is part of the prefix so that one key never matches a longer key that starts with
    // it. For example, "VmRSS:   123456 kB" gives 123456. The result is -1 when the file is
    // unreadable or the key is absent.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void PeakMeter::start()
{
    // The order matters. Freed heap is returned first, so it does not inflate the base. Writing
    // "5" to clear_refs then resets VmHWM to the current resident set, and only after that is the
    // base read.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
    base_ = statusKiB("VmRSS");
}

long PeakMeter::peakAddedKiB() const { return statusKiB("VmHWM") - base_; }
long PeakMeter::retainedKiB() const { return statusKiB("VmRSS") - base_; }

// ---- prompts -----------------------------------------------------------------------------------

MsgResult BenchPrompts::messageBox(const QString& text, const QString&, MsgIcon, MsgButtons buttons)
{
    // Questions are answered Yes without being recorded. OK and OKCancel notices have their text
    // recorded and get OK.
    switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::OKCancel:
    case MsgButtons::OK: break;
    }
    boxes << text;
    return MsgResult::OK;
}

QString BenchPrompts::inputBox(const QString&, const QString&, const QString&, bool)
{
    // Hands out the queued answers in order. With the queue empty, every input box gets an empty
    // string.
    if (typed.empty()) return {};
    QString answer = typed.front();
    typed.pop_front();
    return answer;
}

void BenchClock::sleep(int ms)
{
    // With realPauses off, the pause is only added up in skippedSleepMs and the caller goes on at
    // once.
    if (realPauses) QThread::msleep(static_cast<unsigned long>(ms));
    else skippedSleepMs += ms;
}

// ---- SQLite statements -------------------------------------------------------------------------

SqliteTrace::SqliteTrace(sqlite3* db) : db_(db)
{
    // Registers for both statement start and completion events. The destructor unregisters with a
    // mask of 0, and callbacks arriving while on_ is false are ignored.
    if (db_) sqlite3_trace_v2(db_, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &SqliteTrace::callback, this);
}

SqliteTrace::~SqliteTrace()
{
    if (db_) sqlite3_trace_v2(db_, 0, nullptr, nullptr);
}

void SqliteTrace::start()
{
    statements_.clear();
    handles_.clear();
    on_ = true;
}

std::vector<TracedStatement> SqliteTrace::stop()
{
    on_ = false;
    for (TracedStatement& s : statements_) {
        // A statement whose completion event never came still holds its negative start time.
        if (s.ms < 0) s.ms = 0;   // never completed
    }
    return std::move(statements_);
}

int SqliteTrace::callback(unsigned type, void* self, void* p, void* x)
{
    auto* trace = static_cast<SqliteTrace*>(self);
    if (!trace->on_) return 0;
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    // The ms field holds minus the start time, so adding the end time later leaves the duration.
    // For example, -1000.0 + 1003.5 = 3.5 ms.
    if (type == SQLITE_TRACE_STMT) {
        TracedStatement s;
        s.sql = sqlite3_sql(stmt);
        // sqlite3_expanded_sql can return null, and then the text with its placeholders is kept.
        if (char* expanded = sqlite3_expanded_sql(stmt)) {
            s.expanded = expanded;
            sqlite3_free(expanded);
        } else {
            s.expanded = s.sql;
        }
        s.ms = -nowMs();   // completed by the profile event
        trace->statements_.push_back(std::move(s));
        trace->handles_.push_back(stmt);
    } else if (type == SQLITE_TRACE_PROFILE) {
        // The search runs from the newest record backwards to the latest one of this handle. A
        // prepared statement can run several times, and each run has a record of its own that must
        // be completed.
        for (size_t i = trace->handles_.size(); i-- > 0;) {
            if (trace->handles_[i] != stmt) continue;
            // SQLite's own figure (x) has the system clock's millisecond grain; the steady clock
            // from the statement's first step is finer.
            Q_UNUSED(x);
            TracedStatement& s = trace->statements_[i];
            if (s.ms < 0) s.ms += nowMs();
            break;
        }
    }
    return 0;
}

sqlite3* storeHandle()
{
    return gCNT ? SqliteHandle(*gCNT) : nullptr;
}

namespace {

sqlite3* openSqliteWith(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    // A failed open can still leave a handle, which carries the message and must be closed. A null
    // handle means allocation failed.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("open " + path.toStdString() + ": " + message);
    }
    // Waits up to 15 s for a lock held by another connection, such as the till, instead of failing
    // at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 15000);
    return db;
}

}  // namespace

sqlite3* openSqlite(const QString& path, bool readOnly)
{
    return openSqliteWith(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
}

sqlite3* openSqliteAsStore(const QString& path)
{
    return openSqliteWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE);
}

namespace {

// Steps the statements, calling read on every row; gives the milliseconds.
template <typename Read>
double replay(sqlite3* db, const std::vector<TracedStatement>& statements, Read read)
{
    // The timed span covers preparing, stepping and finalizing every statement.
    const double t0 = nowMs();
    for (const TracedStatement& s : statements) {
        sqlite3_stmt* stmt = nullptr;
        // The expanded text has the values written in, so nothing needs binding here.
        if (sqlite3_prepare_v2(db, s.expanded.constData(), static_cast<int>(s.expanded.size()), &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + ": " + s.expanded.toStdString());
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) read(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + ": " + s.expanded.toStdString());
    }
    return nowMs() - t0;
}

}  // namespace

double replayRaw(sqlite3* db, const std::vector<TracedStatement>& statements, long long* textBytes)
{
    long long bytes = 0;
    const double ms = replay(db, statements, [&](sqlite3_stmt* stmt) {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            // The text is fetched first, so the byte count is that of the text form. For example,
            // the integer 12345 counts 5 bytes.
            sqlite3_column_text(stmt, c);
            bytes += sqlite3_column_bytes(stmt, c);
        }
    });
    if (textBytes) *textBytes = bytes;
    return ms;
}

double replayNative(sqlite3* db, const std::vector<TracedStatement>& statements)
{
    // The volatile sink keeps the compiler from dropping the reads whose results are otherwise
    // unused.
    volatile long long sink = 0;
    return replay(db, statements, [&](sqlite3_stmt* stmt) {
        const int columns = sqlite3_column_count(stmt);
        long long sum = 0;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER: sum += sqlite3_column_int64(stmt, c); break;
            case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(stmt, c)); break;
            case SQLITE_BLOB:
                sum += reinterpret_cast<quintptr>(sqlite3_column_blob(stmt, c)) + sqlite3_column_bytes(stmt, c);
                break;
            default:
                sum += reinterpret_cast<quintptr>(sqlite3_column_text(stmt, c)) + sqlite3_column_bytes(stmt, c);
                break;
            }
        }
        sink = sink + sum;
    });
}

QStringList queryPlan(sqlite3* db, const QByteArray& sql)
{
    QStringList plan;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db, explain.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        plan << QStringLiteral("(no plan: %1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        return plan;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return plan;
}

bool usesIndexes(const QStringList& plan)
{
    for (const QString& step : plan) {
        // For example, "SCAN ORDERI" makes the plan fail. "SCAN ORDERI USING INDEX ix", any
        // "SEARCH ..." step and "SCAN CONSTANT ROW" all pass.
        if (step.startsWith(QLatin1String("SCAN ")) && !step.contains(QLatin1String("USING")) &&
            !step.contains(QLatin1String("CONSTANT ROW")))
            return false;
    }
    return true;
}

// ---- the window on a store -------------------------------------------------------------------

std::unique_ptr<fmBrevix> openWindow(const QString& connectionString, const QDate& day)
{
    // The previous connection is reset before ConnectADO fills gCNT again. A failed open throws
    // before the window is built.
    gCNT.reset();
    if (!ConnectADO(connectionString, gCNT)) throw std::runtime_error("the store did not open");
    basADODB_SetDBType();
    gOpDate = day.toString(QStringLiteral("yyyy/MM/dd"));
    auto window = std::make_unique<fmBrevix>();
    window->Show();
    // Lets the show and its queued events, including the list's first load, finish before the
    // caller starts timing.
    QCoreApplication::processEvents();
    return window;
}

double timedShowCheck(fmBrevix& window)
{
    const double t0 = nowMs();
    window.ShowCheck();
    // Forcing the layout and a synchronous paint puts the drawing inside the timed span, not only
    // the filling of the grid.
    window.fgList->view()->doItemsLayout();
    window.fgList->repaint();
    return nowMs() - t0;
}

long long listTextBytes(const fmBrevix& window)
{
    const FlexGrid& grid = *window.fgList;
    long long chars = 0;
    // Row 0 is the header and is skipped. Characters are doubled because the text is stored as
    // UTF-16.
    for (int r = 1; r < grid.rows(); ++r) {
        for (int c = 0; c < grid.cols(); ++c) chars += grid.textMatrix(r, c).size();
    }
    return chars * 2;
}

// ---- figures -----------------------------------------------------------------------------------

QString fmt(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString thousands(long long value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    // Commas are inserted from the right. For example, 1234567 becomes "1234,567" and then
    // "1,234,567". The sign is added back after the digits are grouped.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

void Report::section(const QString& title, const QString& columns)
{
    std::printf("\n== %s\n", qPrintable(title));
    if (!columns.isEmpty()) std::printf("%s\n", qPrintable(columns));
    std::fflush(stdout);
}

void Report::line(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void Report::note(const QString& text)
{
    std::printf("   %s\n", qPrintable(text));
    std::fflush(stdout);
}

void Report::target(const QString& name, double measured, double limit, const QString& unit)
{
    // The target is met when measured <= limit, printed for example as "<= 1.50x".
    targets_.push_back({name, fmt(measured, 2) + unit, QStringLiteral("<= ") + fmt(limit, 2) + unit, measured <= limit});
}

void Report::figure(const QString& name, double measured, const QString& unit)
{
    // An empty limit marks a figure: it is listed as "reported". A missing entry is also empty but
    // not met, and is listed as "not measured".
    targets_.push_back({name, fmt(measured, 2) + unit, QString(), true});
}

void Report::missing(const QString& name, const QString& why)
{
    targets_.push_back({name, why, QString(), false});
}

void Report::printTargets() const
{
    std::printf("\n== Targets\n");
    for (const Target& t : targets_) {
        std::printf("  %-52s %12s  %-10s %s\n", qPrintable(t.name), qPrintable(t.measured), qPrintable(t.limit),
                    t.limit.isEmpty() ? (t.met ? "reported" : "not measured") : (t.met ? "met" : "MISSED"));
    }
    std::fflush(stdout);
}

int Report::missed() const
{
    // Counts every entry that is not met, so entries added by missing are included.
    return static_cast<int>(std::count_if(targets_.begin(), targets_.end(), [](const Target& t) { return !t.met; }));
}

void adminExec(const QString& admin, const QString& sql)
{
    const QString name = QStringLiteral("brevix-bench-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(admin);
        if (!db.open()) throw std::runtime_error("PostgreSQL: " + db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql)) throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(name);
}

ConnectionString freshDatabase(const QString& admin, const QString& database)
{
    // FORCE drops the database even while other sessions are still connected to it.
    adminExec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    adminExec(admin, QStringLiteral("CREATE DATABASE %1").arg(database));
    ConnectionString cs(admin);
    // The DB key is removed and Database is set, so the returned string opens the new database and
    // not the admin one.
    cs.remove(QStringLiteral("DB"));
    cs.set(QStringLiteral("Database"), database);
    return cs;
}

void copyFolderFiles(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(QDir(to).filePath(name));
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            throw std::runtime_error("cannot copy " + name.toStdString() + " into " + to.toStdString());
    }
}

}  // namespace brevix::bench
