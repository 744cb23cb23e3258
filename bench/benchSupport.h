#pragma once
// Shared pieces of the benchmark: clocks and medians, process memory, prompts that answer every box
// at once, a statement trace on an SQLite connection, raw replay of traced statements through the
// SQLite C API, the main window on a store, and the printed figures.
#include "db/connectionString.h"
#include "platform/clock.h"
#include "platform/prompts.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace brevix {
class fmBrevix;
}

namespace brevix::bench {

// ---- time and statistics -------------------------------------------------------------------
double nowMs();                              // steady clock, milliseconds
double threadCpuMs();                        // CPU time of the calling thread (user and system), milliseconds
double median(std::vector<double> values);

// ---- memory of this process (/proc/self/status) ----------------------------------------------
// Peak added by a piece of work: freed memory is handed back to the system (malloc_trim), the
// kernel's high-water mark of the resident set is reset (clear_refs 5), the resident set is read;
// after the work, the new high-water mark minus that base is what the work added at its peak.
long statusKiB(const char* key);             // "VmRSS", "VmHWM", ...
class PeakMeter {
public:
    void start();
    long peakAddedKiB() const;               // VmHWM now - VmRSS at start
    long retainedKiB() const;                // VmRSS now - VmRSS at start
private:
    long base_ = 0;
};

// ---- prompts -----------------------------------------------------------------------------------
// Yes to every question, OK to every notice, typed answers from a queue, no beeps. Every box is
// recorded so that a refusal or an error report shows up in the figures.
class BenchPrompts final : public Prompts {
public:
    MsgResult messageBox(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool masked) override;
    void beep() override { ++beeps; }
    QString openFileDialog(const QString&, const QString&) override { return {}; }

    std::deque<QString> typed;               // answers of the next input boxes
    QStringList boxes;                       // texts of the boxes shown other than Yes/No questions
    int beeps = 0;
};

// The real time, and no pauses (or, with realPauses, the pauses of the status line as the user
// sees them).
class BenchClock final : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void sleep(int ms) override;

    long skippedSleepMs = 0;
    bool realPauses = false;
};

// ---- SQLite statements -------------------------------------------------------------------------
struct TracedStatement {
    QByteArray sql;        // as prepared, with "?" placeholders
    QByteArray expanded;   // with the bound values written in
    double ms = 0;         // from its first step to its completion
};

// Records every statement run on an SQLite connection while it is started.
class SqliteTrace {
public:
    explicit SqliteTrace(sqlite3* db);
    ~SqliteTrace();
    void start();
    std::vector<TracedStatement> stop();

private:
    static int callback(unsigned type, void* self, void* p, void* x);
    sqlite3* db_;
    bool on_ = false;
    std::vector<TracedStatement> statements_;
    std::vector<void*> handles_;
};

// The sqlite3 handle behind gCNT (null when gCNT is not an open SQLite connection).
sqlite3* storeHandle();

// Opens an SQLite file through the C API; throws std::runtime_error on failure. Serialized, as
// SQLite opens by default: a mutex around every call.
sqlite3* openSqlite(const QString& path, bool readOnly);
// Opens it as the program opens a store: no mutex around each call (a connection serves one
// thread), a page cache of its own.
sqlite3* openSqliteAsStore(const QString& path);

// Runs the statements one by one (prepare, step to the end reading every column as text,
// finalize); returns the milliseconds taken. textBytes, when given, receives the bytes read.
double replayRaw(sqlite3* db, const std::vector<TracedStatement>& statements, long long* textBytes = nullptr);
// The same, every value read in its own type: integers as integers, reals as reals, text and blobs
// as their bytes (what a reader that makes its own text of a number must at least do).
double replayNative(sqlite3* db, const std::vector<TracedStatement>& statements);

// The plan of one statement, one line per step.
QStringList queryPlan(sqlite3* db, const QByteArray& sql);
// True when no step of the plan reads a whole table (a SCAN without an index).
bool usesIndexes(const QStringList& plan);

// ---- the PostgreSQL server ---------------------------------------------------------------------
// Runs sql on the server through the ODBC string admin (its admin database: creating and dropping
// the benchmark's stores). Throws std::runtime_error when it fails.
void adminExec(const QString& admin, const QString& sql);
// Drops the database if it is there, creates it empty and gives the admin string pointed at it.
ConnectionString freshDatabase(const QString& admin, const QString& database);
// A second program folder on the same store: creates to and copies from's files into it.
void copyFolderFiles(const QString& from, const QString& to);

// ---- the window on a store -------------------------------------------------------------------
// Opens gCNT on connectionString with its dialect, sets the store's business day and shows a new
// main window (its load handler loads the bill list once).
std::unique_ptr<fmBrevix> openWindow(const QString& connectionString, const QDate& day);
// Bill list load as the user sees it: ShowCheck, the view laid out and the grid painted.
double timedShowCheck(fmBrevix& window);
// UTF-16 bytes of every data cell of the bill list (the text the grid holds).
long long listTextBytes(const fmBrevix& window);

// ---- figures -----------------------------------------------------------------------------------
struct Target {
    QString name;
    QString measured;
    QString limit;
    bool met = false;
};

class Report {
public:
    void section(const QString& title, const QString& columns);
    void line(const QString& text);
    void note(const QString& text);
    void target(const QString& name, double measured, double limit, const QString& unit);
    void figure(const QString& name, double measured, const QString& unit);   // reported, no limit
    void missing(const QString& name, const QString& why);
    void printTargets() const;
    int missed() const;

private:
    std::vector<Target> targets_;
};

QString fmt(double value, int decimals = 1);
QString thousands(long long value);

}  // namespace brevix::bench
