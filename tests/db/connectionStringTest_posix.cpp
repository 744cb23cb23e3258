// Connection strings on Linux: SQL Server through FreeTDS and Access files through MDB Tools, and
// the password warning by the settings file's mode bits.
#include "db/connectionString.h"
#include "db/dataAccess.h"
#include "db/odbcDrivers.h"
#include "db/providerDrivers.h"
#include "db/providerMapping.h"
#include "platform/errorLog.h"
#include "platform/runError.h"
#include "support/programFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <iostream>

namespace brevix {
namespace {

// unixODBC's drivers, whatever else is installed.
TEST(ProviderDrivers, SqlServerGoesToFreeTdsAndAccessFilesToMdbTools)
{
    for (const QStringList& installed : {QStringList(), QStringList{QStringLiteral("SQL Server"), QStringLiteral("FreeTDS")}}) {
        EXPECT_EQ(SqlServerOdbcDriver(installed), QStringLiteral("FreeTDS"));
        EXPECT_EQ(AccessOdbcDriver(installed), QStringLiteral("MDBTools"));
        EXPECT_EQ(OracleOdbcDriver(installed), QString());
    }
}

// SQL Server goes through FreeTDS, which scripts/setup.sh installs (tdsodbc) and the test command's
// driver list names: the driver itself is reached and refuses a server that does not listen,
// with its own number and text, the password kept out.
TEST(ConnectionString, SqlServerIsReachedThroughFreeTds)
{
    test::TempProgramFolder folder;
    ASSERT_TRUE(OdbcDriverInstalled(QStringLiteral("FreeTDS"))) << "the FreeTDS ODBC driver is not installed";
    Connection c;
    c.setConnectionTimeout(5);
    c.setConnectionString(QStringLiteral("Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=pos;User ID=sa;"
                                         "Password=S3cretPw"));
    try {
        c.open();
        ADD_FAILURE() << "opened";
    } catch (const RunError& e) {
        EXPECT_NE(e.number(), kErrProviderNotFound) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("[FreeTDS]"))) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(QStringLiteral("S3cretPw"))) << e.description().toStdString();
        std::cout << "[ db ] FreeTDS: " << e.number() << " " << e.description().toStdString() << "\n";
    }
    EXPECT_FALSE(c.isOpen());
}

// A password read from a file other users can read is reported in the error log, masked; a
// private file, or a string without a password, is not.
TEST(ConnectionString, APasswordInAFileOthersCanReadIsWarnedOfMasked)
{
    test::TempProgramFolder folder;
    // A folder others may pass, so that the file's own bits decide.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    gErrFile = folder.file(QStringLiteral("brevix.ERR"));
    const QString settings = folder.file(QStringLiteral("brevix.ini"));
    folder.writeFile(QStringLiteral("brevix.ini"), "[PARAM]\r\n");
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const struct {
        const char* name;
        QFileDevice::Permissions permissions;
        QString text;
        bool warned;
    } cases[] = {
        {"PrivateFile", owner, QStringLiteral("Provider=MSDASQL;DSN=pos;Pwd=s3cret"), false},
        {"NoPassword", owner | QFileDevice::ReadOther, QStringLiteral("Provider=SQLite;Data Source=store.db"), false},
        {"ReadableByOthers", owner | QFileDevice::ReadOther, QStringLiteral("Provider=MSDASQL;DSN=pos;Pwd=s3cret"), true},
        {"ReadableByTheGroup", owner | QFileDevice::ReadGroup, QStringLiteral("Data Source=pos;Password={s3;cret}"), true},
    };
    for (const auto& c : cases) {
        QFile::remove(gErrFile);
        ASSERT_TRUE(QFile::setPermissions(settings, c.permissions));
        WarnOfReadablePassword(QStringLiteral("basADODB_InitINIgCNT"), settings, c.text);
        const QString log = QString::fromUtf8(folder.readFile(QStringLiteral("brevix.ERR")));
        EXPECT_EQ(!log.isEmpty(), c.warned) << c.name;
        EXPECT_FALSE(log.contains(QStringLiteral("s3"))) << c.name << ": the password in the clear";
        if (c.warned) {
            EXPECT_TRUE(log.contains(QStringLiteral("(basADODB_InitINIgCNT)"))) << c.name;
            EXPECT_TRUE(log.contains(settings)) << c.name;
            EXPECT_TRUE(log.contains(MaskPasswords(c.text))) << c.name;
        }
    }
}

}  // namespace
}  // namespace brevix
