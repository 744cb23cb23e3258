// Start-up: the real executable launched on a program folder with a day of bills, timed from the
// launch to the end of the process, which its benchmark hook (BREVIX_QUIT_AFTER_PAINT) ends right
// after the bill list was first painted. Floor: an empty window of the same size, launched and
// ended the same way. Both on the offscreen platform.
#include "benchSections.h"
#include "benchSupport.h"

#include "sampleStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <stdexcept>

namespace brevix::bench {

namespace {

// Milliseconds from the launch to the end; negative when the process failed or hung.
double launch(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
              const QString& folder, QString* failure)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const double t0 = nowMs();
    process.start();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        if (failure) *failure = program + QStringLiteral(": no end within 30 s (no paint?)");
        return -1;
    }
    const double ms = nowMs() - t0;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (failure)
            *failure = program + QStringLiteral(": exit code %1: %2")
                                     .arg(process.exitCode())
                                     .arg(QString::fromLocal8Bit(process.readAll()).trimmed().left(300));
        return -1;
    }
    return ms;
}

}  // namespace

void runStartup(Report& report, const BenchOptions& options)
{
    report.section(QStringLiteral("Start-up to the painted bill list of a %1-bill day (the brevix executable, "
                                  "offscreen; floor: an empty window shown and ended the same way)")
                       .arg(thousands(options.startupBills)),
                   QStringLiteral("  what                       median ms    min ms   max ms"));
    const QString folder = QDir(options.work).filePath(QStringLiteral("startup"));
    sample::FolderSpec spec;
    spec.folder = folder;
    spec.store.day = options.day;
    spec.store.bills = options.startupBills;
    sample::createProgramFolder(spec);
    const QString program = QDir(folder).filePath(QStringLiteral("brevix"));
    QFile::remove(program);
    if (!QFile::copy(options.brevixExe, program))
        throw std::runtime_error("cannot copy " + options.brevixExe.toStdString());
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);

    // A home of its own, so that per-user settings and the single-instance lock start the same every run.
    const QString home = QDir(options.work).filePath(QStringLiteral("home"));
    const QString runtime = QDir(options.work).filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BREVIX_QUIT_AFTER_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QString failure;
    std::vector<double> app, empty, text;
    // The first launches fill the system's file cache; they are not counted.
    for (int i = 0; i < options.startupRuns + 2 && failure.isEmpty(); ++i) {
        const double e = launch(options.emptyExe, {}, env, folder, &failure);
        const double a = failure.isEmpty() ? launch(program, {}, env, folder, &failure) : -1;
        const double t = failure.isEmpty() ? launch(options.emptyExe, {QStringLiteral("--text")}, env, folder, &failure) : -1;
        if (i >= 2 && failure.isEmpty()) {
            app.push_back(a);
            empty.push_back(e);
            text.push_back(t);
        }
    }
    if (!failure.isEmpty() || app.empty()) {
        report.note(QStringLiteral("failed: ") + failure);
        report.missing(QStringLiteral("start-up x floor"), QStringLiteral("failed"));
        return;
    }
    auto row = [&](const QString& what, const std::vector<double>& v) {
        report.line(QStringLiteral("  %1 %2 %3 %4")
                        .arg(what, -25)
                        .arg(fmt(median(v), 1), 11)
                        .arg(fmt(*std::min_element(v.begin(), v.end()), 1), 9)
                        .arg(fmt(*std::max_element(v.begin(), v.end()), 1), 8));
    };
    row(QStringLiteral("brevix"), app);
    row(QStringLiteral("empty window (floor)"), empty);
    row(QStringLiteral("window with one text line"), text);
    const double ratio = median(app) / median(empty);
    report.line(QStringLiteral("  ratio %1 (to the window with one line of Chinese text: %2)")
                    .arg(fmt(ratio, 2), fmt(median(app) / median(text), 2)));
    report.note(QStringLiteral("(%1 launches each, alternating, after 2 unrecorded)").arg(app.size()));
    report.target(QStringLiteral("start-up, %1 bills, x floor").arg(thousands(options.startupBills)), ratio, 1.5,
                  QStringLiteral("x"));
}

}  // namespace brevix::bench
