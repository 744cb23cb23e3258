// Where the program's files lie: portable in one folder, or installed in the user's folders of the
// XDG layout (settings, state) and the system's, whichever the program folder and the command
// line choose.
#include "platform/programFolders.h"
#include "platform/programInfo.h"
#include "support/programFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>

namespace brevix {
namespace {

// Environment variables set for one test and put back after it (an empty value unsets one).
class ScopedEnvironment {
public:
    // Saves each variable's state before changing it. An empty value unsets the variable instead
    // of setting it to empty.
    explicit ScopedEnvironment(const std::map<QByteArray, QString>& values)
    {
        for (const auto& [name, value] : values) {
            // std::nullopt marks a variable that was unset, so the destructor can tell "unset"
            // from "set to empty".
            saved_[name] = qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                       : std::nullopt;
            if (value.isEmpty()) qunsetenv(name.constData());
            else qputenv(name.constData(), QFile::encodeName(value));
        }
    }
    // Writes back the saved values and removes variables that were unset before.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value) qputenv(name.constData(), *value);
            else qunsetenv(name.constData());
        }
    }

private:
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// Returns the permission bits (07777 keeps setuid, setgid and sticky, and drops the file type). A
// path that cannot be stat'ed gives 0.
mode_t Mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// A token that expand() replaces with SystemSettingsFile().
const QString kSystemSettings = QStringLiteral("<system>");

// One row: the files present, the environment and the command-line options, then the folders
// expected.
struct Choice {
    std::string name;
    bool settingsBeside;          // a brevix.ini in the program folder
    bool userSettings;            // a brevix.ini in the user's settings folder
    bool xdgSet;                  // XDG_CONFIG_HOME and XDG_STATE_HOME set (else relative ones)
    QString folderOption;         // "<other>": a folder of the test's own
    QString configOption;         // "<config>": a settings file of the test's own
    // What comes out; "<program>", "<other>", "<config>", "<xdg>", "<home>" stand for the test's
    // folders.
    bool installed;
    QString settingsFile;
    QString stateFolder;
};

// Lets gtest print a parameter by its case name.
void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

// Precedence shown by the rows: a folder option wins over any settings file. Settings beside the
// program make it portable. Without them, the user's XDG settings come before the system's. A
// config option keeps portability as the program folder decides: ConfigOptionPortable has settings
// beside, so its state stays in <program>.
const std::vector<Choice> kChoices = {
    {"SettingsBesideTheProgram", true, true, true, {}, {}, false, "<program>/brevix.ini", "<program>"},
    {"FolderOptionWinsOverEverything", true, true, true, "<other>", {}, false, "<other>/brevix.ini", "<other>"},
    {"InstalledWithTheUsersSettings", false, true, true, {}, {}, true, "<xdg>/config/brevix/brevix.ini",
     "<xdg>/state/brevix"},
    {"InstalledWithTheSystemsSettings", false, false, true, {}, {}, true, kSystemSettings, "<xdg>/state/brevix"},
    {"RelativeXdgFoldersAreIgnored", false, false, false, {}, {}, true, kSystemSettings,
     "<home>/.local/state/brevix"},
    {"ConfigOptionInstalled", false, true, true, {}, "<config>", true, "<config>", "<xdg>/state/brevix"},
    {"ConfigOptionPortable", true, false, true, {}, "<config>", false, "<config>", "<program>"},
};

class ChooseFolders : public ::testing::TestWithParam<Choice> {
protected:
    // Replaces each token with a test folder. An empty option stays empty and is passed on as
    // empty.
    QString expand(QString text) const
    {
        text.replace(QStringLiteral("<program>"), program_.path());
        text.replace(QStringLiteral("<other>"), other_.path());
        text.replace(QStringLiteral("<config>"), other_.path() + QStringLiteral("/own/settings.ini"));
        text.replace(QStringLiteral("<xdg>"), xdg_.path());
        // HOME also lies under xdg_, so the fallback state folder stays inside the test's folders.
        text.replace(QStringLiteral("<home>"), xdg_.path() + QStringLiteral("/home"));
        text.replace(QStringLiteral("<system>"), SystemSettingsFile());
        return text;
    }

    test::TempProgramFolder program_;
    QTemporaryDir other_;
    QTemporaryDir xdg_;
};

TEST_P(ChooseFolders, ByTheProgramFolderTheCommandLineAndTheEnvironment)
{
    const Choice& c = GetParam();
    if (c.settingsBeside) program_.writeIni({});
    if (c.userSettings) {
        // The user's settings file is left empty, so its presence alone decides the choice.
        ASSERT_TRUE(QDir().mkpath(xdg_.filePath(QStringLiteral("config/brevix"))));
        QFile file(xdg_.filePath(QStringLiteral("config/brevix/brevix.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // When xdgSet is false, the values "config" and "state" are relative. The rows expect these to
    // be ignored in favour of HOME.
    const ScopedEnvironment env({
        {"XDG_CONFIG_HOME", c.xdgSet ? xdg_.filePath(QStringLiteral("config")) : QStringLiteral("config")},
        {"XDG_STATE_HOME", c.xdgSet ? xdg_.filePath(QStringLiteral("state")) : QStringLiteral("state")},
        {"HOME", xdg_.filePath(QStringLiteral("home"))},
    });

    const ProgramFolders f = ChooseProgramFolders(expand(c.folderOption), expand(c.configOption));
    EXPECT_EQ(f.installed, c.installed);
    EXPECT_EQ(f.settingsFile, expand(c.settingsFile));
    // dataFolder is the settings file's folder in every row. For <config> it is <other>/own.
    EXPECT_EQ(f.dataFolder, QFileInfo(expand(c.settingsFile)).absolutePath()) << "names are relative to the settings";
    EXPECT_EQ(f.stateFolder, expand(c.stateFolder));
    // Installed runs use the installation's catalogue. Portable runs use KVMSG.MDB in the folder
    // option, or in the program folder without one.
    const QString catalogue = c.installed
        ? InstalledCatalogue()
        : expand(c.folderOption.isEmpty() ? QStringLiteral("<program>") : c.folderOption) + QStringLiteral("/KVMSG.MDB");
    EXPECT_EQ(f.catalogue, catalogue);
    // Choosing changes nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(xdg_.filePath(QStringLiteral("state"))));
}

// Test names come from Choice::name.
INSTANTIATE_TEST_SUITE_P(Cases, ChooseFolders, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return info.param.name; });

TEST(InstalledFiles, UnderTheInstallationsFoldersNamedAfterTheProgram)
{
    test::TempProgramFolder program;
    EXPECT_TRUE(QDir::isAbsolutePath(SystemSettingsFile()));
    EXPECT_TRUE(SystemSettingsFile().endsWith(QStringLiteral("/etc/brevix/brevix.ini"))) << SystemSettingsFile().toStdString();
    EXPECT_TRUE(QDir::isAbsolutePath(InstalledCatalogue()));
    EXPECT_TRUE(InstalledCatalogue().endsWith(QStringLiteral("/share/brevix/KVMSG.MDB"))) << InstalledCatalogue().toStdString();
}

// Until set, the folders in force are portable in the program folder. SetProgramFolders returns
// the folders it replaces, and setting {} falls back to the program folder again.
TEST(ProgramFoldersInForce, PortableInTheProgramFolderUntilSet)
{
    test::TempProgramFolder program;
    ProgramFolders current = CurrentProgramFolders();
    EXPECT_FALSE(current.installed);
    EXPECT_EQ(current.settingsFile, program.file(QStringLiteral("brevix.ini")));
    EXPECT_EQ(DataFolder(), program.path());
    EXPECT_EQ(StateFolder(), program.path());

    ProgramFolders installed;
    installed.installed = true;
    installed.settingsFile = QStringLiteral("/etc/brevix/brevix.ini");
    installed.dataFolder = QStringLiteral("/etc/brevix");
    installed.stateFolder = QStringLiteral("/home/u/.local/state/brevix");
    SetProgramFolders(installed);
    EXPECT_EQ(DataFolder(), QStringLiteral("/etc/brevix"));
    EXPECT_EQ(StateFolder(), QStringLiteral("/home/u/.local/state/brevix"));
    EXPECT_EQ(SetProgramFolders({}).settingsFile, installed.settingsFile);
    EXPECT_EQ(StateFolder(), program.path());
}

TEST(PrivateFolder, EveryFolderItCreatesIsTheUsersAloneAndAnExistingOneStaysAsItIs)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // The base is given mode 0705, so any change MakePrivateFolder made to an existing folder
    // would show in Mode().
    ASSERT_TRUE(QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadOther | QFile::ExeOther));
    const mode_t before = Mode(base.path());
    const QString deep = base.filePath(QStringLiteral(".local/state/brevix"));
    // Every missing level is created with mode 0700. The existing base keeps its mode, and a
    // second call on a present folder succeeds.
    ASSERT_TRUE(MakePrivateFolder(deep));
    EXPECT_EQ(Mode(base.filePath(QStringLiteral(".local"))), mode_t(0700));
    EXPECT_EQ(Mode(base.filePath(QStringLiteral(".local/state"))), mode_t(0700));
    EXPECT_EQ(Mode(deep), mode_t(0700));
    EXPECT_EQ(Mode(base.path()), before);
    EXPECT_TRUE(MakePrivateFolder(deep)) << "a folder that is there already";

    // A file where a folder belongs.
    QFile blocker(base.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file in the path makes creation fail.
    EXPECT_FALSE(MakePrivateFolder(base.filePath(QStringLiteral("file/brevix"))));
}

// A file counts as readable by others when it has a group or other read bit (0640, 0604) and every
// folder on the way lets group or other search it. 0701 passes and 0744 does not, because only the
// execute bit lets them through. A missing file gives false.
TEST(ReadableByOthers, GroupOrOtherReadBitsAndFoldersThatLetThemThrough)
{
    QTemporaryDir base;
    // The base is set to 0755 first, so during the file cases only the file's own bits decide.
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString file = base.filePath(QStringLiteral("brevix.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        mode_t mode;
        bool readable;
    } cases[] = {{0600, false}, {0400, false}, {0640, true}, {0604, true}, {0644, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        EXPECT_EQ(ReadableByOthers(file), c.readable) << std::oct << c.mode;
    }
    // A folder on the way that keeps others out.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    const struct {
        mode_t folderMode;
        bool readable;
    } folders[] = {{0700, false}, {0750, true}, {0701, true}, {0744, false}, {0755, true}};
    for (const auto& f : folders) {
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), f.folderMode), 0);
        EXPECT_EQ(ReadableByOthers(file), f.readable) << "folder " << std::oct << f.folderMode;
    }
    EXPECT_FALSE(ReadableByOthers(base.filePath(QStringLiteral("missing.ini"))));
}

}  // namespace
}  // namespace brevix
