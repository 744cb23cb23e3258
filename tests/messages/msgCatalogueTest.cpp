// The message catalogue opens without a word whether it is a genuine Access file (where this system
// has the driver that reads one: catalogues.h) or the SQLite file the sample program folder carries, under the name the
// KVMSG setting gives or the default one.
#include "messages/msgCatalogue.h"

#include "catalogues.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "platform/programFolders.h"
#include "sampleStore.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace brevix {
namespace {

std::vector<Catalogue> Catalogues()
{
    std::vector<Catalogue> all = AccessCatalogues();
    all.push_back({"SqliteFile", QStringLiteral("MSG.DB"), QStringLiteral("MSG.DB"),
                   [](const QString& path) { sample::writeCatalogue(path); }});
    return all;
}

class MsgCatalogue : public ::testing::TestWithParam<Catalogue> {
protected:
    void TearDown() override
    {
        gMsgRst.reset();
        gMsgCmd.reset();
        gMsgConn.reset();
    }

    test::SavedGlobals saved;
    test::TempProgramFolder folder;
    test::ScriptedPrompts prompts;
};

TEST_P(MsgCatalogue, OpensWithNoReport)
{
    const Catalogue& c = GetParam();
    QMap<QString, QString> param;
    if (!c.setting.isEmpty()) param.insert(QStringLiteral("KVMSG"), c.setting);
    folder.writeIni(param);
    gIniFile = folder.iniPath();
    gErrFile = folder.file(QStringLiteral("brevix.ERR"));
    c.write(folder.file(c.file));
    if (HasFatalFailure()) return;

    EXPECT_TRUE(InitMsgDB());

    EXPECT_TRUE(prompts.boxTexts().isEmpty()) << prompts.boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFile::exists(gErrFile)) << folder.readFile(QStringLiteral("brevix.ERR")).toStdString();
    ASSERT_TRUE(gMsgConn);
    EXPECT_TRUE(gMsgConn->isOpen());
    ASSERT_TRUE(gMsgCmd);
    EXPECT_EQ(gMsgCmd->activeConnection(), gMsgConn.get());
    EXPECT_EQ(gMsgCmd->commandText(), QStringLiteral("Select * From Msg Where MsgID = ?"));
    EXPECT_TRUE(gMsgRst);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, MsgCatalogue, ::testing::ValuesIn(Catalogues()),
                         [](const ::testing::TestParamInfo<Catalogue>& info) { return info.param.name; });

}  // namespace
}  // namespace brevix

namespace brevix {
namespace {

// Where the catalogue is looked for: in a portable run always inside the program folder, in an
// installed one relative to the settings' folder, a full path as it is, and the installed
// catalogue when the settings name none.
TEST(MsgCatalogueFile, PortableInTheFolderInstalledBesideTheSettingsOrThePackagedOne)
{
    test::SavedGlobals saved;
    test::TempProgramFolder folder;
    const struct {
        const char* name;
        bool installed;
        QString setting;
        QString path;   // "<data>" stands for the settings' folder, "<program>" for the program folder
    } cases[] = {
        {"PortableDefault", false, {}, "<program>/KVMSG.MDB"},
        {"PortableName", false, "MSG.MDB", "<program>/MSG.MDB"},
        {"PortableFullPathStaysInside", false, "/srv/MSG.MDB", "<program>//srv/MSG.MDB"},
        {"InstalledDefault", true, {}, "/usr/share/brevix/KVMSG.MDB"},
        {"InstalledName", true, "MSG.MDB", "<data>/MSG.MDB"},
        {"InstalledFullPath", true, "/srv/MSG.MDB", "/srv/MSG.MDB"},
    };
    for (const auto& c : cases) {
        ProgramFolders folders;
        if (c.installed) {
            folders.installed = true;
            folders.settingsFile = QStringLiteral("/home/u/.config/brevix/brevix.ini");
            folders.dataFolder = QStringLiteral("/home/u/.config/brevix");
            folders.stateFolder = QStringLiteral("/home/u/.local/state/brevix");
            folders.catalogue = QStringLiteral("/usr/share/brevix/KVMSG.MDB");
        }
        SetProgramFolders(folders);
        folder.writeIni(c.setting.isEmpty() ? QMap<QString, QString>{} : QMap<QString, QString>{{QStringLiteral("KVMSG"), c.setting}});
        gIniFile = folder.iniPath();
        QString expected = c.path;
        expected.replace(QStringLiteral("<program>"), folder.path());
        expected.replace(QStringLiteral("<data>"), QStringLiteral("/home/u/.config/brevix"));
        // The program folder comes in the system's form: compared with "/".
        EXPECT_EQ(QDir::fromNativeSeparators(MsgDBPath()), expected) << c.name;
    }
}

}  // namespace
}  // namespace brevix
