// Connection strings: parsing, the driver each provider leads to, and the errors when one is missing.
#include "db/connectionString.h"
#include "db/dataAccess.h"
#include "support/programFolder.h"

#include <QSqlDatabase>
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
    for (const QString value : {QStringLiteral("\"\"\""), QStringLiteral("'a'b"), QStringLiteral("\"x")}) {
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
    const bool oci = QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI"));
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
        {QStringLiteral("Provider=MSDASQL;FILEDSN=/etc/pos.dsn;UID=u"), QStringLiteral("MSDASQL"), QStringLiteral("QODBC"),
         QStringLiteral("/etc/pos.dsn;UID=u"), QString()},
        // SQL Server: FreeTDS unless the string names a driver.
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv\\inst;Initial Catalog=pos;User ID=sa;Password=p;"),
         QStringLiteral("SQLOLEDB.1"), QStringLiteral("QODBC"),
         QStringLiteral("Driver=FreeTDS;Server=srv\\inst;Database=pos;UID=sa;PWD=p"), QStringLiteral("FreeTDS")},
        {QStringLiteral("Provider=SQLOLEDB;Data Source=srv,1433;Initial Catalog=pos;Integrated Security=SSPI"),
         QStringLiteral("SQLOLEDB"), QStringLiteral("QODBC"),
         QStringLiteral("Driver=FreeTDS;Server=srv;Port=1433;Database=pos;Trusted_Connection=Yes"), QStringLiteral("FreeTDS")},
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

TEST(ConnectionString, JetFilesOpenAsSQLiteOrGoToMdbTools)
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
    EXPECT_EQ(jet.odbcDriver, QStringLiteral("MDBTools"));
    EXPECT_EQ(jet.databaseName, QStringLiteral("Driver=MDBTools;DBQ=") + folder.file(QStringLiteral("POS.MDB")));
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
    // A DSN nobody defined: the driver manager's own number and text, the password kept out.
    expectOpenFails(QStringLiteral("Provider=MSDASQL;DSN=brevix_no_such_dsn;PWD=S3cretPw"), kErrUnspecified, {});

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")))
        expectOpenFails(QStringLiteral("Provider=MSDAORA;Data Source=orcl;User ID=u;Password=S3cretPw"),
                        kErrProviderNotFound, {QStringLiteral("MSDAORA"), QStringLiteral("QOCI")});
    // A Jet file that is no Access file: without MDB Tools the missing driver is named, with it
    // the driver's refusal names the provider and the driver (MDB Tools says nothing of its own).
    folder.writeFile(QStringLiteral("POS.MDB"), QByteArray("Standard Jet DB? no: a text file\r\n"));
    expectOpenFails(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=POS.MDB"),
                    OdbcDriverInstalled(QStringLiteral("MDBTools")) ? kErrUnspecified : kErrProviderNotFound,
                    {QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("MDBTools")});
    if (!OdbcDriverInstalled(QStringLiteral("FreeTDS")))
        expectOpenFails(QStringLiteral("Provider=SQLOLEDB;Data Source=srv;Password=S3cretPw"), kErrProviderNotFound,
                        {QStringLiteral("SQLOLEDB"), QStringLiteral("FreeTDS")});
}

}  // namespace
}  // namespace brevix
