#pragma once
// A fresh database on the PostgreSQL test server for one test. The server is reached through the
// ODBC connection string in BREVIX_TEST_ODBC (to its admin database). The test command starts the
// server, so a test that needs it fails without it, and never skips:
//
//     BREVIX_REQUIRE_PG();
//     PgDatabase pg;
//     ASSERT_TRUE(pg.isReady());
//     ... open pg.connectionString() ...
//
// (tests/support/testStore.h wraps this with the SQLite store and opening gCNT.)
//
// The database ("brevix_t_" and a random suffix) is created by the constructor and dropped, with
// any connection still on it, by the destructor.
#include <QString>

namespace brevix::test {

class PgDatabase {
public:
    static bool configured();          // BREVIX_TEST_ODBC is set
    static QString adminOdbcString();  // its value
    static constexpr const char* kMissing =
        "BREVIX_TEST_ODBC is not set: no PostgreSQL test server (scripts/test.sh starts one)";

    PgDatabase();                      // a test failure when BREVIX_TEST_ODBC is not set
    // A database of another encoding than the server's UTF8: "SQL_ASCII" keeps the bytes as the
    // clients wrote them (with the C locale, from template0).
    explicit PgDatabase(const QString& encoding);
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    bool isReady() const { return ready_; }
    QString name() const { return name_; }
    QString odbcString() const;        // ODBC connection string of the new database
    QString odbcString(const QString& driver) const;   // the same through another driver ("PostgreSQL ANSI")
    QString connectionString() const;  // the same with "Provider=MSDASQL;" in front

    // Runs one statement on the admin database; false (and a test failure) when it fails.
    static bool adminExec(const QString& sql);

private:
    QString name_;
    bool ready_ = false;
};

}  // namespace brevix::test

// Fails the test, and leaves the function, when the PostgreSQL test server is not configured.
#define BREVIX_REQUIRE_PG()                                                                     \
    do {                                                                                        \
        if (!::brevix::test::PgDatabase::configured())                                          \
            GTEST_FAIL() << ::brevix::test::PgDatabase::kMissing;                               \
    } while (0)
