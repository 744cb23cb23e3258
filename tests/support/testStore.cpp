#include "support/testStore.h"

#include "support/pgDatabase.h"

#include "db/connection.h"
#include "platform/errorLog.h"
#include "platform/codePage.h"
#include "sampleStore.h"
#include "startup/storeConnection.h"

#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

namespace brevix::test {

std::string BackendName(Backend backend) { return backend == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

void PrintTo(Backend backend, std::ostream* os) { *os << BackendName(backend); }

namespace {
QString ErrorLogText()
{
    QFile log(gErrFile);
    if (gErrFile.isEmpty() || !log.open(QIODevice::ReadOnly)) return QStringLiteral("(no error log)");
    return FromCodePage(log.readAll());
}
}  // namespace

bool OpenStore(const QString& connectionString)
{
    if (!ConnectADO(connectionString, gCNT)) {
        ADD_FAILURE() << "cannot open the store: " << ErrorLogText().toStdString();
        return false;
    }
    basADODB_SetDBType();
    return !::testing::Test::HasFatalFailure();
}

TestStore::TestStore(Backend backend, const TempProgramFolder& folder, const QString& file) : backend_(backend)
{
    if (backend == Backend::PostgreSQL)
        pg_ = std::make_unique<PgDatabase>();
    else
        sqlitePath_ = folder.file(file);
}

TestStore::~TestStore() { gCNT.reset(); }

bool TestStore::isReady() const { return !pg_ || pg_->isReady(); }
QString TestStore::sqlitePath() const { return sqlitePath_; }
QString TestStore::odbcString() const { return pg_ ? pg_->odbcString() : QString(); }
QString TestStore::serverDatabase() const { return pg_ ? pg_->name() : QString(); }

QString TestStore::connectionString() const
{
    return pg_ ? pg_->connectionString() : QStringLiteral("Provider=SQLite;Data Source=") + sqlitePath_;
}

void TestStore::target(sample::StoreSpec& spec) const
{
    spec.sqlitePath = sqlitePath();
    spec.odbc = odbcString();
}

}  // namespace brevix::test
