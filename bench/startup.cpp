// Start-up: the real executable launched on a program folder with a day of bills, timed from the
// launch to the end of the process, which its benchmark hook (BREVIX_QUIT_AFTER_PAINT) ends right
// after the bill list was first painted. Floor: a window of the same size with one line of text in
// the program's Chinese font, launched and ended the same way; an empty window is shown beside it.
// All on the offscreen platform, launched in turn, each time with wall-clock and CPU time (the
// process's user and system time, which other load on the machine disturbs less).
#include "benchSections.h"
#include "benchSupport.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "db/literals.h"
#include "sampleStore.h"
#include "startup/storeConnection.h"
#include "startup/storeParameters.h"
#include "window/fmBrevix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brevix::bench {

Launch launchProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
              const QString& folder, QString* failure)
{
    std::vector<std::string> argStrings{program.toStdString()};
    for (const QString& a : arguments) argStrings.push_back(a.toStdString());
    std::vector<std::string> envStrings;
    for (const QString& e : env.toStringList()) envStrings.push_back(e.toStdString());
    std::vector<char*> argv, envp;
    for (std::string& a : argStrings) argv.push_back(a.data());
    for (std::string& e : envStrings) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    // The child starts in folder and writes nothing to the benchmark's output.
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    QDir::setCurrent(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Launch result;
    pid_t pid = 0;
    const double t0 = nowMs();
    result.startedMs = t0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    QDir::setCurrent(QFile::decodeName(here));
    if (rc != 0) {
        if (failure) *failure = program + QStringLiteral(": cannot start: ") + QString::fromLocal8Bit(strerror(rc));
        return result;
    }
    // Waits without polling (the machine's cores are the child's): a process descriptor becomes
    // readable when the process ends.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd watch{ended, POLLIN, 0};
    int polled;
    do {
        polled = ended >= 0 ? poll(&watch, 1, 30000) : 1;
    } while (polled < 0 && errno == EINTR);
    const double wall = nowMs() - t0;
    if (ended >= 0) close(ended);
    int status = 0;
    rusage usage{};
    if (polled == 0) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        if (failure) *failure = program + QStringLiteral(": no end within 30 s (no paint?)");
        return result;
    }
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (failure)
            *failure = program + QStringLiteral(": ended with status %1 (run it in %2 to see why)").arg(status).arg(folder);
        return result;
    }
    result.wallMs = wall;
    result.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                   + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return result;
}

QProcessEnvironment startupEnvironment(const QString& work)
{
    // A home of its own, so that per-user settings and the single-instance lock start the same every run.
    const QString home = QDir(work).filePath(QStringLiteral("home"));
    const QString runtime = QDir(work).filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BREVIX_QUIT_AFTER_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

namespace {

// The steps of the launched program, from the marks it writes (StartupMark) on the steady clock
// the launch was timed by: each step's time since the mark before it, the first since the launch,
// and the process's end after the last mark.
class LaunchSteps {
public:
    explicit LaunchSteps(const QString& file) : file_(file) {}

    // The environment of a launch that writes its marks.
    QProcessEnvironment environment(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("BREVIX_STARTUP_MARKS"), file_);
        return env;
    }
    void clear() const { QFile::remove(file_); }
    void add(const Launch& launch)
    {
        QFile marks(file_);
        if (!marks.open(QIODevice::ReadOnly)) return;
        double at = launch.startedMs;
        for (const QByteArray& line : marks.readAll().split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space <= 0) continue;
            const double ms = line.left(space).toDouble();
            record(QString::fromUtf8(line.mid(space + 1)), ms - at);
            at = ms;
        }
        record(QStringLiteral("process ended"), launch.startedMs + launch.wallMs - at);
    }
    void print(Report& report, const QString& whose, double floorMs) const
    {
        if (names_.empty()) return;
        report.line(QStringLiteral("\n  the launch's steps, from the marks %1 writes (medians; each since the step before):").arg(whose));
        double sum = 0;
        for (size_t k = 0; k < names_.size(); ++k) {
            const double ms = median(ms_[k]);
            sum += ms;
            report.line(QStringLiteral("  %1 %2 ms   (min %3, max %4)")
                            .arg(QStringLiteral("  ") + names_[k], -31)
                            .arg(fmt(ms, 1), 8)
                            .arg(fmt(*std::min_element(ms_[k].begin(), ms_[k].end()), 1))
                            .arg(fmt(*std::max_element(ms_[k].begin(), ms_[k].end()), 1)));
        }
        report.line(QStringLiteral("  %1 %2 ms   (the floor's whole launch: %3 ms)")
                        .arg(QStringLiteral("  sum of the medians"), -31)
                        .arg(fmt(sum, 1), 8)
                        .arg(fmt(floorMs, 1)));
    }

private:
    void record(const QString& name, double ms)
    {
        const auto at = std::find(names_.begin(), names_.end(), name);
        const size_t k = static_cast<size_t>(at - names_.begin());
        if (at == names_.end()) {
            names_.push_back(name);
            ms_.emplace_back();
        }
        ms_[k].push_back(ms);
    }

    QString file_;
    std::vector<QString> names_;
    std::vector<std::vector<double>> ms_;
};

// The program's start-up steps after its settings, run in this process on the program folder's
// store, each timed: where the launch's time beyond the floor goes. The first run pays what the
// process loads once (fonts, styles) and is shown apart.
void printSteps(Report& report, const QString& store, int runs)
{
    const char* const names[] = {"connection (open, dialect)", "store parameters", "window built",
                                 "window shown, list loaded", "  of which the bill list load"};
    constexpr int kSteps = 5;
    std::vector<double> ms[kSteps];
    std::vector<double> first;
    const QString savedOpDate = gOpDate;
    for (int run = 0; run <= runs; ++run) {
        double at = nowMs();
        std::vector<double> step;
        auto mark = [&] {
            const double now = nowMs();
            step.push_back(now - at);
            at = now;
        };
        gCNT.reset();
        if (!ConnectADO(QStringLiteral("Provider=SQLite;Data Source=") + store, gCNT)) throw std::runtime_error("the store did not open");
        basADODB_SetDBType();
        mark();
        fdQorm_InitQorm();
        mark();
        auto window = std::make_unique<fmBrevix>();
        mark();
        window->Show();
        QCoreApplication::processEvents();
        mark();
        step.push_back(timedShowCheck(*window));
        window.reset();
        gCNT.reset();
        if (run == 0) {
            first = step;
            continue;
        }
        for (int k = 0; k < kSteps; ++k) ms[k].push_back(step[static_cast<size_t>(k)]);
    }
    gOpDate = savedOpDate;
    report.line(QStringLiteral("\n  its steps after the settings, in this process (medians of %1; the first run of the process apart):").arg(runs));
    for (int k = 0; k < kSteps; ++k)
        report.line(QStringLiteral("  %1 %2 ms   (first run %3 ms)")
                        .arg(QString::fromLatin1(names[k]), -31)
                        .arg(fmt(median(ms[k]), 1), 8)
                        .arg(fmt(first[static_cast<size_t>(k)], 1), 7));
}

}  // namespace

QString copyProgram(const QString& exe, const QString& folder)
{
    const QString program = QDir(folder).filePath(QStringLiteral("brevix"));
    QFile::remove(program);
    if (!QFile::copy(exe, program)) throw std::runtime_error("cannot copy " + exe.toStdString());
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return program;
}

void runStartup(Report& report, const BenchOptions& options)
{
    report.section(QStringLiteral("Start-up to the painted bill list of a %1-bill day (the brevix executable, "
                                  "offscreen; floor: a window with one line in the program's Chinese font, shown "
                                  "and ended the same way)")
                       .arg(thousands(options.startupBills)),
                   QStringLiteral("  what                            wall ms    min ms   max ms     CPU ms"));
    const QString folder = QDir(options.work).filePath(QStringLiteral("startup"));
    sample::FolderSpec spec;
    spec.folder = folder;
    spec.store.day = options.day;
    spec.store.bills = options.startupBills;
    sample::createProgramFolder(spec);
    const QString program = copyProgram(options.brevixExe, folder);
    const QProcessEnvironment env = startupEnvironment(options.work);

    struct Subject {
        QString name;
        QString exe;
        QStringList arguments;
        QString folder;
        std::vector<double> wall, cpu;
    };
    std::vector<Subject> subjects{
        {QStringLiteral("brevix"), program, {}, folder, {}, {}},
        {QStringLiteral("floor: one line of Chinese text"), options.emptyExe, {}, folder, {}, {}},
        {QStringLiteral("empty window (no text)"), options.emptyExe, {QStringLiteral("--empty")}, folder, {}, {}},
    };
    // The program before a change, in a program folder of its own (the program's name names its
    // settings) with the same day.
    if (!options.beforeExe.isEmpty()) {
        sample::FolderSpec before = spec;
        before.folder = QDir(options.work).filePath(QStringLiteral("startup-before"));
        sample::createProgramFolder(before);
        subjects.push_back({QStringLiteral("brevix before"), copyProgram(options.beforeExe, before.folder), {},
                            before.folder, {}, {}});
    }
    const size_t count = subjects.size();
    QString failure;
    LaunchSteps steps(QDir(options.work).filePath(QStringLiteral("startup-marks.txt")));
    LaunchSteps floorSteps(QDir(options.work).filePath(QStringLiteral("floor-marks.txt")));
    const QProcessEnvironment marked = steps.environment(env);
    const QProcessEnvironment floorMarked = floorSteps.environment(env);
    // The first launches fill the system's file cache and are not counted. The order turns each
    // round, so that no program always follows the same one.
    const int rounds = options.startupRuns + 2;
    for (int i = 0; i < rounds && failure.isEmpty(); ++i) {
        for (size_t k = 0; k < count && failure.isEmpty(); ++k) {
            Subject& subject = subjects[(size_t(i) + k) % count];
            // The program's marks and the floor's (the one with text); the others write none.
            LaunchSteps* const marks = &subject == &subjects[0] ? &steps : &subject == &subjects[1] ? &floorSteps : nullptr;
            if (marks) marks->clear();
            const Launch run = launchProgram(subject.exe, subject.arguments,
                                             marks == &steps ? marked : marks ? floorMarked : env, subject.folder, &failure);
            if (i < 2 || !failure.isEmpty()) continue;
            subject.wall.push_back(run.wallMs);
            subject.cpu.push_back(run.cpuMs);
            if (marks) marks->add(run);
        }
    }
    if (!failure.isEmpty() || subjects[0].wall.empty()) {
        report.note(QStringLiteral("failed: ") + failure);
        report.missing(QStringLiteral("start-up x floor"), QStringLiteral("failed"));
        return;
    }
    for (const Subject& s : subjects) {
        report.line(QStringLiteral("  %1 %2 %3 %4 %5")
                        .arg(s.name, -31)
                        .arg(fmt(median(s.wall), 1), 8)
                        .arg(fmt(*std::min_element(s.wall.begin(), s.wall.end()), 1), 9)
                        .arg(fmt(*std::max_element(s.wall.begin(), s.wall.end()), 1), 8)
                        .arg(fmt(median(s.cpu), 1), 10));
    }
    const Subject& app = subjects[0];
    const Subject& floor = subjects[1];
    const Subject& empty = subjects[2];
    const double ratio = median(app.wall) / median(floor.wall);
    report.line(QStringLiteral("  ratio to the floor %1 wall, %2 CPU (to the empty window: %3 wall)")
                    .arg(fmt(ratio, 2), fmt(median(app.cpu) / median(floor.cpu), 2),
                         fmt(median(app.wall) / median(empty.wall), 2)));
    if (count > 3) {
        const Subject& before = subjects[3];
        report.line(QStringLiteral("  the program before: %1 wall, %2 CPU to the floor; the program to it %3 wall, %4 CPU")
                        .arg(fmt(median(before.wall) / median(floor.wall), 2), fmt(median(before.cpu) / median(floor.cpu), 2),
                             fmt(median(app.wall) / median(before.wall), 2), fmt(median(app.cpu) / median(before.cpu), 2)));
    }
    report.note(QStringLiteral("(%1 launches each, in turn, after 2 rounds unrecorded; medians)").arg(app.wall.size()));
    steps.print(report, QStringLiteral("the program"), median(floor.wall));
    floorSteps.print(report, QStringLiteral("the floor"), median(floor.wall));
    printSteps(report, QDir(folder).filePath(spec.storeFile), options.startupRuns);
    report.target(QStringLiteral("start-up, %1 bills, x floor").arg(thousands(options.startupBills)), ratio, 1.3,
                  QStringLiteral("x"));
}

}  // namespace brevix::bench
