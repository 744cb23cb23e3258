#pragma once
// The command line, read before anything needs a display.
#include <QString>
#include <QStringList>

namespace brevix {

struct CommandLine {
    enum class Action { Run, Help, Version, Check, Refuse };
    Action action = Action::Run;
    QString folder;       // --folder DIR: a portable run in DIR
    QString config;       // --config FILE: the settings file
    QString complaint;    // why the command line was refused
    QStringList qtArguments;   // the program's name and the options meant for Qt, in their order
};

// Reads the arguments (the program's name first). Qt's own options (-platform, -style ...) are
// passed on to Qt; any other argument that is not one of ours refuses the command line.
CommandLine ParseCommandLine(const QStringList& arguments);

// The text of --help and of --version.
QString UsageText(const QString& program);
QString VersionText(const QString& program);

// Exit status of a refused command line.
inline constexpr int kExitUsage = 2;
// Exit status of a second start whose --folder or --config was not opened (another copy runs).
inline constexpr int kExitNotOpened = 1;

}  // namespace brevix
