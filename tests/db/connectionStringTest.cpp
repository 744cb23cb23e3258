// Connection strings: parsing, the driver each provider leads to, and the errors when one is missing.
#include "db/connectionString.h"
#include "db/dataAccess.h"
#include "db/odbcDrivers.h"
#include "db/providerDrivers.h"
#include "db/providerMapping.h"
#include "db/providers.h"
#include "platform/errorLog.h"
#include "support/programFolder.h"

#include <QFile>
#include <QSqlDatabase>
#include <algorithm>
#include <gtest/gtest.h>

namespace brevix {
namespace {

TEST(ConnectionString, ParsesQuotedAndBracedValuesWithKeysInAnyCase)
{
    const ConnectionString cs(QStringLiteral(
        " Provider = SQLOLEDB.1 ; data source=srv\\pos;Password=\"a;b\"\"c\";User ID='o''k';"
        "Extended Properties={x=1;y={}}2};;junk;Empty=;Initial Catalog=first;INITIAL CATALOG=last"));
    EXPECT_EQ(cs.value(QStringLiteral("provider")), QStringLiteral("SQLOLEDB.1"));
    EXPECT_EQ(cs.value(QStringLiteral("Data Source")), QStringLiteral("srv\\pos"));
    EXPECT_EQ(cs.value(QStringLiteral("PASSWORD")), QStringLiteral("a;b\"c"));
    EXPECT_EQ(cs.value(QStringLiteral("user id")), QStringLiteral("o'k"));
    EXPECT_EQ(cs.value(QStringLiteral("Extended Properties")), QStringLiteral("x=1;y={}2"));
    EXPECT_TRUE(cs.has(QStringLiteral("Empty")));
    EXPECT_FALSE(cs.has(QStringLiteral("junk")));
    EXPECT_EQ(cs.value(QStringLiteral("Initial Catalog")), QStringLiteral("last"));   // the last one counts
    EXPECT_EQ(ConnectionString(QStringLiteral("Pwd={a;b}")).toOdbc(), QStringLiteral("Pwd={a;b}"));
    EXPECT_EQ(ConnectionString(QStringLiteral("Pwd=\"x}y\"")).toOdbc(), QStringLiteral("Pwd={x}}y}"));
    // Values that open with a quote go out braced, so they read back unchanged.
    for (const QString& value : {QStringLiteral("\"\"\""), QStringLiteral("'a'b"), QStringLiteral("\"x")}) {
        ConnectionString out;
        out.set(QStringLiteral("Pwd"), value);
        EXPECT_EQ(ConnectionString(out.toOdbc()).value(QStringLiteral("Pwd")), value) << out.toOdbc().toStdString();
    }
}

TEST(ConnectionString, MaskPasswordsHidesEveryPasswordValue)
{
    const struct {
        QString text;
        QString masked;
    } cases[] = {
        {QStringLiteral("Provider=SQLOLEDB;Password=S3cret;Data Source=x"),
         QStringLiteral("Provider=SQLOLEDB;Password=***;Data Source=x")},
        {QStringLiteral("DSN=pos;pwd = S3cret"), QStringLiteral("DSN=pos;pwd = ***")},
        {QStringLiteral("PASSWORD=\"a;S3cret\";UID=u"), QStringLiteral("PASSWORD=***;UID=u")},
        {QStringLiteral("Pwd={a;S3cret};UID=u"), QStringLiteral("Pwd=***;UID=u")},
        {QStringLiteral("no secret here"), QStringLiteral("no secret here")},
        // Never closed: the value runs to the end, as the parser reads it.
        {QStringLiteral("UID=u;Password=\"\"\"S3cret"), QStringLiteral("UID=u;Password=***")},
        {QStringLiteral("Pwd={a;S3cret"), QStringLiteral("Pwd=***")},
        {QStringLiteral("Pwd='a;S3cret"), QStringLiteral("Pwd=***")},
        // A no-break space before the quote is skipped by the parser as well.
        {QStringLiteral("Pwd=\u00A0\"a;S3cret\""), QStringLiteral("Pwd=\u00A0***")},
        // Text after the closing mark belongs to the same part: the parser drops it, but left
        // behind "***" it would read as the rest of a bare value.
        {QStringLiteral("Pwd='S3cret'S3cret;UID=u"), QStringLiteral("Pwd=***;UID=u")},
        {QStringLiteral("Password={S3cret} S3cret"), QStringLiteral("Password=***")},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskPasswords(c.text), c.masked);
}

// Found by fuzzing: a quoted password followed by text that repeats it, among bytes that are not
// UTF-8. Masked, the string must still parse without the password.
TEST(ConnectionString, MaskedTextAfterAQuotedPasswordKeepsNoPassword)
{
    const QByteArray input = QByteArray::fromBase64(
        "UGQ9cm92aWRlcu////9PTEVEQjtEYXRhIFNvdXJjZT1zcmY7SW8wLjE7UHdkPSdyIElEPdBzJ3IgSUQ90HM7");
    const QString text = QString::fromUtf8(input);
    const QString secret = ConnectionString(text).value(QStringLiteral("Pwd"));
    ASSERT_EQ(secret, QStringLiteral("r ID=\uFFFDs"));
    const ConnectionString masked(MaskPasswords(text));
    EXPECT_FALSE(masked.value(QStringLiteral("Pwd")).contains(secret)) << MaskPasswords(text).toStdString();
    EXPECT_EQ(masked.value(QStringLiteral("Data Source")), QStringLiteral("srf"));
}

TEST(ConnectionString, EachProviderMapsToItsDriver)
{
    test::TempProgramFolder folder;
    // As Windows writes a file DSN: CR LF lines in the system's code page, other sections beside.
    folder.writeFile(QStringLiteral("pos.dsn"), "[ODBC]\r\nDRIVER=PostgreSQL Unicode\r\nServername = db.lan\r\n"
                                                "UID=pos\r\n;UID=commented\r\nDatabase=pos\r\n\r\n[Other]\r\nUID=other\r\n");
    folder.writeFile(QStringLiteral("named.dsn"), "[odbc]\nDSN=pos\n");
    const bool oci = QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"));
    // The driver this system takes for SQL Server (which one: the providerDrivers tests).
    const QString sqlServer = SqlServerOdbcDriver(InstalledOdbcDrivers());
    const struct {
        QString cs;
        QString provider;
        QString qtDriver;
        QString databaseName;
        QString odbcDriver;
    } cases[] = {
        // ODBC: ADO's names become ODBC's; a data source name goes first, bare, as QODBC wants it.
        {QStringLiteral("Provider=MSDASQL;DSN=pos;UID=u"), QStringLiteral("MSDASQL"), QStringLiteral("QODBC"),
         QStringLiteral("pos;UID=u"), QString()},
        {QStringLiteral("Provider=MSDASQL.1;Data Source=pos;User ID=u;Password=p;Initial Catalog=db"),
         QStringLiteral("MSDASQL.1"), QStringLiteral("QODBC"), QStringLiteral("pos;UID=u;PWD=p;Database=db"), QString()},
        {QStringLiteral("DSN=pos"), QStringLiteral("MSDASQL"), QStringLiteral("QODBC"), QStringLiteral("pos"), QString()},
        {QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Pwd=;"),
         QStringLiteral("MSDASQL"), QStringLiteral("QODBC"),
         QStringLiteral("Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;Pwd="), QStringLiteral("PostgreSQL Unicode")},
        // A file DSN is read in, its keys first, the string's winning over the file's; a relative
        // one lies in the program folder.
        {QStringLiteral("Provider=MSDASQL;FILEDSN=") + folder.file(QStringLiteral("pos.dsn")) + QStringLiteral(";UID=u"),
         QStringLiteral("MSDASQL"), QStringLiteral("QODBC"),
         QStringLiteral("DRIVER=PostgreSQL Unicode;Servername=db.lan;UID=u;Database=pos"), QStringLiteral("PostgreSQL Unicode")},
        {QStringLiteral("Provider=MSDASQL;FILEDSN=pos.dsn"), QStringLiteral("MSDASQL"), QStringLiteral("QODBC"),
         QStringLiteral("DRIVER=PostgreSQL Unicode;Servername=db.lan;UID=pos;Database=pos"), QStringLiteral("PostgreSQL Unicode")},
        // One that only names a data source.
        {QStringLiteral("FILEDSN=named.dsn;PWD=p"), QStringLiteral("MSDASQL"), QStringLiteral("QODBC"),
         QStringLiteral("pos;PWD=p"), QString()},
        // SQL Server: this system's SQL Server driver unless the string names one.
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv\\inst;Initial Catalog=pos;User ID=sa;Password=p;"),
         QStringLiteral("SQLOLEDB.1"), QStringLiteral("QODBC"),
         QStringLiteral("Driver=") + sqlServer + QStringLiteral(";Server=srv\\inst;Database=pos;UID=sa;PWD=p"), sqlServer},
        {QStringLiteral("Provider=SQLOLEDB;Data Source=srv,1433;Initial Catalog=pos;Integrated Security=SSPI"),
         QStringLiteral("SQLOLEDB"), QStringLiteral("QODBC"),
         QStringLiteral("Driver=") + sqlServer + QStringLiteral(";Server=srv;Port=1433;Database=pos;Trusted_Connection=Yes"),
         sqlServer},
        {QStringLiteral("Provider=SQLOLEDB;Driver={ODBC Driver 18 for SQL Server};Server=srv;Password=\"a;b\""),
         QStringLiteral("SQLOLEDB"), QStringLiteral("QODBC"),
         QStringLiteral("Driver=ODBC Driver 18 for SQL Server;Server=srv;PWD={a;b}"), QStringLiteral("ODBC Driver 18 for SQL Server")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cs.toStdString());
        const DriverTarget t = MapConnectionString(c.cs);
        EXPECT_EQ(t.provider, c.provider);
        EXPECT_EQ(t.qtDriver, c.qtDriver);
        EXPECT_EQ(t.databaseName, c.databaseName);
        EXPECT_EQ(t.odbcDriver, c.odbcDriver);
    }

    const DriverTarget oracle = MapConnectionString(
        QStringLiteral("Provider=MSDAORA.1;Driver={Oracle 19};Data Source=orcl;User ID=pos;Password=p"));
    if (oci) {
        EXPECT_EQ(oracle.qtDriver, QStringLiteral("QOCI"));
        EXPECT_EQ(oracle.databaseName, QStringLiteral("orcl"));
        EXPECT_EQ(oracle.userName, QStringLiteral("pos"));
    } else {
        EXPECT_EQ(oracle.qtDriver, QStringLiteral("QODBC"));
        EXPECT_EQ(oracle.databaseName, QStringLiteral("Driver=Oracle 19;DBQ=orcl;UID=pos;PWD=p"));
    }
}

// Every name of every row of the provider table, with and without a version suffix and in any
// letter case, leads to its database and so to its driver; names the table does not hold lead
// nowhere, even when they start like one of its names.
TEST(ConnectionString, EveryProviderNameLeadsToItsDriver)
{
    test::TempProgramFolder folder;
    folder.writeFile(QStringLiteral("POS.MDB"), QByteArray("\0\1\0\0Standard Jet DB\0", 20));
    folder.writeFile(QStringLiteral("store.db"), QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0'));
    const bool oci = QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"));
    // The drivers this system takes for SQL Server and Access files.
    const QString sqlServer = SqlServerOdbcDriver(InstalledOdbcDrivers());
    const QString access = AccessOdbcDriver(InstalledOdbcDrivers());

    // What each database is opened with, for the rest of a string after "Provider=...;".
    const struct Target {
        StoreDatabase database;
        QString rest;
        QString qtDriver;
        QString databaseName;
        QString odbcDriver;
    } targets[] = {
        {StoreDatabase::SqlServer, QStringLiteral("Data Source=srv;Initial Catalog=pos;User ID=sa;Password=p"),
         QStringLiteral("QODBC"), QStringLiteral("Driver=") + sqlServer + QStringLiteral(";Server=srv;Database=pos;UID=sa;PWD=p"),
         sqlServer},
        {StoreDatabase::Oracle, QStringLiteral("Driver={Oracle 19};Data Source=orcl;User ID=pos;Password=p"),
         oci ? QStringLiteral("QOCI") : QStringLiteral("QODBC"),
         oci ? QStringLiteral("orcl") : QStringLiteral("Driver=Oracle 19;DBQ=orcl;UID=pos;PWD=p"),
         oci ? QString() : QStringLiteral("Oracle 19")},
        {StoreDatabase::Odbc, QStringLiteral("DSN=pos;UID=u"), QStringLiteral("QODBC"), QStringLiteral("pos;UID=u"), QString()},
        {StoreDatabase::Jet, QStringLiteral("Data Source=POS.MDB"), QStringLiteral("QODBC"),
         QStringLiteral("Driver=") + access + QStringLiteral(";DBQ=") + folder.file(QStringLiteral("POS.MDB")), access},
        {StoreDatabase::SQLite, QStringLiteral("Data Source=store.db"), QStringLiteral("QSQLITE"),
         folder.file(QStringLiteral("store.db")), QString()},
    };
    const struct {
        QString provider;
        StoreDatabase database;
    } names[] = {
        {QStringLiteral("SQLOLEDB"), StoreDatabase::SqlServer},
        {QStringLiteral("SQLOLEDB.1"), StoreDatabase::SqlServer},
        {QStringLiteral("sqloledb"), StoreDatabase::SqlServer},
        {QStringLiteral("SQLNCLI"), StoreDatabase::SqlServer},
        {QStringLiteral("SQLNCLI10"), StoreDatabase::SqlServer},
        {QStringLiteral("SQLNCLI11"), StoreDatabase::SqlServer},
        {QStringLiteral("MSOLEDBSQL"), StoreDatabase::SqlServer},
        {QStringLiteral("MSOLEDBSQL19"), StoreDatabase::SqlServer},
        {QStringLiteral("MSOLEDBSQL.19"), StoreDatabase::SqlServer},
        {QStringLiteral("MSDAORA"), StoreDatabase::Oracle},
        {QStringLiteral("MSDAORA.1"), StoreDatabase::Oracle},
        {QStringLiteral("OraOLEDB.Oracle"), StoreDatabase::Oracle},
        {QStringLiteral("oraoledb.oracle.1"), StoreDatabase::Oracle},
        {QStringLiteral("MSDASQL"), StoreDatabase::Odbc},
        {QStringLiteral("MSDASQL.1"), StoreDatabase::Odbc},
        {QStringLiteral("Microsoft.Jet.OLEDB.4.0"), StoreDatabase::Jet},
        {QStringLiteral("Microsoft.ACE.OLEDB.12.0"), StoreDatabase::Jet},
        {QStringLiteral("Microsoft.ACE.OLEDB.16.0"), StoreDatabase::Jet},
        {QStringLiteral("MICROSOFT.JET.OLEDB.4.0"), StoreDatabase::Jet},
        {QStringLiteral("SQLite"), StoreDatabase::SQLite},
        {QStringLiteral("SQLite3"), StoreDatabase::SQLite},
        {QStringLiteral("sqlite"), StoreDatabase::SQLite},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.provider.toStdString());
        const ProviderInfo* row = FindProvider(n.provider);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->database, n.database);
        const Target& target = *std::find_if(std::begin(targets), std::end(targets),
                                             [&](const Target& t) { return t.database == n.database; });
        const DriverTarget t = MapConnectionString(QStringLiteral("Provider=") + n.provider + QLatin1Char(';') + target.rest);
        EXPECT_EQ(t.provider, n.provider);
        EXPECT_EQ(t.qtDriver, target.qtDriver);
        EXPECT_EQ(t.databaseName, target.databaseName);
        EXPECT_EQ(t.odbcDriver, target.odbcDriver);
    }
    // No Provider part: ODBC.
    EXPECT_EQ(FindProvider(ConnectionString(QStringLiteral("DSN=pos")).provider())->database, StoreDatabase::Odbc);

    for (const QString& unknown : {QStringLiteral("SQLOLEDBX"), QStringLiteral("Microsoft.SQLSERVER.CE.OLEDB.3.5"),
                                  QStringLiteral("MSOLAP"), QStringLiteral("OraOLEDB"), QStringLiteral("12"), QString()}) {
        SCOPED_TRACE(unknown.toStdString());
        EXPECT_EQ(FindProvider(unknown), nullptr);
        try {
            MapConnectionString(QStringLiteral("Provider=") + unknown + QStringLiteral(";Data Source=store.db"));
            ADD_FAILURE() << "mapped";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), kErrProviderNotFound);
            EXPECT_TRUE(e.description().contains(QLatin1Char('"') + unknown + QLatin1Char('"')))
                << e.description().toStdString();
        }
    }
}

// A named property reads what the string holds under the property's name or a synonym, and
// empty text when it holds none, whether or not the connection is open.
TEST(ConnectionString, PropertiesReadAsTheStringHoldsThemAndEmptyWhenItHoldsNone)
{
    const QString dataSource = QStringLiteral("Data Source");
    const QString catalog = QStringLiteral("Initial Catalog");
    const struct {
        QString cs;
        QString name;
        QString value;
    } cases[] = {
        {QStringLiteral("Provider=SQLite;Data Source=store.db"), dataSource, QStringLiteral("store.db")},
        {QStringLiteral("Provider=SQLOLEDB;Server=srv;Database=pos"), dataSource, QStringLiteral("srv")},
        {QStringLiteral("Provider=SQLOLEDB;Server=srv;Database=pos"), catalog, QStringLiteral("pos")},
        {QStringLiteral("Provider=SQLOLEDB;Address=10.0.0.5,1433"), dataSource, QStringLiteral("10.0.0.5,1433")},
        {QStringLiteral("Provider=SQLOLEDB;Network Address=srv"), dataSource, QStringLiteral("srv")},
        {QStringLiteral("Provider=MSDASQL;DSN=pos"), dataSource, QStringLiteral("pos")},
        {QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Servername=db.lan;Database=pos"), dataSource,
         QStringLiteral("db.lan")},
        {QStringLiteral("Provider=MSDASQL;FILEDSN=/srv/pos.dsn"), dataSource, QStringLiteral("/srv/pos.dsn")},
        {QStringLiteral("Driver={MDBTools};DBQ=/srv/pos.mdb"), dataSource, QStringLiteral("/srv/pos.mdb")},
        // The property's own name first.
        {QStringLiteral("Server=srv;Data Source=ds"), dataSource, QStringLiteral("ds")},
        // Nothing that names it: empty.
        {QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Database=pos"), dataSource, QString()},
        {QStringLiteral("Provider=SQLOLEDB;Data Source=srv"), catalog, QString()},
        {QString(), dataSource, QString()},
        {QString(), catalog, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.cs + QStringLiteral(" / ") + c.name).toStdString());
        EXPECT_EQ(ConnectionString(c.cs).property(c.name), c.value);
        Connection closed;
        closed.setConnectionString(c.cs);
        EXPECT_EQ(closed.property(c.name), c.value);
    }
}

TEST(ConnectionString, JetFilesOpenAsSQLiteOrGoToTheAccessDriver)
{
    test::TempProgramFolder folder;
    folder.writeFile(QStringLiteral("KVMSG.MDB"), QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0'));
    folder.writeFile(QStringLiteral("POS.MDB"), QByteArray("\0\1\0\0Standard Jet DB\0", 20));

    const DriverTarget sqlite = MapConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=KVMSG.MDB"));
    EXPECT_EQ(sqlite.qtDriver, QStringLiteral("QSQLITE"));
    EXPECT_EQ(sqlite.databaseName, folder.file(QStringLiteral("KVMSG.MDB")));   // beside the program

    const DriverTarget jet = MapConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder.file(QStringLiteral("POS.MDB")));
    EXPECT_EQ(jet.qtDriver, QStringLiteral("QODBC"));
    const QString access = AccessOdbcDriver(InstalledOdbcDrivers());
    EXPECT_EQ(jet.odbcDriver, access);
    EXPECT_EQ(jet.databaseName, QStringLiteral("Driver=") + access + QStringLiteral(";DBQ=") + folder.file(QStringLiteral("POS.MDB")));
}

// Opening fails with a RunError whose text names what is missing and never shows the password.
void expectOpenFails(const QString& cs, long number, const QStringList& named)
{
    SCOPED_TRACE(MaskPasswords(cs).toStdString());
    Connection c;
    c.setConnectionString(cs);
    try {
        c.open();
        ADD_FAILURE() << "opened";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number(), number) << e.description().toStdString();
        for (const QString& n : named) EXPECT_TRUE(e.description().contains(n)) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(QStringLiteral("S3cretPw"))) << e.description().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
}

TEST(ConnectionString, MissingDriversAndBadStringsGiveClearErrors)
{
    test::TempProgramFolder folder;
    const QString missing = QStringLiteral("Brevix Missing Driver");
    expectOpenFails(QStringLiteral("Provider=SQLOLEDB;Driver={Brevix Missing Driver};Data Source=srv;Password=S3cretPw"),
                    kErrProviderNotFound, {QStringLiteral("SQLOLEDB"), missing});
    expectOpenFails(QStringLiteral("Provider=MSDASQL;Driver={Brevix Missing Driver};Pwd=S3cretPw"),
                    kErrProviderNotFound, {QStringLiteral("MSDASQL"), missing});
    expectOpenFails(QStringLiteral("Provider=Brevix.Nothing;Password=S3cretPw"), kErrProviderNotFound,
                    {QStringLiteral("Brevix.Nothing")});
    expectOpenFails(QString(), kErrUnspecified, {});
    expectOpenFails(QStringLiteral("Provider=SQLite;Data Source=nowhere.db;Password=S3cretPw"), kErrUnspecified,
                    {QStringLiteral("nowhere.db")});
    expectOpenFails(QStringLiteral("Provider=SQLite"), kErrUnspecified, {QStringLiteral("Data Source")});
    expectOpenFails(QStringLiteral("Provider=MSDASQL;FILEDSN=missing.dsn;PWD=S3cretPw"), kErrUnspecified,
                    {QStringLiteral("file DSN"), folder.file(QStringLiteral("missing.dsn"))});
    // A DSN nobody defined: the driver manager's own number and text, the password kept out.
    expectOpenFails(QStringLiteral("Provider=MSDASQL;DSN=brevix_no_such_dsn;PWD=S3cretPw"), kErrUnspecified, {});

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")))
        expectOpenFails(QStringLiteral("Provider=MSDAORA;Data Source=orcl;User ID=u;Password=S3cretPw"),
                        kErrProviderNotFound, {QStringLiteral("MSDAORA"), QStringLiteral("QOCI")});
    // A Jet file that is no Access file: without this system's Access driver the missing driver is
    // named, with it the driver's refusal names the provider and the driver (MDB Tools says nothing
    // of its own).
    const QString access = AccessOdbcDriver(InstalledOdbcDrivers());
    folder.writeFile(QStringLiteral("POS.MDB"), QByteArray("Standard Jet DB? no: a text file\r\n"));
    expectOpenFails(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=POS.MDB"),
                    OdbcDriverInstalled(access) ? kErrUnspecified : kErrProviderNotFound,
                    {QStringLiteral("Microsoft.Jet.OLEDB.4.0"), access});
}

}  // namespace
}  // namespace brevix
