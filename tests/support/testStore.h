#pragma once
// The one way tests reach a store database: a SQLite file in the test's program folder, or a
// fresh database on the PostgreSQL test server, and gCNT opened on it as the start-up opens it.
//
//     TestStore store(Backend::PostgreSQL, folder);
//     sample::StoreSpec spec;
//     store.target(spec);               // where the sample store is written
//     sample::createStore(spec);
//     ASSERT_TRUE(store.open());        // gCNT, with the dialect of its provider
#include "support/programFolder.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <iosfwd>
#include <memory>
#include <string>
#include <tuple>

namespace brevix {
class Statement;
}

namespace brevix::sample {
struct StoreSpec;
}

namespace brevix::test {

class PgDatabase;

enum class Backend { SQLite, PostgreSQL };
std::string BackendName(Backend backend);
// The name of a test run on a store: "SQLite" or "PostgreSQL".
std::string BackendParamName(const ::testing::TestParamInfo<Backend>& info);
// How GoogleTest shows a Backend parameter in a test's name and output.
void PrintTo(Backend backend, std::ostream* os);
// The name of a test run on a store with a case that has a name: "<store>_<case name>".
template <class Case>
std::string BackendCaseName(const ::testing::TestParamInfo<std::tuple<Backend, Case>>& info)
{
    return BackendName(std::get<0>(info.param)) + "_" + std::string(std::get<1>(info.param).name);
}

// Opens gCNT on connectionString as the start-up does (ConnectADO, then the dialect values of its
// provider, basADODB_SetDBType). False, with a test failure that carries the error log, when the
// store does not open.
bool OpenStore(const QString& connectionString);

// Statements on gCNT for a test's own set-up and checks; a statement that fails fails the test.
void Exec(const Statement& statement);
void Exec(const QString& sql);
// The first column of every row of a query, as text.
QStringList Column(const Statement& query);
QStringList Column(const QString& sql);
// The first column of the first row as a number; -1 when the query gives no row.
int Count(const Statement& query);

class TestStore {
public:
    // SQLite: the file `file` in folder (written by whoever fills the store). PostgreSQL: a fresh
    // database, which fails the test when the test server is not there.
    TestStore(Backend backend, const TempProgramFolder& folder, const QString& file = QStringLiteral("store.db"));
    // Closes gCNT (a test keeps it on its store), then drops the server database.
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    Backend backend() const { return backend_; }
    bool isReady() const;                 // the server database was made (always true on SQLite)
    QString sqlitePath() const;           // empty on PostgreSQL
    QString odbcString() const;           // empty on SQLite
    QString serverDatabase() const;       // the server database's name; empty on SQLite
    QString connectionString() const;     // "Provider=SQLite;Data Source=..." or "Provider=MSDASQL;..."
    void target(sample::StoreSpec& spec) const;   // the sample store goes here
    bool open() const { return OpenStore(connectionString()); }

private:
    Backend backend_;
    QString sqlitePath_;
    std::unique_ptr<PgDatabase> pg_;
};

}  // namespace brevix::test
