// InitGlobal: where the files lie, the trimming of the logs, every setting and its default.
#include "startup/settings.h"

#include "db/literals.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/codePage.h"
#include "platform/names.h"
#include "platform/programInfo.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

namespace brevix {
namespace {

using test::SavedGlobals;
using test::ScriptedPrompts;
using test::TempProgramFolder;

// Every global that InitGlobal sets.
const std::vector<QString*> kSettings = {&gIniFile, &gLogFile,  &gErrFile, &gCustName, &gCorpName,
                                         &gCalendar, &gDateSep, &gLogoFile, &gUserID,   &gWSID,
                                         &gAmtFmt,  &gCaptionFile, &gSqlDateDelim};

// SetUp clears every global in kSettings, so each check sees only what InitGlobal wrote. The fixed
// code page, logon user and workstation name decide the defaults of gUserID and gWSID.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (QString* g : kSettings) g->clear();
        SetCodePageForTests(QStringLiteral("UTF-8"));
        SetLogonUserNameForTests(QStringLiteral("cashier"));
        SetWorkstationNameForTests(QStringLiteral("POS01"));
    }
    // The log and error files take the base name of the settings file, giving brevix.LOG and
    // brevix.ERR, all in the temporary folder.
    void initHere() { InitGlobal(QStringLiteral("brevix.ini"), folder.path()); }

    SavedGlobals saved;   // the settings, the stand-ins and the current folder go back
    TempProgramFolder folder;
    ScriptedPrompts prompts;
};

// Even without a settings file, InitGlobal sets every path and default and makes the folder
// current. It writes nothing: no GCNT key, no message box and no error file.
TEST_F(Settings, DefaultsWithoutASettingsFile)
{
    initHere();
    EXPECT_EQ(gIniFile, folder.file(QStringLiteral("brevix.ini")));
    EXPECT_EQ(gLogFile, folder.file(QStringLiteral("brevix.LOG")));
    EXPECT_EQ(gErrFile, folder.file(QStringLiteral("brevix.ERR")));
    EXPECT_EQ(QDir::current(), QDir(folder.path()));
    EXPECT_EQ(gCustName, QString());
    EXPECT_EQ(gCorpName, QString());
    EXPECT_EQ(gCalendar, QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(gDateSep, QStringLiteral("/"));
    EXPECT_EQ(gLogoFile, QString());
    EXPECT_EQ(gUserID, QStringLiteral("cashier"));
    EXPECT_EQ(gWSID, QStringLiteral("POS01"));
    EXPECT_EQ(gAmtFmt, QStringLiteral("#,##0"));
    EXPECT_EQ(gCaptionFile, QString());
    EXPECT_EQ(gSqlDateDelim, QStringLiteral("'"));
    EXPECT_EQ(ReadIni(gIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT")), QString());
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_FALSE(QFile::exists(gErrFile));
}

TEST_F(Settings, EveryKeyFromTheSettingsFile)
{
    // Non-ASCII values come back unchanged when the code page is UTF-8.
    folder.writeIni({{QStringLiteral("CustName"), QStringLiteral("台北一店")},
                     {QStringLiteral("CorpName"), QStringLiteral("美食公司")},
                     {QStringLiteral("Calendar"), QStringLiteral("EEE/MM/DD")},
                     {QStringLiteral("DateSep"), QStringLiteral("-")},
                     {QStringLiteral("LogoFile"), QStringLiteral("logo.bmp")},
                     {QStringLiteral("DefUserID"), QStringLiteral("店長")},
                     {QStringLiteral("AmtFmt"), QStringLiteral("#,##0.00")},
                     {QStringLiteral("CaptionFile"), QStringLiteral("cap.txt")}});
    initHere();
    EXPECT_EQ(gCustName, QStringLiteral("台北一店"));
    EXPECT_EQ(gCorpName, QStringLiteral("美食公司"));
    EXPECT_EQ(gCalendar, QStringLiteral("EEE/MM/DD"));
    EXPECT_EQ(gDateSep, QStringLiteral("-"));
    EXPECT_EQ(gLogoFile, QStringLiteral("logo.bmp"));
    EXPECT_EQ(gUserID, QStringLiteral("店長"));
    EXPECT_EQ(gAmtFmt, QStringLiteral("#,##0.00"));
    EXPECT_EQ(gCaptionFile, QStringLiteral("cap.txt"));
}

TEST_F(Settings, UserId)
{
    // Two cases are checked here. An empty DefUserID falls back to the 25-character logon name cut
    // to 20 characters, while a 30-character DefUserID is kept whole.
    const QString logon25 = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    const QString def30 = QStringLiteral("123456789012345678901234567890");
    SetLogonUserNameForTests(logon25);

    folder.writeIni({{QStringLiteral("DefUserID"), QString()}});
    initHere();
    EXPECT_EQ(gUserID, logon25.left(20));

    folder.writeIni({{QStringLiteral("DefUserID"), def30}});
    initHere();
    EXPECT_EQ(gUserID, def30);
}

TEST_F(Settings, Big5ValueCutAtTheByteLimit)
{
    SetCodePageForTests(QStringLiteral("Big5"));
    QByteArray name = "A";
    // The value is "A" plus 80 two-byte characters, 161 bytes in all. The expected result keeps
    // "A" and 63 characters, which is 127 bytes, with no half character left.
    for (int i = 0; i < 80; ++i) name += "\xa5\x78";   // 台 in Big5
    folder.writeFile(QStringLiteral("brevix.ini"), "[PARAM]\r\nCustName=" + name + "\r\n");
    initHere();
    EXPECT_EQ(gCustName, QLatin1Char('A') + QString(63, QChar(0x53F0)));
}

// With no folder given, the files are looked for beside the program's folder. The settings file is
// read from DAT, the logs are named after the program in LOG, and the program folder becomes the
// current one.
TEST_F(Settings, WithoutAFolderTheFilesLieInDatAndLog)
{
    const QString bin = folder.file(QStringLiteral("BIN"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("DAT"))));
    SetProgramLocationForTests(bin, QStringLiteral("brevix"));
    folder.writeFile(QStringLiteral("DAT/KVPARAM.INI"), "[PARAM]\r\nCustName=from DAT\r\n");

    InitGlobal();
    // The program folder as the system writes it (with backslashes on Windows), as the program
    // joins from it.
    const QString up = JoinPath(QDir::toNativeSeparators(bin), QStringLiteral(".."));
    EXPECT_EQ(gIniFile, JoinPath(JoinPath(up, QStringLiteral("DAT")), QStringLiteral("KVPARAM.INI")));
    EXPECT_EQ(gLogFile, JoinPath(JoinPath(up, QStringLiteral("LOG")), QStringLiteral("brevix.LOG")));
    EXPECT_EQ(gErrFile, JoinPath(JoinPath(up, QStringLiteral("LOG")), QStringLiteral("brevix.ERR")));
    EXPECT_EQ(gCustName, QStringLiteral("from DAT"));
    EXPECT_EQ(QDir::current(), QDir(bin));

    // A folder with no settings file name: the default name in that folder.
    InitGlobal(QString(), folder.path());
    EXPECT_EQ(gIniFile, folder.file(QStringLiteral("KVPARAM.INI")));
}

TEST_F(Settings, LogsLongerThan100KBAreDeletedEachOnItsOwn)
{
    // The limit is 100 KB, 102400 bytes: a file of exactly 102400 bytes is kept and 102401 is
    // deleted. Each file is judged on its own, an empty log is kept, and a missing error file is
    // no fault.
    const struct {
        int logBytes, errBytes;
        bool logKept, errKept;
    } cases[] = {
        {102400, 102401, true, false},
        {102401, 102400, false, true},
        {102401, 102401, false, false},
        {0, -1, true, false},   // -1: no file at all
    };
    for (const auto& c : cases) {
        for (const auto& [name, size] : {std::pair{QStringLiteral("brevix.LOG"), c.logBytes},
                                         std::pair{QStringLiteral("brevix.ERR"), c.errBytes}}) {
            // Both files are rewritten before each round, and a size of -1 only removes the file.
            QFile::remove(folder.file(name));
            if (size >= 0) folder.writeFile(name, QByteArray(size, 'x'));
        }
        initHere();
        EXPECT_EQ(QFileInfo::exists(folder.file(QStringLiteral("brevix.LOG"))), c.logKept) << c.logBytes;
        EXPECT_EQ(QFileInfo::exists(folder.file(QStringLiteral("brevix.ERR"))), c.errKept) << c.errBytes;
    }

    // A limit of its own.
    folder.writeFile(QStringLiteral("brevix.LOG"), QByteArray(2049, 'x'));
    // The argument is in kilobytes: 2049 bytes exceeds 2 x 1024 and is deleted, while 2048 bytes
    // is kept under the same rule.
    LimitLogFile(2);
    EXPECT_FALSE(QFileInfo::exists(gLogFile));
    folder.writeFile(QStringLiteral("brevix.ERR"), QByteArray(2048, 'x'));
    LimitErrFile(2);
    EXPECT_TRUE(QFileInfo::exists(gErrFile));
}

TEST_F(Settings, FailureIsReportedAndLeavesTheRestUnset)
{
    // The program location points at a folder that does not exist, which makes InitGlobal fail
    // even though a folder is passed.
    SetProgramLocationForTests(folder.file(QStringLiteral("gone")), QStringLiteral("brevix"));
    prompts.answerBox(MsgResult::OK);
    initHere();
    // Exactly one exclamation box names the routine and the error code. The globals stay as SetUp
    // cleared them, even gSqlDateDelim, which otherwise defaults to an apostrophe.
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("處理程序: (InitGlobal)\r\n執行錯誤, 代碼: ")))
        << prompts.boxes[0].text.toStdString();
    EXPECT_EQ(prompts.boxes[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(gIniFile, QString());
    EXPECT_EQ(gCalendar, QString());
    EXPECT_EQ(gSqlDateDelim, QString());
}

}  // namespace
}  // namespace brevix
