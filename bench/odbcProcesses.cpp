// The server's bill list as whole processes: the real executable launched on a program folder whose
// store is a PostgreSQL database with a busy day, timed until its bill list is first painted and the
// process has ended, against psql launched to run the same two statements and print every row (to
// /dev/null), launched and ended the same way. Both pay their own start, connection and reading;
// the program also builds and paints its window, which psql has none of. The floor is the
// cluster's own psql printing bare rows; beside it, psql as a user types it (Debian's wrapper
// script, which finds the cluster's psql, printing its default aligned table) and, when given, the
// program before a change.
#include "benchSections.h"
#include "benchSupport.h"

#include "db/connectionString.h"
#include "sampleStore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <stdexcept>

namespace brevix::bench {

namespace {

// psql itself, not Debian's wrapper script in /usr/bin (a Perl start that is no part of the floor).
QString psqlProgram()
{
    QStringList found;
    for (const QFileInfo& version : QDir(QStringLiteral("/usr/lib/postgresql")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString psql = QDir(version.filePath()).filePath(QStringLiteral("bin/psql"));
        if (QFileInfo(psql).isExecutable()) found << psql;
    }
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).path().section(QLatin1Char('/'), -2, -2).toInt()
               < QFileInfo(b).path().section(QLatin1Char('/'), -2, -2).toInt();
    });
    return found.isEmpty() ? QString() : found.last();
}

}  // namespace

void runOdbcProcesses(Report& report, const BenchOptions& options)
{
    const QString name = QStringLiteral("Bill list on PostgreSQL as whole processes, %1 bills (the executable "
                                        "until its list is painted; floor: psql running the same statements, "
                                        "every row printed bare; psql as typed and the program before beside it)")
                             .arg(thousands(options.odbcBills));
    const QString admin = qEnvironmentVariable("BREVIX_TEST_ODBC");
    const QString psql = psqlProgram();
    report.section(name, QString());
    if (admin.isEmpty() || psql.isEmpty() || options.brevixExe.isEmpty()) {
        report.note(admin.isEmpty() ? QStringLiteral("skipped: BREVIX_TEST_ODBC is not set (scripts/bench.sh starts a server)")
                    : psql.isEmpty() ? QStringLiteral("skipped: no psql under /usr/lib/postgresql")
                                     : QStringLiteral("skipped: no program to launch"));
        report.missing(QStringLiteral("ODBC list as a process x psql as typed"), QStringLiteral("not measured"));
        return;
    }

    const QString database = QStringLiteral("brevix_bench_processes");
    const ConnectionString cs = freshDatabase(admin, database);

    const QString folder = QDir(options.work).filePath(QStringLiteral("pg-processes"));
    sample::FolderSpec spec;
    spec.folder = folder;
    spec.store.day = options.day;
    spec.store.bills = options.odbcBills;
    spec.odbc = cs.toOdbc();
    const double built = sample::createProgramFolder(spec).seconds;
    adminExec(spec.odbc, QStringLiteral("ANALYZE"));
    const QString beforeFolder = folder + QStringLiteral("-before");
    if (!options.beforeExe.isEmpty()) copyFolderFiles(folder, beforeFolder);
    const QString program = copyProgram(options.brevixExe, folder);
    const QProcessEnvironment env = startupEnvironment(options.work);

    // The same two statements the program sends for the list, with their values written in. The
    // password, if any, goes through the environment, never the command line.
    const QString dayValue = options.day.toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList typedArguments{
        QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--set=ON_ERROR_STOP=1"),
        QStringLiteral("--host=") + cs.value(QStringLiteral("Server")),
        QStringLiteral("--port=") + cs.value(QStringLiteral("Port")),
        QStringLiteral("--username=") + cs.value(QStringLiteral("Uid")),
        QStringLiteral("--dbname=") + database,
        QStringLiteral("--command=Select RNo, CheckNo, CheckAmt, VipNo, PayType From OCHECK Where CheckDate = '%1' Order BY CheckNo")
            .arg(dayValue),
        QStringLiteral("--command=Select NoNext From xxNo Where NoCode = 'CK'   And NoBy = '%1'")
            .arg(options.day.toString(QStringLiteral("yyyyMMdd"))),
    };
    const QStringList psqlArguments = QStringList{QStringLiteral("--no-align"), QStringLiteral("--tuples-only")} + typedArguments;
    QProcessEnvironment psqlEnv = QProcessEnvironment::systemEnvironment();
    const QString password = cs.value(QStringLiteral("Pwd"));
    if (!password.isEmpty()) psqlEnv.insert(QStringLiteral("PGPASSWORD"), password);

    // One launch of each first (the file cache, the server's buffers), then the ones that count,
    // taken in turn so that the machine's load treats them alike.
    const int runs = std::max(3, options.startupRuns / 3);
    const QString wrapper = QFileInfo(QStringLiteral("/usr/bin/psql")).isExecutable() ? QStringLiteral("/usr/bin/psql") : QString();
    const QString before = options.beforeExe.isEmpty() ? QString() : copyProgram(options.beforeExe, beforeFolder);
    struct Subject {
        QString exe;
        QStringList arguments;
        QProcessEnvironment env;
        QString folder;
        std::vector<double> wall, cpu;
    };
    std::vector<Subject> subjects{{program, {}, env, folder, {}, {}}, {psql, psqlArguments, psqlEnv, folder, {}, {}}};
    if (!wrapper.isEmpty()) subjects.push_back({wrapper, typedArguments, psqlEnv, folder, {}, {}});
    if (!before.isEmpty()) subjects.push_back({before, {}, env, QFileInfo(before).path(), {}, {}});
    QString failure;
    for (int i = -1; i < runs && failure.isEmpty(); ++i) {
        for (Subject& s : subjects) {
            const Launch l = failure.isEmpty() ? launchProgram(s.exe, s.arguments, s.env, s.folder, &failure) : Launch{};
            if (i < 0 || !failure.isEmpty()) continue;
            s.wall.push_back(l.wallMs);
            s.cpu.push_back(l.cpuMs);
        }
    }
    adminExec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());

    const double ms = median(subjects[0].wall), floorMs = median(subjects[1].wall);
    const double cpu = median(subjects[0].cpu), floorCpu = median(subjects[1].cpu);
    report.line(QStringLiteral("  brevix %1 ms (CPU %2 ms); psql %3 ms (CPU %4 ms); ratio %5 wall, %6 CPU")
                    .arg(fmt(ms, 1), fmt(cpu, 1), fmt(floorMs, 1), fmt(floorCpu, 1), fmt(ms / floorMs, 2), fmt(cpu / floorCpu, 2)));
    for (size_t i = 2; i < subjects.size(); ++i) {
        const double other = median(subjects[i].wall);
        report.note(subjects[i].exe == wrapper
                        ? QStringLiteral("psql as typed (%1, Debian's wrapper script, its default aligned table): %2 ms; "
                                         "the program is %3x that")
                              .arg(wrapper, fmt(other, 1), fmt(ms / other, 2))
                        : QStringLiteral("the program before: %1 ms (CPU %2 ms), %3x psql; the program is %4x it")
                              .arg(fmt(other, 1), fmt(median(subjects[i].cpu), 1), fmt(other / floorMs, 2), fmt(ms / other, 2)));
    }
    report.note(QStringLiteral("(store built in %1 s; %2 launches of each after one of each, in turn, medians; psql: %3)")
                    .arg(fmt(built, 1))
                    .arg(runs)
                    .arg(psql));
    // 1.57 times psql is where the list as a process stood when it first met its driver's floor;
    // it is to stay there. The bare-rows floor and the program before are printed beside it.
    const QString bills = thousands(options.odbcBills);
    if (!wrapper.isEmpty())
        report.target(QStringLiteral("ODBC list as a process, %1 bills, x psql as typed").arg(bills),
                      ms / median(subjects[2].wall), 1.57, QStringLiteral("x"));
    report.figure(QStringLiteral("ODBC list as a process, %1 bills, x psql printing bare rows").arg(bills), ms / floorMs,
                  QStringLiteral("x"));
    if (!before.isEmpty())
        report.figure(QStringLiteral("ODBC list as a process, %1 bills, x the program before").arg(bills),
                      ms / median(subjects.back().wall), QStringLiteral("x"));
}

}  // namespace brevix::bench
