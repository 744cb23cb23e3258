// The private-profile reader: lookup by section and key regardless of case, values taken as
// written, the empty default and the 127-byte limit.
#include "platform/codePage.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"

#include <QFile>
#include <gtest/gtest.h>

namespace brevix {
namespace {

using test::TempProgramFolder;

class Profile : public ::testing::Test {
protected:
    void SetUp() override { SetCodePageForTests(QStringLiteral("UTF-8")); }
    QString read(const char* section, const char* key)
    {
        return ReadIni(folder.iniPath(), QString::fromUtf8(section), QString::fromUtf8(key));
    }
    test::SavedGlobals saved;
    TempProgramFolder folder;
};

TEST_F(Profile, LooksUpSectionAndKeyAsTheWindowsReaderDoes)
{
    folder.writeFile(QStringLiteral("brevix.ini"),
                     "CustName=before any section\r\n"
                     "[Other]\r\n"
                     "CustName=other section\r\n"
                     "  [ param ]  \r\n"
                     "custname   =   本店 名稱  \r\n"
                     "GCNT=Provider=SQLite;Data Source=store.db;Password=a,b ; c\r\n"
                     "Path=C:\\POS\\DAT\\n\\t\r\n"
                     "Quoted=\"  with blanks  \"\r\n"
                     "HalfQuoted=\"abc\r\n"
                     "Empty=\r\n"
                     "NoEquals\r\n"
                     "CustName=second of the same key\r\n"
                     "\tDateSep = - \n"
                     "[PARAM]\r\n"
                     "Later=second section of the same name\r\n");
    EXPECT_EQ(read("PARAM", "CustName"), QStringLiteral("本店 名稱"));
    EXPECT_EQ(read("Param", "CUSTNAME"), QStringLiteral("本店 名稱"));
    EXPECT_EQ(read("other", "custname"), QStringLiteral("other section"));
    // Commas, semicolons and backslashes are part of the value.
    EXPECT_EQ(read("PARAM", "GCNT"), QStringLiteral("Provider=SQLite;Data Source=store.db;Password=a,b ; c"));
    EXPECT_EQ(read("PARAM", "Path"), QStringLiteral("C:\\POS\\DAT\\n\\t"));
    EXPECT_EQ(read("PARAM", "Quoted"), QStringLiteral("  with blanks  "));
    EXPECT_EQ(read("PARAM", "HalfQuoted"), QStringLiteral("\"abc"));
    EXPECT_EQ(read("PARAM", "DateSep"), QStringLiteral("-"));
    EXPECT_EQ(read("PARAM", "Empty"), QString());
    EXPECT_EQ(read("PARAM", "NoEquals"), QString());
    EXPECT_EQ(read("PARAM", "Missing"), QString());
    EXPECT_EQ(read("PARAM", "Later"), QString());
    EXPECT_EQ(read("NoSection", "CustName"), QString());
    EXPECT_EQ(ReadIni(folder.file(QStringLiteral("missing.ini")), QStringLiteral("PARAM"), QStringLiteral("CustName")),
              QString());
    EXPECT_EQ(ReadIni(folder.path(), QStringLiteral("PARAM"), QStringLiteral("CustName")), QString());

    // The default stands for a missing key, not for an empty value.
    EXPECT_EQ(GetPrivateProfileText(QStringLiteral("PARAM"), QStringLiteral("Missing"), QStringLiteral("dflt"), 128,
                                    folder.iniPath()),
              QStringLiteral("dflt"));
    EXPECT_EQ(GetPrivateProfileText(QStringLiteral("PARAM"), QStringLiteral("Empty"), QStringLiteral("dflt"), 128,
                                    folder.iniPath()),
              QString());
}

TEST_F(Profile, Big5ValueCutAt127BytesWithoutABrokenCharacter)
{
    SetCodePageForTests(QStringLiteral("Big5"));
    // "a" then 70 times 中 (A4 A4): 141 bytes. 127 bytes end in the middle of the 64th 中.
    QByteArray value = "a";
    for (int i = 0; i < 70; ++i) value += "\xa4\xa4";
    folder.writeFile(QStringLiteral("brevix.ini"), "[PARAM]\r\nCustName=" + value + "\r\nShort=\xb4\xfa\xb8\xd5\r\n");
    const QString got = read("PARAM", "CustName");
    EXPECT_EQ(got, QLatin1Char('a') + QString(63, QChar(0x4E2D)));
    EXPECT_EQ(ToCodePage(got).size(), 127);
    EXPECT_EQ(read("PARAM", "Short"), QStringLiteral("測試"));

    // One byte less before the Chinese text: 127 bytes end on a whole character.
    folder.writeFile(QStringLiteral("brevix.ini"), "[PARAM]\r\nCustName=ab" + value.mid(1) + "\r\n");
    EXPECT_EQ(ToCodePage(read("PARAM", "CustName")).size(), 126);
}

TEST_F(Profile, Utf8ValueCutAt127Bytes)
{
    folder.writeFile(QStringLiteral("brevix.ini"),
                     "[PARAM]\r\nLong=" + QByteArray(130, 'x') + "\r\nHan=" + QString(50, QChar(0x4E2D)).toUtf8() + "\r\n");
    EXPECT_EQ(read("PARAM", "Long"), QString(127, QLatin1Char('x')));
    EXPECT_EQ(read("PARAM", "Han"), QString(42, QChar(0x4E2D)));
}

// A value cut at the limit is logged with its key and lengths, never with the value itself (a
// connection string holds a password); a value within the limit logs nothing.
TEST_F(Profile, ACutValueIsLoggedWithoutTheValue)
{
    gErrFile = folder.file(QStringLiteral("brevix.ERR"));
    const QByteArray connection = "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=pos-server.example;Port=5432;"
                                  "Database=store_main;Pwd=SecretWord1;Uid=manager;App=back-office";
    ASSERT_EQ(connection.size(), 144);
    folder.writeFile(QStringLiteral("brevix.ini"), "[PARAM]\r\nGCNT=" + connection + "\r\nShort=fits\r\n");
    EXPECT_EQ(read("PARAM", "Short"), QStringLiteral("fits"));
    EXPECT_FALSE(QFile::exists(gErrFile));

    EXPECT_EQ(read("PARAM", "GCNT"), QString::fromLatin1(connection.left(127)));
    QFile log(gErrFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("[PARAM] GCNT"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("144 bytes"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("first 127"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("SecretWord1")));
    EXPECT_FALSE(logged.contains(QStringLiteral("pos-server")));
}

}  // namespace
}  // namespace brevix
