/*
 * Runs an external program through a runner. ShellWait uses whichever runner
 * SetCommandRunnerForTests installed, or else a QProcess. That process discards standard output,
 * passes standard error through, and waits in slices until the program ends.
 */
#include "platform/commandRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

namespace brevix {

namespace {

constexpr int kPollMs = 100;

class ProcessRunner final : public CommandRunner {
public:
    int run(const QString& program, const QStringList& arguments) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start();
        // A program that never starts gives kCommandStartFailed instead of an exit code.
        if (!process.waitForStarted()) return kCommandStartFailed;
        while (!process.waitForFinished(kPollMs)) {
            // If the process is already gone, waitForFinished keeps failing, so this state check
            // is what ends the loop.
            if (process.state() == QProcess::NotRunning) break;
            // Between slices, events other than user input run, but only when an application
            // object exists.
            if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (process.exitStatus() != QProcess::NormalExit) return kCommandCrashed;
        return process.exitCode();
    }
};

ProcessRunner gProcessRunner;
CommandRunner* gRunner = nullptr;

}  // namespace

int ShellWait(const QString& program, const QStringList& arguments)
{
    return (gRunner ? gRunner : &gProcessRunner)->run(program, arguments);
}

CommandRunner* SetCommandRunnerForTests(CommandRunner* runner)
{
    CommandRunner* previous = gRunner;
    gRunner = runner;
    return previous;
}

}  // namespace brevix
