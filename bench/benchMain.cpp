// brevix-bench: prints the figures of the bill list load (SQLite and ODBC), the start-up and the
// five corrections, each beside a floor measured in the same run, and which targets they meet.
//
//   brevix-bench [--quick] [--only list,odbc,startup,corrections,journal,roundtrips,locks] [--sizes 1000,10000] [--work DIR]
//
// The ODBC figures need BREVIX_TEST_ODBC (a PostgreSQL server; scripts/bench.sh starts one).
#include "benchSections.h"
#include "benchSupport.h"

#include "db/connection.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/profile.h"
#include "platform/programInfo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <exception>
#include <sqlite3.h>

using namespace brevix;
using namespace brevix::bench;

namespace {

// Returns the text after the colon of the first "model name" line of /proc/cpuinfo, trimmed. It
// gives an empty string when the file cannot be opened or has no such line, and the heading then
// shows no model.
QString cpuModel()
{
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (!cpu.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : cpu.readAll().split('\n')) {
        if (line.startsWith("model name")) return QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is built, so the offscreen default must be
    // set before that line. A QT_QPA_PLATFORM already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevix-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brevix benchmark: figures beside floors measured in the same run."));
    parser.addHelpOption();
    const QCommandLineOption quickOpt(QStringLiteral("quick"),
                                      QStringLiteral("Smaller sizes: lists up to 100,000 bills, ODBC 10,000, corrections on 100,000 bills, one run of each round trip."));
    const QCommandLineOption onlyOpt(QStringLiteral("only"), QStringLiteral("Sections to run: list,odbc,startup,corrections,journal,roundtrips,locks."),
                                     QStringLiteral("sections"), QStringLiteral("list,odbc,startup,corrections,journal,roundtrips,locks"));
    const QCommandLineOption workOpt(QStringLiteral("work"), QStringLiteral("Folder for the stores (default: a temporary folder)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption brevixOpt(QStringLiteral("brevix"), QStringLiteral("The brevix executable."), QStringLiteral("path"),
                                       QStringLiteral(BREVIX_EXECUTABLE));
    const QCommandLineOption beforeOpt(QStringLiteral("before"),
                                       QStringLiteral("Another brevix executable (the program before a change), launched in turn beside the program in the start-up section."),
                                       QStringLiteral("path"));
    const QCommandLineOption emptyOpt(QStringLiteral("empty"), QStringLiteral("The floor window executable (one line of Chinese text; --empty: none)."), QStringLiteral("path"),
                                      QStringLiteral(BREVIX_EMPTY_WINDOW));
    const QCommandLineOption sizesOpt(QStringLiteral("sizes"), QStringLiteral("Bills of the SQLite list loads, e.g. 1000,100000."),
                                      QStringLiteral("list"));
    parser.addOptions({quickOpt, onlyOpt, sizesOpt, workOpt, brevixOpt, beforeOpt, emptyOpt});
    parser.process(app);

    BenchOptions options;
    // --quick overwrites the BenchOptions defaults. --sizes is read after it, so an explicit list
    // of sizes wins over the quick list.
    if (parser.isSet(quickOpt)) {
        options.listSizes = {1000, 10000, 100000};
        options.odbcBills = 10000;
        options.startupRuns = 9;
        options.correctionBills = 100000;
        options.correctionRuns = 5;
        options.roundTripRuns = 1;
        options.roundTripVariants = false;
        options.journalDays = 30;
    }
    if (parser.isSet(sizesOpt)) {
        options.listSizes.clear();
        // Each comma-separated part becomes a size through toInt, which gives 0 for text that is
        // not a number. Empty parts are skipped, so "1000,,5000" yields {1000, 5000}.
        for (const QString& n : parser.value(sizesOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
            options.listSizes.push_back(n.toInt());
    }
    // The default value of --only names every section, so without the option all of them run.
    const QStringList only = parser.value(onlyOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // This folder is created even when --work is given. It is removed with its contents when the
    // object goes out of scope at the end of main.
    QTemporaryDir temporary(QDir::temp().filePath(QStringLiteral("brevix-bench-XXXXXX")));
    options.work = parser.isSet(workOpt) ? QDir(parser.value(workOpt)).absolutePath() : temporary.path();
    QDir().mkpath(options.work);
    // Per-user settings that the store parameters read and write, kept in the work folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(options.work).filePath(QStringLiteral("config"))));
    options.brevixExe = parser.value(brevixOpt);
    options.emptyExe = parser.value(emptyOpt);
    options.beforeExe = parser.value(beforeOpt);
    // The answering prompts and the clock are installed globally for the program code the sections
    // drive. Both are cleared again before main returns, while these objects still exist.
    BenchPrompts prompts;
    SetPrompts(&prompts);
    options.prompts = &prompts;
    BenchClock clock;
    SetClockForTests(&clock);
    options.clock = &clock;

    // The settings a started program would have; logs and the audit's program name in the work folder.
    SetProgramLocationForTests(options.work, QStringLiteral("brevix"));
    // The program's ini, error and log files point into the work folder. After the sections, the
    // error file's existence is checked to tell whether any error report was written.
    gIniFile = QDir(options.work).filePath(QStringLiteral("brevix.ini"));
    gErrFile = QDir(options.work).filePath(QStringLiteral("brevix.ERR"));
    gLogFile = QDir(options.work).filePath(QStringLiteral("brevix.LOG"));
    gUserID = QStringLiteral("bench");
    gWSID = QStringLiteral("BENCH");
    gCalendar = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");
    gSqlDateDelim = QStringLiteral("'");

    // The heading records the machine, Qt, SQLite and platform, so figures from different runs can
    // be told apart.
    std::printf("Brevix benchmark%s: %s, %d cores, %s, Qt %s, SQLite %s, platform %s\n",
                parser.isSet(quickOpt) ? " (quick)" : "", qPrintable(cpuModel()), QThread::idealThreadCount(),
                qPrintable(QSysInfo::prettyProductName()), qVersion(), sqlite3_libversion(),
                qPrintable(QGuiApplication::platformName()));
    std::printf("Times are medians of several runs in this process; ratios divide by the floor of the same run.\n");
    std::fflush(stdout);

    Report report;
    int failures = 0;
    // Runs one section only when its name is listed in --only. An exception counts a failure,
    // prints a note and records the section's name as a missing target, and the later sections
    // still run. gCNT is reset after every section, so a connection left open by one never carries
    // into the next.
    auto section = [&](const QString& name, void (*run)(Report&, const BenchOptions&)) {
        if (!only.contains(name)) return;
        try {
            run(report, options);
        } catch (const std::exception& e) {
            ++failures;
            report.note(QStringLiteral("FAILED: ") + QString::fromLocal8Bit(e.what()));
            report.missing(name, QStringLiteral("failed"));
        }
        gCNT.reset();
    };
    section(QStringLiteral("list"), runSqliteLists);
    section(QStringLiteral("odbc"), runOdbcList);
    // The name "odbc" selects two sections, the list load and the processes.
    section(QStringLiteral("odbc"), runOdbcProcesses);
    section(QStringLiteral("startup"), runStartup);
    section(QStringLiteral("corrections"), runCorrections);
    section(QStringLiteral("journal"), runJournal);
    section(QStringLiteral("roundtrips"), runRoundTrips);
    section(QStringLiteral("locks"), runTillLocks);

    report.printTargets();
    if (QFileInfo(gErrFile).exists())
        std::printf("\nerror reports were written: %s\n", qPrintable(gErrFile));
    SetClockForTests(nullptr);
    SetPrompts(nullptr);
    // Gives 1 only when a section threw. A MISSED target alone still exits with 0.
    return failures ? 1 : 0;
}
