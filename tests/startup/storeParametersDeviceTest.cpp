// The workstation side of the store parameters: the customer display's port (opening and the line
// reset faked at the platform seam), the POS id in the per-user store, and the platform pieces
// under them (port names, the command runner, the settings store), plus HexDecode and Encrypt.
#include "startup/storeParameters.h"

#include "db/connection.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "platform/textCipher.h"
#include "platform/codePage.h"
#include "platform/commandRunner.h"
#include "platform/profile.h"
#include "platform/serialPort.h"
#include "platform/userSettings.h"
#include "sampleStore.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"
#include "portsOnThisSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace brevix {
namespace {

using test::FakePorts;

// Each test gets a temporary program folder holding the per-user settings, the ini, log and error
// files, and a one-bill sample SQLite store that is opened before the test body runs.
class WorkstationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserSettingsFolderForTests(folder.file(QStringLiteral("settings")));
        gIniFile = folder.iniPath();
        gLogFile = folder.file(QStringLiteral("brevix.LOG"));
        gErrFile = folder.file(QStringLiteral("brevix.ERR"));
        // The sample's day, 2024/12/12, becomes the business date that each display case checks to
        // show that start-up went on.
        sample::StoreSpec spec;
        spec.day = QDate(2024, 12, 12);
        spec.bills = 1;
        store.target(spec);
        sample::createStore(spec);
        ASSERT_TRUE(store.open());
    }

    // Start-up reads CDtype and CDport from section CD of the per-user settings, so a case only
    // sets them before calling fdQorm_InitQorm.
    void setDisplay(const QString& type, const QString& port)
    {
        SaveSetting(kQormApp, QStringLiteral("CD"), QStringLiteral("CDtype"), type);
        SaveSetting(kQormApp, QStringLiteral("CD"), QStringLiteral("CDport"), port);
    }
    QString activityLog() const { return FromCodePage(folder.readFile(QStringLiteral("brevix.LOG"))); }

    test::SavedGlobals saved;
    test::TempProgramFolder folder;
    test::TestStore store{test::Backend::SQLite, folder};
    test::ScriptedPrompts prompts;
    FakePorts ports;
};

TEST_F(WorkstationTest, CustomerDisplayPortRules)
{
    // The table names ports as the user types them; these helpers give the device name and the
    // reset command that the fake records for each port.
    const auto device = [](const char* port) { return test::PortDevice(QLatin1String(port)); };
    const auto reset = [](const char* port) { return test::PortResetCommand(QLatin1String(port)); };
    // An empty wantBox or wantLog means no box or no log entry, and exitCode is what the fake's
    // reset command returns.
    struct Case {
        QString type, port;
        QStringList openable;
        int exitCode;
        QString wantType, wantPort;
        QStringList wantTried;
        QList<QStringList> wantCommands;
        QString wantBox;
        QString wantLog;
    };
    const QString onlyCom1To5 = QStringLiteral("(ResetComPort)只能重設COM1-COM5通訊埠");
    const QString resetFailed = QStringLiteral("(ResetComPort)重設COM通訊埠失敗");
    // Traced: the padded '  VFD ' and ' COM2 ' are trimmed, and COM2 is opened and reset quietly.
    // COM5's reset exits 1, which logs resetFailed without a box. COM4 cannot open, so it is
    // logged and not reset. COM7 opens but gets the onlyCom1To5 box. com1, LPT1 and COMX are never
    // tried. SCREEN forces the port to SCREEN, and an empty type or port clears both.
    const Case cases[] = {
        {"SCREEN", "COM1", {device("COM1")}, 0, "SCREEN", "SCREEN", {}, {}, {}, {}},
        {"", "COM1", {device("COM1")}, 0, "", "", {}, {}, {}, {}},
        {"VFD", "", {}, 0, "", "", {}, {}, {}, {}},
        {"VFD", "com1", {device("COM1")}, 0, "VFD", "com1", {}, {}, {}, {}},
        {"VFD", "LPT1", {device("LPT1")}, 0, "VFD", "LPT1", {}, {}, {}, {}},
        {"  VFD ", " COM2 ", {device("COM2")}, 0, "VFD", "COM2", {device("COM2")}, {reset("COM2")}, {}, {}},
        {"VFD", "COM5", {device("COM5")}, 1, "VFD", "COM5", {device("COM5")}, {reset("COM5")}, {}, resetFailed},
        {"VFD", "COM4", {}, 0, "VFD", "COM4", {device("COM4")}, {}, {}, QStringLiteral("CD連接埠:COM4無法開啟")},
        {"VFD", "COM7", {device("COM7")}, 0, "VFD", "COM7", {device("COM7")}, {}, onlyCom1To5, {}},
        {"VFD", "COMX", {}, 0, "VFD", "COMX", {}, {}, {}, QStringLiteral("CD連接埠:COMX無法開啟")},
    };
    // Each case clears the fake's records, the boxes and the log first, so it sees only its own
    // run.
    for (const Case& c : cases) {
        SCOPED_TRACE(("type '" + c.type + "' port '" + c.port + "'").toStdString());
        setDisplay(c.type, c.port);
        ports.openable = c.openable;
        ports.exitCode = c.exitCode;
        ports.tried.clear();
        ports.commands.clear();
        prompts.boxes.clear();
        if (!c.wantBox.isEmpty()) prompts.answerBox(MsgResult::OK);
        QFile::remove(gLogFile);

        // Runs the whole start-up step, which reads the display settings written above.
        fdQorm_InitQorm();

        EXPECT_EQ(gStoreParams.CDtype, c.wantType);
        EXPECT_EQ(gStoreParams.CDport, c.wantPort);
        EXPECT_EQ(ports.tried, c.wantTried);
        EXPECT_EQ(ports.commands, c.wantCommands);
        EXPECT_EQ(prompts.boxTexts(), c.wantBox.isEmpty() ? QStringList() : QStringList{c.wantBox});
        if (!c.wantBox.isEmpty()) {
            EXPECT_EQ(prompts.boxes[0].icon, MsgIcon::Exclamation);
        }
        const QString log = activityLog();
        // Only the tail of the log is checked: the message after ' => ' and the CRLF line end.
        if (c.wantLog.isEmpty())
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
        else
            EXPECT_TRUE(log.endsWith(QStringLiteral(" => ") + c.wantLog + QStringLiteral("\r\n"))) << log.toStdString();
        EXPECT_EQ(gOpDate, QStringLiteral("2024/12/12")) << "start-up goes on";
    }
}

// The first run writes WS01 to gStoreParams and to the settings. Once ' WS07 ' is stored, it is
// read untrimmed and is not overwritten.
TEST_F(WorkstationTest, PosIdIsWrittenOnlyWhenEmpty)
{
    fdQorm_InitQorm();
    EXPECT_EQ(gStoreParams.POSID, QStringLiteral("WS01"));
    EXPECT_EQ(GetSetting(kQormApp, QStringLiteral("SYS"), QStringLiteral("POSID")), QStringLiteral("WS01"));

    SaveSetting(kQormApp, QStringLiteral("SYS"), QStringLiteral("POSID"), QStringLiteral(" WS07 "));
    fdQorm_InitQorm();
    EXPECT_EQ(gStoreParams.POSID, QStringLiteral(" WS07 ")) << "read as it is, not trimmed";
    EXPECT_EQ(GetSetting(kQormApp, QStringLiteral("SYS"), QStringLiteral("POSID")), QStringLiteral(" WS07 "));
}

// Values are keyed by application, section and key together. A missing value gives empty text, or
// the default when one is passed.
TEST(UserSettings, ValuesByApplicationSectionAndKey)
{
    test::TempProgramFolder folder;
    SetUserSettingsFolderForTests(folder.path());
    EXPECT_EQ(GetSetting(QStringLiteral("Qorm"), QStringLiteral("CD"), QStringLiteral("CDport")), QString());
    EXPECT_EQ(GetSetting(QStringLiteral("Qorm"), QStringLiteral("CD"), QStringLiteral("CDport"), QStringLiteral("none")), QStringLiteral("none"));
    SaveSetting(QStringLiteral("Qorm"), QStringLiteral("CD"), QStringLiteral("CDport"), QStringLiteral("COM1"));
    SaveSetting(QStringLiteral("Qorm"), QStringLiteral("SYS"), QStringLiteral("CDport"), QStringLiteral("客顯, 1/2"));
    SaveSetting(QStringLiteral("Other"), QStringLiteral("CD"), QStringLiteral("CDport"), QStringLiteral("COM3"));
    EXPECT_EQ(GetSetting(QStringLiteral("Qorm"), QStringLiteral("CD"), QStringLiteral("CDport")), QStringLiteral("COM1"));
    EXPECT_EQ(GetSetting(QStringLiteral("Qorm"), QStringLiteral("SYS"), QStringLiteral("CDport")), QStringLiteral("客顯, 1/2"));
    EXPECT_EQ(GetSetting(QStringLiteral("Other"), QStringLiteral("CD"), QStringLiteral("CDport")), QStringLiteral("COM3"));
    SetUserSettingsFolderForTests(QString());
}

// Each hex pair, in either case, becomes one character ('4a6B' gives 'Jk'), and an odd last digit
// is dropped ('41424' gives 'AB'). A pair with a bad digit keeps only its valid leading part, so
// '4G' gives code 4 and 'G4' gives code 0.
TEST(BatchKey, HexDecode)
{
    struct Case {
        const char* text;
        QString decoded;
    };
    const Case cases[] = {
        {"41", QStringLiteral("A")},   {"4", QString()},   {"", QString()},
        {"414243", QStringLiteral("ABC")}, {"4a6B", QStringLiteral("Jk")}, {"41424", QStringLiteral("AB")},
        {"4G", QString(QChar(4))},     {"G4", QString(QChar(0))},
    };
    for (const Case& c : cases) EXPECT_EQ(HexDecode(QLatin1String(c.text)), c.decoded) << c.text;
    // All 256 pairs decode to one character each, whose code equals the byte.
    QString all;
    for (int code = 0; code < 256; ++code) all += QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0'));
    const QString decoded = HexDecode(all);
    ASSERT_EQ(decoded.size(), 256);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(decoded[code].unicode(), code);
}

// Encrypt XORs each character with the key, repeated as needed. 'A' with 'MOLV' uses only 'M', so
// 0x41 ^ 0x4D = 0x0C; 'AAAAA' with 'MO' alternates 0x0C and 0x0E. Applying it twice with the same
// key gives the text back.
TEST(BatchKey, EncryptRoundTrips)
{
    EXPECT_EQ(Encrypt(QStringLiteral("A"), QStringLiteral("MOLV")), QString(QChar(0x41 ^ 0x4D)));
    EXPECT_EQ(Encrypt(QStringLiteral("AAAAA"), QStringLiteral("MO")),
              QString::fromLatin1("\x0C\x0E\x0C\x0E\x0C"));
    for (const QString& text : {QStringLiteral(""), QStringLiteral("MOLV"), QStringLiteral("batch 0042 key"), QStringLiteral("卡號")})
        for (const QString& key : {QStringLiteral("MOLV"), QStringLiteral("x"), QStringLiteral("a much longer key")}) {
            const QString once = Encrypt(text, key);
            EXPECT_EQ(once.size(), text.size());
            EXPECT_EQ(Encrypt(once, key), text) << text.toStdString() << " / " << key.toStdString();
        }
}

// An empty key gives empty text, one box and an error file entry, both tagged (Encrypt). gErrFile
// is cleared at the end because this test has no fixture.
TEST(BatchKey, EncryptWithAnEmptyKeyIsReported)
{
    test::TempProgramFolder folder;
    test::ScriptedPrompts prompts;
    gErrFile = folder.file(QStringLiteral("brevix.ERR"));
    prompts.answerBox(MsgResult::OK);
    EXPECT_EQ(Encrypt(QStringLiteral("text"), QString()), QString());
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("(Encrypt)")));
    EXPECT_TRUE(FromCodePage(folder.readFile(QStringLiteral("brevix.ERR"))).contains(QStringLiteral("(Encrypt)")));
    gErrFile.clear();
}

}  // namespace
}  // namespace brevix
