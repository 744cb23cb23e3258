// The error log, the activity log and the report boundary, checked byte for byte in the files.
#include "platform/errorLog.h"
#include "platform/codePage.h"
#include "platform/programInfo.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/scriptedPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace brevix {
namespace {

using test::ScriptedPrompts;
using test::TempProgramFolder;

// Builds expected file bytes from a literal, so they compare byte for byte with what the logs hold
// and with toUtf8() output.
QByteArray U8(const char* s) { return QByteArray(s); }

// Each test starts with the UTF-8 code page and a clock fixed at 2024-03-05 07:08:09. Both log
// globals point into the test's temporary folder, so no test touches another's files.
class ErrorLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCodePageForTests(QStringLiteral("UTF-8"));
        // This moment gives the stamp "24/03/05, 07:08:09" in the error log and "2024-03-05
        // 07:08:09" in the activity log.
        clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        // gErrFile and gLogFile are globals read by the logging calls, so they are rebound for
        // every test.
        gErrFile = folder.file(QStringLiteral("brevix.ERR"));
        gLogFile = folder.file(QStringLiteral("brevix.LOG"));
    }

    test::SavedGlobals saved;
    TempProgramFolder folder;
    ScriptedPrompts prompts;
    test::ScriptedClock clock;
};

TEST_F(ErrorLog, MessageLines)
{
    // One message per error number and description, with the exact text expected.
    struct Case {
        long number;
        const char* description;
        const char* expected;
    };
    // The code is padded to keep a sign column. A number of zero or more gets one leading space ("
    // 13", " 0"), while a negative one starts at its minus ("-2147217900"). An empty description
    // still leaves the five-blank indented line.
    const Case cases[] = {
        {13, "型態不符合", "處理程序: (fgCal_Click)\r\n執行錯誤, 代碼:  13\r\n訊息: \r\n     型態不符合\r\n\r\n"},
        {0, "x", "處理程序: (fgCal_Click)\r\n執行錯誤, 代碼:  0\r\n訊息: \r\n     x\r\n\r\n"},
        {-2147217900, "Syntax error", "處理程序: (fgCal_Click)\r\n執行錯誤, 代碼: -2147217900\r\n訊息: \r\n     Syntax error\r\n\r\n"},
        {5, "", "處理程序: (fgCal_Click)\r\n執行錯誤, 代碼:  5\r\n訊息: \r\n     \r\n\r\n"},
    };
    for (const Case& c : cases) {
        const RunError error(c.number, QString::fromUtf8(c.description));
        EXPECT_EQ(FormatRunErrorMessage(QStringLiteral("fgCal_Click"), error).toUtf8(), U8(c.expected)) << c.number;
    }
}

// The first record makes the file. Its stamp line ends in a blank before CRLF. LogRunError itself
// neither beeps nor shows a box.
TEST_F(ErrorLog, FirstRecordCreatesTheFileInUtf8)
{
    ASSERT_FALSE(QFile::exists(gErrFile));
    LogRunError(QStringLiteral("fgCal_Click"), RunError(13, QStringLiteral("型態不符合")));
    EXPECT_EQ(folder.readFile(QStringLiteral("brevix.ERR")),
              U8("**記錄時間 - 24/03/05, 07:08:09 \r\n處理程序: (fgCal_Click)\r\n執行錯誤, 代碼:  13\r\n"
                 "訊息: \r\n     型態不符合\r\n\r\n"));
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(prompts.beeps, 0);
}

// With Big5 in force, the whole record, stamp and message alike, is written in that code page's
// bytes.
TEST_F(ErrorLog, RecordInBig5)
{
    SetCodePageForTests(QStringLiteral("Big5"));
    LogRunError(QStringLiteral("fgCal_Click"), RunError(13, QStringLiteral("型態不符合")));
    // The same record, converted to Big5 by an independent converter.
    const QByteArray big5 = QByteArray::fromHex(
        "2a2ab04fbffdaec9b6a1202d2032342f30332f30352c2030373a30383a3039200d0ab342b27ab57ba7c73a2028666743616c5f43"
        "6c69636b290d0ab0f5a6e6bff9bb7e2c20a54ebd583a202031330d0ab054aea73a200d0a2020202020abacba41a4a3b2c5a658"
        "0d0a0d0a");
    EXPECT_EQ(folder.readFile(QStringLiteral("brevix.ERR")), big5);
}

// Each record starts right after the file's last byte, with no line break added. A second record
// with a later clock gets its own stamp.
TEST_F(ErrorLog, RecordsAreAppendedAfterTheLastByte)
{
    // A file edited by hand that ends without a line break: the time stamp follows its last text.
    folder.writeFile(QStringLiteral("brevix.ERR"), "hand edit");
    LogRunError(QStringLiteral("A"), RunError(-1, QString()));
    // The year is written with two digits, so 2031 appears as "31".
    clock.setNow(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)));
    LogRunError(QStringLiteral("B"), RunError(7, QStringLiteral("記憶體不足")));
    EXPECT_EQ(folder.readFile(QStringLiteral("brevix.ERR")),
              U8("hand edit**記錄時間 - 24/03/05, 07:08:09 \r\n處理程序: (A)\r\n執行錯誤, 代碼: -1\r\n訊息: \r\n     \r\n\r\n"
                 "**記錄時間 - 31/12/31, 23:59:58 \r\n處理程序: (B)\r\n執行錯誤, 代碼:  7\r\n訊息: \r\n     記憶體不足\r\n\r\n"));
}

// ReportRunError beeps once and shows one box with the message text. It also appends the same
// message, under a stamp, to the error log.
TEST_F(ErrorLog, ReportBeepsWritesAndShowsTheWarningBox)
{
    // One scripted answer for the one box the report shows.
    prompts.answerBox(MsgResult::OK);
    ReportRunError(QStringLiteral("InitGlobal"), RunError(76, QStringLiteral("Path not found")));
    const QByteArray message = U8("處理程序: (InitGlobal)\r\n執行錯誤, 代碼:  76\r\n訊息: \r\n     Path not found\r\n\r\n");
    EXPECT_EQ(prompts.beeps, 1);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text.toUtf8(), message);
    EXPECT_EQ(prompts.boxes[0].caption, QStringLiteral("Mendora"));
    EXPECT_EQ(prompts.boxes[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(prompts.boxes[0].buttons, MsgButtons::OK);
    EXPECT_EQ(folder.readFile(QStringLiteral("brevix.ERR")), U8("**記錄時間 - 24/03/05, 07:08:09 \r\n") + message);
}

// When the error log cannot be written, the box is still shown and the beep still sounds. The
// missing folder is not created.
TEST_F(ErrorLog, UnwritableErrorLogStillShowsTheBox)
{
    const QString missing = folder.file(QStringLiteral("no such folder"));
    gErrFile = JoinPath(missing, QStringLiteral("brevix.ERR"));
    prompts.answerBox(MsgResult::OK);
    ReportRunError(QStringLiteral("QuotDate"), RunError(13, QStringLiteral("型態不符合")));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text,
              QStringLiteral("處理程序: (QuotDate)\r\n執行錯誤, 代碼:  13\r\n訊息: \r\n     型態不符合\r\n\r\n"));
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_FALSE(QFileInfo::exists(missing));   // no folder is made for the log

    // A folder in place of the file: the same, and LogRunError shows nothing at all.
    gErrFile = folder.path();
    LogRunError(QStringLiteral("QuotDate"), RunError(13, QStringLiteral("x")));
    EXPECT_EQ(prompts.boxes.size(), 1u);
}

// Each activity line is the stamp, " => ", the text and CRLF. Line breaks inside the text are kept
// as they are, and empty text still gives a line. The error log is left untouched.
TEST_F(ErrorLog, WriteLogLines)
{
    WriteLog(QStringLiteral("讀取參數 StoreID"));
    clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(17, 0, 1)));
    WriteLog(QStringLiteral("two\r\nlines"));
    WriteLog(QString());
    EXPECT_EQ(folder.readFile(QStringLiteral("brevix.LOG")),
              U8("2024-03-05 07:08:09 => 讀取參數 StoreID\r\n2024-03-05 17:00:01 => two\r\nlines\r\n"
                 "2024-03-05 17:00:01 => \r\n"));
    EXPECT_FALSE(QFile::exists(gErrFile));

    // The file is emptied first, so only the Big5 line written after the switch is compared.
    SetCodePageForTests(QStringLiteral("Big5"));
    folder.writeFile(QStringLiteral("brevix.LOG"), QByteArray());
    WriteLog(QStringLiteral("測試"));
    EXPECT_EQ(folder.readFile(QStringLiteral("brevix.LOG")), QByteArray("2024-03-05 17:00:01 => \xb4\xfa\xb8\xd5\r\n"));
}

// A failed activity-log write leaves exactly one error record under procedure WriteLog. The record
// does not hold the lost text, and there is no box or beep. The code after "代碼: " is not checked.
TEST_F(ErrorLog, UnwritableActivityLogLeavesOneWriteLogRecord)
{
    gLogFile = JoinPath(folder.file(QStringLiteral("missing")), QStringLiteral("brevix.LOG"));
    WriteLog(QStringLiteral("lost line"));
    const QString record = QString::fromUtf8(folder.readFile(QStringLiteral("brevix.ERR")));
    EXPECT_TRUE(record.startsWith(QStringLiteral("**記錄時間 - 24/03/05, 07:08:09 \r\n處理程序: (WriteLog)\r\n執行錯誤, 代碼: ")))
        << record.toStdString();
    EXPECT_EQ(record.count(QStringLiteral("**記錄時間")), 1);
    EXPECT_TRUE(record.endsWith(QStringLiteral("\r\n\r\n")));
    EXPECT_FALSE(record.contains(QStringLiteral("lost line")));
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(prompts.beeps, 0);
}

// Reported returns false when its callable throws and true when it doesn't. A RunError is shown
// with its own number. A std::exception is shown as code 5 with its what() text. Both reports and
// the Logged call each write an error record, making three stamps in all.
TEST_F(ErrorLog, ReportedBoundary)
{
    prompts.answerBox(MsgResult::OK).answerBox(MsgResult::OK);
    bool after = false;
    EXPECT_FALSE(Reported(QStringLiteral("fmBrevix_ShowCheck"), [&] {
        throw RunError(-2147467259, QStringLiteral("連線失敗"));
        // Never reached, because the throw leaves the lambda at once.
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_FALSE(Reported(QStringLiteral("LoadFG"), [] { throw std::runtime_error("bad"); }));
    // A callable that finishes shows no box, so only two boxes are answered.
    EXPECT_TRUE(Reported(QStringLiteral("unused"), [] {}));
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[0].text,
              QStringLiteral("處理程序: (fmBrevix_ShowCheck)\r\n執行錯誤, 代碼: -2147467259\r\n訊息: \r\n     連線失敗\r\n\r\n"));
    EXPECT_EQ(prompts.boxes[1].text,
              QStringLiteral("處理程序: (LoadFG)\r\n執行錯誤, 代碼:  5\r\n訊息: \r\n     bad\r\n\r\n"));

    // Logged records the error but shows no box.
    EXPECT_FALSE(Logged(QStringLiteral("WriteAPLog"), [] { throw RunError(3, QStringLiteral("x")); }));
    EXPECT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(QString::fromUtf8(folder.readFile(QStringLiteral("brevix.ERR"))).count(QStringLiteral("**記錄時間")), 3);
}

}  // namespace
}  // namespace brevix
