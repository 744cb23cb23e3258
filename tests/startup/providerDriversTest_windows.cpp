// The providers' ODBC drivers on Windows: the newest SQL Server driver installed, down to the plain
// "SQL Server" that every Windows has; the Access driver for Jet and ACE files (the message
// catalogue too); Oracle's driver where Oracle's client installed it; and what a string that
// names no driver leads to on this machine.
#include "db/odbcDrivers.h"
#include "db/providerDrivers.h"
#include "db/providerMapping.h"
#include "support/programFolder.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

const QString kAce = QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)");
const QString kJet = QStringLiteral("Microsoft Access Driver (*.mdb)");

TEST(ProviderDrivers, TheNewestSqlServerDriverDownToThePlainOne)
{
    const struct {
        QStringList installed;
        QString chosen;
    } cases[] = {
        {{}, QStringLiteral("SQL Server")},
        {{QStringLiteral("SQL Server"), kAce}, QStringLiteral("SQL Server")},
        {{QStringLiteral("SQL Server"), QStringLiteral("SQL Server Native Client 10.0"),
          QStringLiteral("SQL Server Native Client 11.0")},
         QStringLiteral("SQL Server Native Client 11.0")},
        {{QStringLiteral("SQL Server Native Client 11.0"), QStringLiteral("ODBC Driver 11 for SQL Server")},
         QStringLiteral("ODBC Driver 11 for SQL Server")},
        {{QStringLiteral("ODBC Driver 17 for SQL Server"), QStringLiteral("ODBC Driver 18 for SQL Server"),
          QStringLiteral("ODBC Driver 13 for SQL Server"), QStringLiteral("SQL Server")},
         QStringLiteral("ODBC Driver 18 for SQL Server")},
        {{QStringLiteral("odbc driver 17 for sql server"), QStringLiteral("ODBC Driver x for SQL Server")},
         QStringLiteral("odbc driver 17 for sql server")},
    };
    for (const auto& c : cases) EXPECT_EQ(SqlServerOdbcDriver(c.installed), c.chosen) << c.installed.join(u',').toStdString();
}

TEST(ProviderDrivers, AccessFilesGoToTheAccessDriverAndOracleToOraclesOwn)
{
    EXPECT_EQ(AccessOdbcDriver({}), kAce) << "the driver to install when none is there";
    EXPECT_EQ(AccessOdbcDriver({kAce, kJet}), kAce);
    EXPECT_EQ(AccessOdbcDriver({kJet}), kJet);
    EXPECT_EQ(OracleOdbcDriver({}), QString());
    EXPECT_EQ(OracleOdbcDriver({QStringLiteral("SQL Server"), QStringLiteral("Oracle in OraClient19Home1")}),
              QStringLiteral("Oracle in OraClient19Home1"));
}

// On this machine, through the driver manager's own list: a Jet file goes to the Access driver
// (never to MDB Tools, which Windows lacks), a SQL Server string to the best driver there is.
TEST(ProviderDrivers, StringsThatNameNoDriverTakeThisMachinesDrivers)
{
    test::TempProgramFolder folder;
    folder.writeFile(QStringLiteral("POS.MDB"), QByteArray("\0\1\0\0Standard Jet DB\0", 20));
    const DriverTarget jet = MapConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=POS.MDB"));
    EXPECT_EQ(jet.qtDriver, QStringLiteral("QODBC"));
    EXPECT_EQ(jet.odbcDriver, AccessOdbcDriver(InstalledOdbcDrivers()));
    EXPECT_TRUE(jet.databaseName.contains(QStringLiteral("Microsoft Access Driver"))) << jet.databaseName.toStdString();
    EXPECT_TRUE(jet.databaseName.endsWith(folder.file(QStringLiteral("POS.MDB")))) << jet.databaseName.toStdString();

    const DriverTarget server = MapConnectionString(QStringLiteral("Provider=SQLNCLI11;Data Source=srv;Initial Catalog=pos"));
    EXPECT_EQ(server.odbcDriver, SqlServerOdbcDriver(InstalledOdbcDrivers()));
    EXPECT_TRUE(server.databaseName.startsWith(QStringLiteral("Driver=") + server.odbcDriver + QLatin1Char(';'))
                || server.databaseName.startsWith(QStringLiteral("Driver={") + server.odbcDriver + QStringLiteral("};")))
        << server.databaseName.toStdString();
}

}  // namespace
}  // namespace brevix
