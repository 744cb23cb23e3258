// The command line: our options in both spellings, Qt's own passed on to Qt, anything else refused.
#include "startup/commandLine.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

using Action = CommandLine::Action;

// One parameterised case: what follows the program's name, and the action, folder, config, Qt
// arguments and complaint expected.
struct Line {
    std::string name;
    QStringList arguments;   // after the program's name
    Action action;
    QString folder, config;
    QStringList qt;          // after the program's name
    QString complaint;       // a part of it
};

// Google Test prints a parameter with this, so a failing case shows its name instead of the bytes
// of the struct.
void PrintTo(const Line& l, std::ostream* os) { *os << l.name; }

// An empty complaint means the line must be accepted. Help wins over Version and both over Check,
// but an unknown option is refused even after --help.
const std::vector<Line> kLines = {
    {"Nothing", {}, Action::Run, {}, {}, {}, {}},
    {"Help", {"--help"}, Action::Help, {}, {}, {}, {}},
    {"ShortHelp", {"-h"}, Action::Help, {}, {}, {}, {}},
    {"Version", {"--version"}, Action::Version, {}, {}, {}, {}},
    {"HelpWinsOverVersion", {"--version", "--help"}, Action::Help, {}, {}, {}, {}},
    {"Check", {"--check"}, Action::Check, {}, {}, {}, {}},
    {"CheckOfAConfig", {"--config", "a.ini", "--check"}, Action::Check, {}, "a.ini", {}, {}},
    {"HelpWinsOverCheck", {"--check", "--help"}, Action::Help, {}, {}, {}, {}},
    {"VersionWinsOverCheck", {"--check", "--version"}, Action::Version, {}, {}, {}, {}},
    {"CheckWithValue", {"--check=yes"}, Action::Refuse, {}, {}, {}, "--check takes no value"},
    {"Folderapart", {"--folder", "/srv/pos"}, Action::Run, "/srv/pos", {}, {}, {}},
    {"FolderJoined", {"--folder=/srv/pos"}, Action::Run, "/srv/pos", {}, {}, {}},
    {"ConfigAndFolder", {"--config", "a.ini", "--folder", "dir"}, Action::Run, "dir", "a.ini", {}, {}},
    {"FolderWithoutValue", {"--folder"}, Action::Refuse, {}, {}, {}, "--folder needs a folder"},
    {"FolderEmpty", {"--folder="}, Action::Refuse, {}, {}, {}, "--folder needs a folder"},
    {"ConfigWithoutValue", {"--config"}, Action::Refuse, {}, {}, {}, "--config needs a file"},
    {"VersionWithValue", {"--version=2"}, Action::Refuse, {}, {}, {}, "--version takes no value"},
    {"Unknown", {"--frobnicate"}, Action::Refuse, {}, {}, {}, "unknown option --frobnicate"},
    {"UnknownAfterHelp", {"--help", "-x"}, Action::Refuse, {}, {}, {}, "unknown option -x"},
    {"Argument", {"store.db"}, Action::Refuse, {}, {}, {}, "unexpected argument store.db"},
    {"QtOptions", {"-platform", "offscreen", "--folder", "d", "-reverse"}, Action::Run, "d", {},
     {"-platform", "offscreen", "-reverse"}, {}},
    {"QtOptionWithoutValue", {"-style"}, Action::Refuse, {}, {}, {}, "-style needs a value"},
};

class CommandLines : public ::testing::TestWithParam<Line> {};

TEST_P(CommandLines, AreReadSo)
{
    const Line& l = GetParam();
    // The parser gets a full argument list, the program's name first, as main would pass it.
    const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("/usr/bin/brevix")} + l.arguments);
    EXPECT_EQ(line.action, l.action);
    EXPECT_EQ(line.folder, l.folder);
    EXPECT_EQ(line.config, l.config);
    // Qt's arguments are checked only when the line is accepted; they keep the program's name in
    // front, as QApplication expects.
    if (l.action != Action::Refuse) {
        EXPECT_EQ(line.qtArguments, QStringList{QStringLiteral("/usr/bin/brevix")} + l.qt);
    }
    // contains holds for any expected empty complaint, so the next check is needed to demand that
    // there is none.
    EXPECT_TRUE(line.complaint.contains(l.complaint)) << line.complaint.toStdString();
    EXPECT_EQ(line.complaint.isEmpty(), l.complaint.isEmpty());
}

// Each case's name becomes the test's name, so the names must be unique and made only of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return info.param.name; });

TEST(CommandLineTexts, NameTheProgramItsOptionsAndItsVersion)
{
    const QString usage = UsageText(QStringLiteral("brevix"));
    for (const char* part : {"Usage: brevix", "--folder DIR", "--config FILE", "--check", "--help", "--version", "brevix(1)"})
        EXPECT_TRUE(usage.contains(QLatin1String(part))) << part;
    // BREVIX_PROJECT_VERSION is joined to the literal around it, so the text is the name, a space,
    // the version and a newline.
    EXPECT_EQ(VersionText(QStringLiteral("brevix")), QStringLiteral("brevix " BREVIX_PROJECT_VERSION "\n"));
}

}  // namespace
}  // namespace brevix
