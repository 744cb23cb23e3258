// The store connection at start: the password question, opening, and the dialect of each provider.
#include "startup/storeConnection.h"
#include "db/connectionString.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "support/programFolder.h"
#include "support/scriptedPrompts.h"

#include <QFile>
#include <gtest/gtest.h>

namespace brevix {
namespace {

class ConnectionStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gIniFile = folder.iniPath();
        gErrFile = folder.file(QStringLiteral("brevix.ERR"));
        resetGlobals();
    }
    void TearDown() override
    {
        resetGlobals();
        gIniFile.clear();
        gErrFile.clear();
    }
    static void resetGlobals()
    {
        gCNT.reset();
        gConnStr.clear();
        gDBPassword.clear();
        gSqlNow.clear();
        gSqlWild.clear();
        gDBName.clear();
        gSqlSavepoint.clear();
        gSqlRollbackToSavepoint.clear();
        gSqlDateDelim = QStringLiteral("'");
    }
    QString errorLog() const { return QString::fromUtf8(folder.readFile(QStringLiteral("brevix.ERR"))); }
    int logEntries(const QString& routine) const
    {
        return int(errorLog().count(QStringLiteral("處理程序: (") + routine + QLatin1Char(')')));
    }

    test::TempProgramFolder folder;
    test::ScriptedPrompts prompts;
};

// A SQL Server string whose driver is missing here, so the open fails at once.
const QString kSqlServer =
    QStringLiteral("Provider=SQLOLEDB.1;Driver={Brevix Missing Driver};Data Source=srv;Initial Catalog=pos;User ID=sa");

TEST_F(ConnectionStartTest, SqlServerWithoutPasswordAsksOnceAndAppendsTheTypedText)
{
    folder.writeIni({{QStringLiteral("GCNT"), kSqlServer}});
    prompts.answerInput(QStringLiteral("T0p-s3cret"));

    EXPECT_FALSE(basADODB_InitINIgCNT());

    ASSERT_EQ(prompts.inputs.size(), 1u);
    EXPECT_EQ(prompts.inputs[0].prompt, kSqlServer);
    EXPECT_EQ(prompts.inputs[0].title, QString::fromUtf8("資料庫連線密碼"));
    EXPECT_EQ(prompts.inputs[0].defaultText, QStringLiteral("mpkr"));
    EXPECT_TRUE(prompts.inputs[0].masked);
    EXPECT_EQ(gDBPassword, QStringLiteral("T0p-s3cret"));
    EXPECT_EQ(gConnStr, kSqlServer + QStringLiteral(";Password=T0p-s3cret;"));
    ASSERT_TRUE(gCNT);
    EXPECT_EQ(gCNT->connectionString(), gConnStr);
    EXPECT_FALSE(gCNT->isOpen());

    // The failed open is logged, without the password, and shows nothing.
    EXPECT_EQ(logEntries(QStringLiteral("ConnectADO")), 1);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Brevix Missing Driver")));
    EXPECT_FALSE(errorLog().contains(QStringLiteral("T0p-s3cret")));
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(ConnectionStartTest, PasswordQuestionStartsFromTheSettingAndCancelAppendsNothingTyped)
{
    folder.writeIni({{QStringLiteral("GCNT"), kSqlServer}, {QStringLiteral("DBPasswordDefault"), QStringLiteral("store1")}});
    prompts.answerInput(QString());   // Cancel

    basADODB_InitINIgCNT();

    ASSERT_EQ(prompts.inputs.size(), 1u);
    EXPECT_EQ(prompts.inputs[0].defaultText, QStringLiteral("store1"));
    EXPECT_EQ(gConnStr, kSqlServer + QStringLiteral(";Password=;"));
    EXPECT_FALSE(errorLog().contains(QStringLiteral("store1")));
}

TEST_F(ConnectionStartTest, APasswordThatWouldEndTheValueIsQuoted)
{
    folder.writeIni({{QStringLiteral("GCNT"), kSqlServer}});
    prompts.answerInput(QStringLiteral("a;b\"c"));
    basADODB_InitINIgCNT();
    EXPECT_EQ(gConnStr, kSqlServer + QStringLiteral(";Password=\"a;b\"\"c\";"));
    EXPECT_EQ(ConnectionString(gConnStr).value(QStringLiteral("Password")), QStringLiteral("a;b\"c"));
    EXPECT_FALSE(errorLog().contains(QStringLiteral("a;b")));
}

TEST_F(ConnectionStartTest, NoQuestionForOtherStrings)
{
    const QString strings[] = {
        kSqlServer + QStringLiteral(";password=x"),                // "Password=" in any case
        QStringLiteral("SQLOLEDB.1;Data Source=srv"),              // "SQLOLE" at the first character
        QStringLiteral("Provider=MSDASQL;DSN=brevix_no_such_dsn"),
        QStringLiteral("Provider=MSDAORA;Data Source=orcl;User ID=u"),
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=POS.MDB"),
        QStringLiteral("Provider=SQLite;Data Source=none.db"),
    };
    for (const QString& cs : strings) {
        SCOPED_TRACE(cs.toStdString());
        folder.writeIni({{QStringLiteral("GCNT"), cs}});
        EXPECT_FALSE(basADODB_InitINIgCNT());
        EXPECT_EQ(gConnStr, cs);
    }
    EXPECT_TRUE(prompts.inputs.empty());
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(ConnectionStartTest, EmptySettingFailsQuietlyWithOneLogEntry)
{
    folder.writeIni({});
    EXPECT_FALSE(basADODB_InitINIgCNT());
    EXPECT_EQ(logEntries(QStringLiteral("ConnectADO")), 1);
    EXPECT_EQ(logEntries(QStringLiteral("basADODB_InitINIgCNT")), 0);
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_TRUE(prompts.inputs.empty());
    ASSERT_TRUE(gCNT);   // a fresh, closed connection object
    EXPECT_FALSE(gCNT->isOpen());
    EXPECT_THROW(gCNT->execute(QStringLiteral("SELECT 1")), RunError);
    EXPECT_EQ(gSqlDateDelim, QStringLiteral("'"));
    EXPECT_EQ(gSqlNow, QString());
}

TEST_F(ConnectionStartTest, SQLiteStoreOpensAndSetsItsDialect)
{
    QFile(folder.file(QStringLiteral("store.db"))).open(QIODevice::WriteOnly);
    folder.writeIni({{QStringLiteral("GCNT"), QStringLiteral("Provider=SQLite;Data Source=store.db")}});
    ASSERT_TRUE(basADODB_InitINIgCNT());
    EXPECT_TRUE(gCNT->isOpen());
    EXPECT_EQ(gCNT->connectionTimeout(), 10);
    EXPECT_EQ(gCNT->commandTimeout(), 0);
    EXPECT_EQ(gSqlNow, QStringLiteral("datetime('now','localtime')"));
    EXPECT_EQ(gDBName, QStringLiteral("store.db"));
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_F(ConnectionStartTest, EachProviderSetsItsDialect)
{
    const QString standard[2] = {QStringLiteral("SAVEPOINT"), QStringLiteral("ROLLBACK TO SAVEPOINT")};
    const QString sqlServer[2] = {QStringLiteral("SAVE TRANSACTION"), QStringLiteral("ROLLBACK TRANSACTION")};
    const QString none[2];
    // An ODBC source that is not open has no server to ask: no savepoints.
    const struct {
        QString cs;
        QString now, wild, delim, dbName;
        const QString* savepoints;
    } rows[] = {
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=pos"), QStringLiteral("getDate()"),
         QStringLiteral("%"), QStringLiteral("'"), QStringLiteral("srv-pos"), sqlServer},
        {QStringLiteral("Provider=sqloledb;Server=srv;Database=pos"), QStringLiteral("getDate()"), QStringLiteral("%"),
         QStringLiteral("'"), QStringLiteral("srv-pos"), sqlServer},
        {QStringLiteral("Provider=MSDAORA.1;Data Source=orcl"), QStringLiteral("SYSDATE"), QStringLiteral("%"),
         QStringLiteral("TO_DATE"), QString(), standard},
        {QStringLiteral("Provider=MSDASQL.1;DSN=pos"), QStringLiteral("now()"), QStringLiteral("%"), QStringLiteral("'"), QString(), none},
        {QStringLiteral("DSN=pos"), QStringLiteral("now()"), QStringLiteral("%"), QStringLiteral("'"), QString(), none},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=POS.MDB"), QStringLiteral("now()"),
         QStringLiteral("%"), QStringLiteral("#"), QString(), none},
        {QStringLiteral("Provider=SQLite;Data Source=data/store.db"), QStringLiteral("datetime('now','localtime')"),
         QStringLiteral("%"), QStringLiteral("'"), QStringLiteral("data/store.db"), standard},
        {QStringLiteral("Provider=Brevix.Other;Data Source=x"), QString(), QString(), QStringLiteral("'"), QString(), none},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.cs.toStdString());
        resetGlobals();
        gCNT = std::make_unique<Connection>();
        gCNT->setConnectionString(r.cs);
        basADODB_SetDBType();
        EXPECT_EQ(gSqlNow, r.now);
        EXPECT_EQ(gSqlWild, r.wild);
        EXPECT_EQ(gSqlDateDelim, r.delim);
        EXPECT_EQ(gDBName, r.dbName);
        EXPECT_EQ(gSqlSavepoint, r.savepoints[0]);
        EXPECT_EQ(gSqlRollbackToSavepoint, r.savepoints[1]);
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(ConnectionStartTest, SqlServerWithoutCatalogReportsAndKeepsTheRest)
{
    gDBName = QStringLiteral("before");
    gCNT = std::make_unique<Connection>();
    gCNT->setConnectionString(QStringLiteral("Provider=SQLOLEDB;Data Source=srv"));
    prompts.answerBox(MsgResult::OK);
    basADODB_SetDBType();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("basADODB_SetDBType")));
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(logEntries(QStringLiteral("basADODB_SetDBType")), 1);
    EXPECT_EQ(gSqlNow, QStringLiteral("getDate()"));
    EXPECT_EQ(gDBName, QStringLiteral("before"));
}

}  // namespace
}  // namespace brevix
