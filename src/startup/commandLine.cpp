/*
 * Turns the raw argument list into a CommandLine before any window exists, and builds the help and
 * version texts. ParseCommandLine walks the arguments once, from left to right. Our own options
 * set the action, the folder or the settings file. Qt's options are copied into qtArguments for Qt
 * to read. The first argument it cannot place ends the walk with a refused line and a complaint.
 */
#include "startup/commandLine.h"

#include "platform/programInfo.h"

namespace brevix {

namespace {

// Qt's own options, as QGuiApplication and QApplication read them: those that take a value, and
// those that stand alone.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
    QStringLiteral("-plugin"), QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
    QStringLiteral("-qwindowtitle"), QStringLiteral("-display"), QStringLiteral("-style"),
    QStringLiteral("-stylesheet"), QStringLiteral("-session"), QStringLiteral("-geometry"),
};
const QStringList kQtOptionsAlone = {
    QStringLiteral("-reverse"), QStringLiteral("-widgetcount"), QStringLiteral("-nograb"),
    QStringLiteral("-dograb"), QStringLiteral("-sync"),
};

// Returns the line as parsed so far, marked refused and carrying the complaint; every refusal in
// ParseCommandLine leaves through here.
CommandLine refuse(CommandLine line, const QString& complaint)
{
    line.action = CommandLine::Action::Refuse;
    line.complaint = complaint;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // Qt expects the program's name first, so it is carried over even though the loop starts at
    // index 1; an empty list yields a Run line with nothing for Qt.
    if (!arguments.isEmpty()) line.qtArguments << arguments.first();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString name = argument;
        QString value;
        bool hasValue = false;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only double-dash options split at '=': "--folder=/srv/x" gives name "--folder" and value
        // "/srv/x", while "-style=fusion" stays whole, matches no Qt option and is refused as
        // unknown.
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            hasValue = true;
        }
        // An option that takes a value: from "--name=value" or from the next argument.
        const auto takeValue = [&](QString& target) -> bool {
            // Without an inline value the next argument is consumed whatever it looks like, so
            // "--folder --check" takes "--check" as the folder; an empty value, as in "--folder=",
            // counts as missing, and a repeated option overwrites the earlier value.
            if (!hasValue) {
                if (i + 1 >= arguments.size()) return false;
                value = arguments[++i];
            }
            target = value;
            return !value.isEmpty();
        };
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            if (hasValue) return refuse(line, QStringLiteral("option %1 takes no value").arg(name));
            // Help is set unconditionally, while Version and Check replace only weaker actions, so
            // Help beats Version beats Check beats Run in any order: "--version --help" shows the
            // help.
            line.action = CommandLine::Action::Help;
        } else if (name == QLatin1String("--version")) {
            if (hasValue) return refuse(line, QStringLiteral("option %1 takes no value").arg(name));
            if (line.action == CommandLine::Action::Run || line.action == CommandLine::Action::Check)
                line.action = CommandLine::Action::Version;
        } else if (name == QLatin1String("--check")) {
            if (hasValue) return refuse(line, QStringLiteral("option %1 takes no value").arg(name));
            if (line.action == CommandLine::Action::Run) line.action = CommandLine::Action::Check;
        } else if (name == QLatin1String("--folder")) {
            if (!takeValue(line.folder)) return refuse(line, QStringLiteral("option --folder needs a folder"));
        } else if (name == QLatin1String("--config")) {
            if (!takeValue(line.config)) return refuse(line, QStringLiteral("option --config needs a file"));
        } else if (kQtOptionsWithValue.contains(argument)) {
            if (i + 1 >= arguments.size()) return refuse(line, QStringLiteral("option %1 needs a value").arg(argument));
            line.qtArguments << argument << arguments[++i];
        } else if (kQtOptionsAlone.contains(argument)) {
            line.qtArguments << argument;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            return refuse(line, QStringLiteral("unknown option %1").arg(argument));
        } else {
            return refuse(line, QStringLiteral("unexpected argument %1").arg(argument));
        }
    }
    return line;
}

QString UsageText(const QString& program)
{
    // Every %1, including those inside the file names, becomes the program name.
    return QStringLiteral(
               "Usage: %1 [--folder DIR | --config FILE] [--check]\n"
               "Corrects the bills and table orders of one business day of a point-of-sale store.\n"
               "\n"
               "Options:\n"
               "  --folder DIR   run portable in DIR: settings %1.ini, logs, grid layout file, journal\n"
               "                 and message catalogue all in DIR\n"
               "  --config FILE  read the settings from FILE; names in it are relative to its folder\n"
               "  --check        open the settings, the store and the message catalogue as the start\n"
               "                 does, without a window; print each step and the cause of the first\n"
               "                 failure (passwords masked); exit status 1 when a step failed\n"
               "  --help         show this text and exit\n"
               "  --version      show the version and exit\n"
               "\n"
               "Without options the program runs portable when %1.ini lies beside the executable.\n"
               "Otherwise it reads $XDG_CONFIG_HOME/%1/%1.ini (or /etc/%1/%1.ini) and writes its logs,\n"
               "grid layout file and journal to $XDG_STATE_HOME/%1/. See %1(1).\n")
        .arg(program);
}

QString VersionText(const QString& program)
{
    return QStringLiteral("%1 %2.%3.%4\n")
        .arg(program)
        .arg(VersionMajor())
        .arg(VersionMinor())
        .arg(VersionRevision());
}

}  // namespace brevix
