// The store connection at start: the password question, opening, and the dialect of each provider.
#include "startup/storeConnection.h"
#include "db/connectionString.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "support/programFolder.h"
#include "support/programReadings.h"
#include "support/savedGlobals.h"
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
    static void resetGlobals()
    {
        gCNT.reset();
        gConnStr.clear();
        gDBPassword.clear();
        gSqlNow.clear();
        gSqlWild.clear();
        gDBName.clear();
        gSqlDateDelim = QStringLiteral("'");
    }
    int logEntries(const QString& routine) const
    {
        return int(test::ErrorLog().count(QStringLiteral("處理程序: (") + routine + QLatin1Char(')')));
    }

    test::SavedGlobals saved;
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
    EXPECT_TRUE(test::ErrorLog().contains(QStringLiteral("Brevix Missing Driver")));
    EXPECT_FALSE(test::ErrorLog().contains(QStringLiteral("T0p-s3cret")));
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
    EXPECT_FALSE(test::ErrorLog().contains(QStringLiteral("store1")));
}

TEST_F(ConnectionStartTest, APasswordThatWouldEndTheValueIsQuoted)
{
    folder.writeIni({{QStringLiteral("GCNT"), kSqlServer}});
    prompts.answerInput(QStringLiteral("a;b\"c"));
    basADODB_InitINIgCNT();
    EXPECT_EQ(gConnStr, kSqlServer + QStringLiteral(";Password=\"a;b\"\"c\";"));
    EXPECT_EQ(ConnectionString(gConnStr).value(QStringLiteral("Password")), QStringLiteral("a;b\"c"));
    EXPECT_FALSE(test::ErrorLog().contains(QStringLiteral("a;b")));
}

// Strings of a provider that asks, which still bring no question, and strings that name such a
// provider nowhere but in a value or without the Provider key.
TEST_F(ConnectionStartTest, NoQuestionWhenAPasswordIsThereOrTheProviderIsAnother)
{
    const QString strings[] = {
        kSqlServer + QStringLiteral(";password=x"),                // "Password" in any case
        kSqlServer + QStringLiteral(";PWD=x"),                     // the other name the driver reads
        kSqlServer + QStringLiteral(";Password = x"),              // blanks around the "="
        kSqlServer + QStringLiteral(";Password="),                 // empty, but given
        QStringLiteral("SQLOLEDB.1;Data Source=srv"),              // no Provider part: ODBC's
        QStringLiteral("Provider=MSDASQL;DSN=SQLOLEDB_POS"),       // the name in a value only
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
    EXPECT_EQ(gCNT->busyTimeout(), 10000);   // a till's lock is waited for 10 seconds
    EXPECT_EQ(gCNT->commandTimeout(), 0);
    EXPECT_EQ(gSqlNow, QStringLiteral("datetime('now','localtime')"));
    EXPECT_EQ(gDBName, QStringLiteral("store.db"));
    EXPECT_TRUE(test::ErrorLog().isEmpty());
}

// Every row of the provider table, under each name it is registered by, with and without a version
// suffix, in any letter case: the password question at start and the dialect values. The opens
// fail at once (a missing driver or file), so only the question is seen from the start-up.
TEST_F(ConnectionStartTest, EachProviderDecidesTheQuestionAndTheDialect)
{
    const QString sqlServer = QStringLiteral(";Driver={Brevix Missing Driver};Data Source=srv;Initial Catalog=pos");
    const QString odbc = QStringLiteral(";DSN=brevix_no_such_dsn");
    const QString jet = QStringLiteral(";Data Source=POS.MDB");
    const QString sqlite = QStringLiteral(";Data Source=data/store.db");
    const QString sqlServerNow = QStringLiteral("getDate()");
    const QString sqliteNow = QStringLiteral("datetime('now','localtime')");
    const QString now = QStringLiteral("now()");
    const QString pct = QStringLiteral("%");
    const QString apos = QStringLiteral("'");
    const struct {
        QString cs;
        bool asks;
        QString now, wild, delim, dbName;
    } rows[] = {
        // SQL Server: its old provider, the Native Client and the OLE DB Driver.
        {QStringLiteral("Provider=SQLOLEDB") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=SQLOLEDB.1") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=sqloledb;Driver={Brevix Missing Driver};Server=srv;Database=pos"), true, sqlServerNow,
         pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=SQLNCLI") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=SQLNCLI10") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=SQLNCLI11") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=MSOLEDBSQL") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=MSOLEDBSQL19") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        {QStringLiteral("Provider=msoledbsql.19") + sqlServer, true, sqlServerNow, pct, apos, QStringLiteral("srv-pos")},
        // A SQL Server string without a catalog: the label reads it as empty.
        {QStringLiteral("Provider=SQLNCLI11;Driver={Brevix Missing Driver};Server=srv"), true, sqlServerNow, pct, apos,
         QStringLiteral("srv-")},
        // Oracle.
        {QStringLiteral("Provider=MSDAORA;Data Source=orcl"), false, QStringLiteral("SYSDATE"), pct,
         QStringLiteral("TO_DATE"), QString()},
        {QStringLiteral("Provider=MSDAORA.1;Data Source=orcl"), false, QStringLiteral("SYSDATE"), pct,
         QStringLiteral("TO_DATE"), QString()},
        {QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=orcl"), false, QStringLiteral("SYSDATE"), pct,
         QStringLiteral("TO_DATE"), QString()},
        {QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=orcl"), false, QStringLiteral("SYSDATE"), pct,
         QStringLiteral("TO_DATE"), QString()},
        // ODBC, also for a string without a Provider part.
        {QStringLiteral("Provider=MSDASQL") + odbc, false, now, pct, apos, QString()},
        {QStringLiteral("Provider=MSDASQL.1") + odbc, false, now, pct, apos, QString()},
        {odbc.mid(1), false, now, pct, apos, QString()},
        // Jet and its successor ACE.
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0") + jet, false, now, pct, QStringLiteral("#"), QString()},
        {QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0") + jet, false, now, pct, QStringLiteral("#"), QString()},
        {QStringLiteral("Provider=microsoft.ace.oledb.16.0") + jet, false, now, pct, QStringLiteral("#"), QString()},
        // SQLite: any provider name that starts so.
        {QStringLiteral("Provider=SQLite") + sqlite, false, sqliteNow, pct, apos, QStringLiteral("data/store.db")},
        {QStringLiteral("Provider=SQLite3") + sqlite, false, sqliteNow, pct, apos, QStringLiteral("data/store.db")},
        {QStringLiteral("Provider=sqlite.brevix") + sqlite, false, sqliteNow, pct, apos, QStringLiteral("data/store.db")},
        // Outside the table: nothing asked, nothing set.
        {QStringLiteral("Provider=Brevix.Other;Data Source=x"), false, QString(), QString(), apos, QString()},
        {QStringLiteral("Provider=SQLOLEDBX") + sqlServer, false, QString(), QString(), apos, QString()},
        {QStringLiteral("Provider=Microsoft.SQLSERVER.CE.OLEDB.3.5") + jet, false, QString(), QString(), apos, QString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.cs.toStdString());
        resetGlobals();
        prompts.inputs.clear();
        folder.writeIni({{QStringLiteral("GCNT"), r.cs}});
        if (r.asks) prompts.answerInput(QStringLiteral("pw"));
        EXPECT_FALSE(basADODB_InitINIgCNT());
        EXPECT_EQ(prompts.inputs.size(), r.asks ? 1u : 0u);
        EXPECT_EQ(gConnStr, r.asks ? r.cs + QStringLiteral(";Password=pw;") : r.cs);

        resetGlobals();
        gCNT = std::make_unique<Connection>();
        gCNT->setConnectionString(r.cs);
        basADODB_SetDBType();
        EXPECT_EQ(gSqlNow, r.now);
        EXPECT_EQ(gSqlWild, r.wild);
        EXPECT_EQ(gSqlDateDelim, r.delim);
        EXPECT_EQ(gDBName, r.dbName);
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

// The open that failed for a provider outside the table names the provider.
TEST_F(ConnectionStartTest, AnUnknownProviderIsNamedInTheLog)
{
    folder.writeIni({{QStringLiteral("GCNT"), QStringLiteral("Provider=Brevix.Other;Data Source=x")}});
    EXPECT_FALSE(basADODB_InitINIgCNT());
    EXPECT_EQ(logEntries(QStringLiteral("ConnectADO")), 1);
    EXPECT_TRUE(test::ErrorLog().contains(QStringLiteral("\"Brevix.Other\""))) << test::ErrorLog().toStdString();
    EXPECT_TRUE(test::ErrorLog().contains(QStringLiteral("3706"))) << test::ErrorLog().toStdString();
    EXPECT_TRUE(prompts.boxes.empty());
}

// The savepoint statements of each row of the provider table. An ODBC source takes those of the
// server its driver reaches; one whose product is unknown (not open) has none, and so has a
// connection that is not open.
TEST_F(ConnectionStartTest, EachProviderSetsItsSavepoints)
{
    const QString standard[2] = {QStringLiteral("SAVEPOINT"), QStringLiteral("ROLLBACK TO SAVEPOINT")};
    const QString sqlServer[2] = {QStringLiteral("SAVE TRANSACTION"), QStringLiteral("ROLLBACK TRANSACTION")};
    const QString none[2];
    const struct {
        QString cs;
        QString product;
        const QString* savepoints;
    } rows[] = {
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=pos"), {}, sqlServer},
        {QStringLiteral("Provider=MSOLEDBSQL19;Data Source=srv;Initial Catalog=pos"), {}, sqlServer},
        {QStringLiteral("Provider=MSDAORA.1;Data Source=orcl"), {}, standard},
        {QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=orcl"), {}, standard},
        {QStringLiteral("Provider=MSDASQL.1;DSN=pos"), {}, none},
        {QStringLiteral("Provider=MSDASQL.1;DSN=pos"), QStringLiteral("PostgreSQL"), standard},
        {QStringLiteral("Provider=MSDASQL.1;DSN=pos"), QStringLiteral("Microsoft SQL Server"), sqlServer},
        {QStringLiteral("Provider=MSDASQL.1;DSN=pos"), QStringLiteral("Sybase"), sqlServer},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=POS.MDB"), {}, none},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=POS.MDB"), QStringLiteral("SQLite"), none},
        {QStringLiteral("Provider=SQLite3;Data Source=data/store.db"), {}, standard},
        {QStringLiteral("Provider=Brevix.Other;Data Source=x"), QStringLiteral("PostgreSQL"), none},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.cs.toStdString() + " / " + r.product.toStdString());
        const SavepointStatements savepoints = ProviderSavepoints(ConnectionString(r.cs).provider(), r.product);
        EXPECT_EQ(savepoints.set, r.savepoints[0]);
        EXPECT_EQ(savepoints.rollBackTo, r.savepoints[1]);
        resetGlobals();
        gCNT = std::make_unique<Connection>();
        gCNT->setConnectionString(r.cs);
        basADODB_SetDBType();
        EXPECT_FALSE(gCNT->savepoints().any()) << "a connection that is not open";
        EXPECT_FALSE(gCNT->keepsDatesAsText()) << "a connection that is not open";
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

}  // namespace
}  // namespace brevix
