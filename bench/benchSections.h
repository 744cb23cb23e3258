#pragma once
// The sections of the benchmark and what they are run with.
#include <QDate>
#include <QString>

#include <vector>

namespace brevix::bench {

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
    QString brevixExe;                 // the program, for the start-up
    QString emptyExe;                  // the start-up floor: a window with one line of text
    BenchPrompts* prompts = nullptr;
};

void runSqliteLists(Report& report, const BenchOptions& options);
void runOdbcList(Report& report, const BenchOptions& options);
void runStartup(Report& report, const BenchOptions& options);
void runCorrections(Report& report, const BenchOptions& options);

}  // namespace brevix::bench
