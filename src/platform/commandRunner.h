#pragma once
// Runs a program and waits for it: the command runner of the start-up steps.
#include <QString>
#include <QStringList>

namespace brevix {

// Exit code given when the program could not be started (negative, never 0).
inline constexpr int kCommandStartFailed = 53 - 2147221504;
// Exit code given when the program ended by a crash or a signal.
inline constexpr int kCommandCrashed = -1;

// Starts program with its arguments as they are (no shell reads them), waits until it ends and
// returns its exit code. While it waits, pending events other than user input run every 100 ms.
int ShellWait(const QString& program, const QStringList& arguments);

// The seam under ShellWait: tests install a stand-in that records the command and answers.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual int run(const QString& program, const QStringList& arguments) = 0;
};
// Installs runner (not owned; nullptr restores the real one) and returns the previous one.
CommandRunner* SetCommandRunnerForTests(CommandRunner* runner);

}  // namespace brevix
