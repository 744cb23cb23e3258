#pragma once
// The sections of the benchmark and what they are run with.
#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

namespace brevix::bench {

class BenchClock;
class BenchPrompts;
class Report;

struct BenchOptions {
    QString work;                      // folder for the stores and program folders
    QDate day{2024, 1, 2};             // the business day of every store
    std::vector<int> listSizes{1000, 10000, 100000, 1000000};
    int odbcBills = 100000;
    int startupBills = 2000;
    int startupRuns = 15;
    int correctionBills = 1000000;     // spread over correctionDays
    int correctionDays = 365;
    int correctionRuns = 11;
    int journalDays = 365;             // the journal section: a year of corrections,
    int journalPerDay = 50;            // at a busy store's rate
    int roundTripRuns = 3;             // timed runs of each action through the relay
    bool roundTripVariants = true;     // the actions again with other psqlODBC settings
    QString brevixExe;                 // the program, for the start-up
    QString beforeExe;                 // optional: the program before a change, launched beside it
    QString emptyExe;                  // the start-up floor: a window with one line of text
    BenchPrompts* prompts = nullptr;
    BenchClock* clock = nullptr;
};

void runSqliteLists(Report& report, const BenchOptions& options);
void runOdbcList(Report& report, const BenchOptions& options);
void runOdbcProcesses(Report& report, const BenchOptions& options);
void runStartup(Report& report, const BenchOptions& options);
void runCorrections(Report& report, const BenchOptions& options);
void runRoundTrips(Report& report, const BenchOptions& options);
void runJournal(Report& report, const BenchOptions& options);
void runTillLocks(Report& report, const BenchOptions& options);

// Launching the program (startup.cpp), shared by the start-up and round-trip sections.
struct Launch {
    double wallMs = -1;    // negative when the process failed or hung
    double cpuMs = 0;      // user + system time of the process
    double startedMs = 0;  // the steady clock (nowMs) at the launch
};
// Starts exe in folder with env, waits for its end (30 s at most) and times it; failure gets why.
Launch launchProgram(const QString& exe, const QStringList& arguments, const QProcessEnvironment& env,
                     const QString& folder, QString* failure);
// The environment of a launch: offscreen, ended after the first paint of the list, a home and
// runtime folder of its own under work.
QProcessEnvironment startupEnvironment(const QString& work);
// Copies the program into folder as "brevix"; returns its path.
QString copyProgram(const QString& exe, const QString& folder);

}  // namespace brevix::bench
