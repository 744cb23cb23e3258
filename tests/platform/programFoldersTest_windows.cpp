// The program's folders on Windows: portable beside the executable, installed in the user's
// %APPDATA%\brevix (settings) and %LOCALAPPDATA%\brevix (logs, layout file, journal) with the
// catalogue beside the executable; and who else may read a file, by its access list.
#include "platform/programFolders.h"
#include "platform/programInfo.h"
#include "support/programFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace brevix {
namespace {

// APPDATA and LOCALAPPDATA pointed at folders of the test's own, and put back after it.
class InstalledFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(profile_.isValid());
        savedRoaming_ = qgetenv("APPDATA");
        savedLocal_ = qgetenv("LOCALAPPDATA");
        qputenv("APPDATA", QDir::toNativeSeparators(profile_.filePath(QStringLiteral("Roaming"))).toLocal8Bit());
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(profile_.filePath(QStringLiteral("Local"))).toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("APPDATA", savedRoaming_);
        qputenv("LOCALAPPDATA", savedLocal_);
    }
    QString native(const QString& underProfile) const
    {
        return QDir::toNativeSeparators(profile_.filePath(underProfile));
    }

    test::TempProgramFolder program_;
    QTemporaryDir profile_;
    QByteArray savedRoaming_, savedLocal_;
};

TEST_F(InstalledFolders, TheUsersSettingsInAppDataAndWhatItWritesInLocalAppData)
{
    ASSERT_TRUE(QDir().mkpath(profile_.filePath(QStringLiteral("Roaming/brevix"))));
    QFile settings(profile_.filePath(QStringLiteral("Roaming/brevix/brevix.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();

    const ProgramFolders folders = ChooseProgramFolders();
    EXPECT_TRUE(folders.installed);
    EXPECT_EQ(folders.settingsFile, native(QStringLiteral("Roaming/brevix/brevix.ini")));
    EXPECT_EQ(folders.dataFolder, native(QStringLiteral("Roaming/brevix")));
    EXPECT_EQ(folders.stateFolder, native(QStringLiteral("Local/brevix")));
    EXPECT_EQ(folders.catalogue, JoinPath(ProgramFolder(), QStringLiteral("KVMSG.MDB")));

    // Without the user's own settings: the settings of every user of the machine.
    ASSERT_TRUE(QFile::remove(settings.fileName()));
    const ProgramFolders machine = ChooseProgramFolders();
    EXPECT_EQ(machine.settingsFile, SystemSettingsFile());
    EXPECT_TRUE(SystemSettingsFile().endsWith(QStringLiteral("\\brevix\\brevix.ini"))) << SystemSettingsFile().toStdString();
    EXPECT_EQ(machine.stateFolder, native(QStringLiteral("Local/brevix")));
}

TEST_F(InstalledFolders, ASettingsFileBesideTheProgramMakesItPortable)
{
    QFile settings(program_.iniPath());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    const ProgramFolders folders = ChooseProgramFolders();
    EXPECT_FALSE(folders.installed);
    EXPECT_EQ(folders.settingsFile, QDir::toNativeSeparators(program_.iniPath()));
    EXPECT_EQ(folders.stateFolder, QDir::toNativeSeparators(program_.path()));
}

TEST_F(InstalledFolders, MakePrivateFolderMakesEveryMissingFolder)
{
    const QString deep = profile_.filePath(QStringLiteral("Local/brevix/journal"));
    ASSERT_TRUE(MakePrivateFolder(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(MakePrivateFolder(deep)) << "a folder that is there already";
    QFile blocker(profile_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(MakePrivateFolder(profile_.filePath(QStringLiteral("file/brevix"))));
}

// Gives the file the access list written in the system's own notation (SDDL).
bool SetAccessList(const QString& file, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring path = QDir::toNativeSeparators(file).toStdWString();
    const DWORD rc = ::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                             nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    return rc == ERROR_SUCCESS;
}

// (Wine keeps a file's access list in its mode bits: only the system's, the owner's and everyone's
// entries come back as they were set.)
TEST(ReadableByOthers, WhenItsAccessListLetsEveryoneRead)
{
    QTemporaryDir base;
    const QString file = base.filePath(QStringLiteral("brevix.ini"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        const wchar_t* sddl;
        bool readable;
    } cases[] = {
        {L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", false},          // the system and the administrators
        {L"D:P(A;;FA;;;SY)(A;;FR;;;WD)", true},           // everyone may read
        {L"D:P(A;;FA;;;SY)(A;;FW;;;WD)", false},          // everyone may write, not read
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetAccessList(file, c.sddl)) << QString::fromWCharArray(c.sddl).toStdString();
        EXPECT_EQ(ReadableByOthers(file), c.readable) << QString::fromWCharArray(c.sddl).toStdString();
    }
    EXPECT_FALSE(ReadableByOthers(base.filePath(QStringLiteral("missing.ini"))));
}

}  // namespace
}  // namespace brevix
