/*
 * Opens gCNT on a test store and gives tests small helpers for running statements on it. TestStore
 * picks the backend: either a SQLite path inside the program folder, or a PgDatabase whose
 * connection string is used instead. open() hands that string to OpenStore, and the destructor
 * resets gCNT. Exec, Column and Count turn a missing connection or a RunError into a non-fatal
 * failure, so the test goes on.
 */
#include "support/testStore.h"

#include "support/pgDatabase.h"
#include "support/programReadings.h"

#include "db/connection.h"
#include "db/statement.h"
#include "platform/errorLog.h"
#include "sampleStore.h"
#include "startup/storeConnection.h"

#include <gtest/gtest.h>
#include <ostream>

namespace brevix::test {

std::string BackendName(Backend backend) { return backend == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

std::string BackendParamName(const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); }

void PrintTo(Backend backend, std::ostream* os) { *os << BackendName(backend); }

bool OpenStore(const QString& connectionString)
{
    if (!ConnectADO(connectionString, gCNT)) {
        const QString log = ErrorLog();
        ADD_FAILURE() << "cannot open the store: " << (log.isEmpty() ? "(no error log)" : log.toStdString());
        return false;
    }
    basADODB_SetDBType();
    // True only when the current test has no fatal failure so far, including any recorded while
    // the dialect was set.
    return !::testing::Test::HasFatalFailure();
}

void Exec(const Statement& statement)
{
    if (!gCNT) {
        ADD_FAILURE() << "no connection for " << statement.literal().toStdString();
        return;
    }
    try {
        gCNT->execute(statement);
    } catch (const RunError& e) {
        ADD_FAILURE() << statement.literal().toStdString() << ": " << e.description().toStdString();
    }
}

void Exec(const QString& sql) { Exec(Statement(sql)); }

QStringList Column(const Statement& query)
{
    QStringList values;
    if (!gCNT) {
        ADD_FAILURE() << "no connection for " << query.literal().toStdString();
        return values;
    }
    try {
        Recordset rs = gCNT->execute(query);
        // Reads column 0 of each row as text until eof. Values collected before a RunError are
        // still returned.
        for (; !rs.eof(); rs.moveNext()) values << rs.text(0);
        rs.close();
    } catch (const RunError& e) {
        ADD_FAILURE() << query.literal().toStdString() << ": " << e.description().toStdString();
    }
    return values;
}

QStringList Column(const QString& sql) { return Column(Statement(sql)); }

int Count(const Statement& query)
{
    const QStringList values = Column(query);
    // An empty result gives -1, so it is told apart from a count of 0. A first value that is not a
    // number gives 0 through toInt.
    return values.isEmpty() ? -1 : values.first().toInt();
}

TestStore::TestStore(Backend backend, const TempProgramFolder& folder, const QString& file) : backend_(backend)
{
    if (backend == Backend::PostgreSQL)
        pg_ = std::make_unique<PgDatabase>();
    else
        sqlitePath_ = folder.file(file);
}

// Only gCNT is reset in the body; pg_ is destroyed after it, so the connection closes before the
// server database goes.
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
