// Genuine Access files, read through the MDB Tools ODBC driver.
#include "catalogues.h"

#include "db/odbcDrivers.h"

#include <QFile>
#include <gtest/gtest.h>

namespace brevix {

namespace {

// Copies the shared test Access file to path; a failed ASSERT only ends this helper, so the caller
// checks HasFatalFailure before going on.
void CopyGenuineAccessFile(const QString& path)
{
    ASSERT_TRUE(OdbcDriverInstalled(QStringLiteral("MDBTools")))
        << "the MDB Tools ODBC driver is not installed (scripts/setup.sh installs odbc-mdbtools)";
    ASSERT_TRUE(QFile::copy(QStringLiteral(BREVIX_TEST_DATA "/jet/DateTest.mdb"), path));
    // Readable and writable by the owner alone, whatever mode the copied file had.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

}  // namespace

std::vector<Catalogue> AccessCatalogues()
{
    // Both write the same file, once under the name the KVMSG setting gives and once under the
    // default KVMSG.MDB with no setting.
    return {
        {"AccessFileNamedBySetting", QStringLiteral("Catalogue.mdb"), QStringLiteral("Catalogue.mdb"), CopyGenuineAccessFile},
        {"AccessFileByDefaultName", QString(), QStringLiteral("KVMSG.MDB"), CopyGenuineAccessFile},
    };
}

}  // namespace brevix
