// A till that writes while a correction is between its statements. A deletion reads the rows it
// saves to the journal, then deletes them with statements of their own; an item a till commits in
// between must neither be deleted unsaved (the undo would bring back two items of three) nor be
// lost. The till's write is made at that very moment, not by timing: on PostgreSQL a trigger on the
// deletion of the bill's orders waits for an advisory lock the test holds until the till has
// written or is seen waiting for a lock (the trigger lifts the correction's bound on its waits for
// that); on SQLite the same trigger calls the till's write. Either
// way the till's write waits for the correction's commit (SQLite's write lock, the server's table
// locks), its item is there afterwards, and the journal holds exactly the rows the deletion removed.
#include "correctionsFixture.h"

#include "support/pgDatabase.h"

#include "db/connection.h"
#include "db/storeIdentity.h"
#include "db/connectionString.h"
#include "db/sqliteBackend.h"
#include "corrections/correctionJournal.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace brevix::test::faults {
namespace {

using namespace std::chrono_literals;

const QString kBill = QStringLiteral("A240102960");
const QString kTillItem = QStringLiteral("INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, Qty, Price, "
                                         "ItemAmt) VALUES ('A240102960', '2024-01-02 00:00:00', 'S-1', 1, 9, 1, 80, 80)");

const CorrectionCase& Deletion()
{
    for (const CorrectionCase& c : FiveCorrections())
        if (c.name == "DeleteBill") return c;
    throw std::runtime_error("DeleteBill");
}

// The till's item is in the store, and the journal's entry of the deletion saved the two items it
// deleted; the undo then finds the bill's number held by the till's item.
void ExpectNothingLostOrUnsaved()
{
    EXPECT_EQ(Count(Statement(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE RefCheckNo = 'A240102960' AND ItemSeq = 9"))), 1)
        << "the till's item was deleted";
    EXPECT_EQ(Count(Statement(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE RefCheckNo = 'A240102960'"))), 1);
    CorrectionJournal journal;
    const std::vector<JournalEntry> entries = journal.entries(StoreIdentity(*gCNT), MaskPasswords(gCNT->connectionString()), kDay);
    ASSERT_EQ(entries.size(), 1u);
    int items = 0;
    for (const SavedRow& row : entries.front().rows) items += row.table.compare(QLatin1String("ORDERI"), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(items, 2);
    EXPECT_EQ(ErrorLog(), QString());
}

// The till's connection on SQLite: another handle on the store file that does not wait for a lock.
struct SqliteTill {
    QString file;
    int busy = 0;         // writes refused while the correction held the store
    int written = 0;
    static void write(sqlite3_context* context, int, sqlite3_value**)
    {
        auto* till = static_cast<SqliteTill*>(sqlite3_user_data(context));
        till->tryWrite();
        sqlite3_result_null(context);
    }
    void tryWrite()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 0);
            const int rc = sqlite3_exec(db, kTillItem.toUtf8().constData(), nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) ++written;
            else if (rc == SQLITE_BUSY) ++busy;
        }
        sqlite3_close(db);
    }
};

TEST(RacingTill, SQLite_AnItemWrittenDuringADeletionWaitsForItsCommit)
{
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::SQLite));
    SqliteTill till{store.folder().file(QStringLiteral("store.db"))};
    ASSERT_EQ(sqlite3_create_function(SqliteHandle(*gCNT), "till_writes", 0, SQLITE_UTF8, &till, &SqliteTill::write, nullptr,
                                      nullptr),
              SQLITE_OK);
    Exec(QStringLiteral("CREATE TRIGGER racing_till BEFORE DELETE ON ORDERH BEGIN SELECT till_writes(); END"));

    store.run(Deletion());

    EXPECT_EQ(till.busy, 1) << "the till wrote while the deletion was between its statements";
    EXPECT_EQ(till.written, 0);
    Exec(QStringLiteral("DROP TRIGGER racing_till"));
    till.tryWrite();   // the till tries again once the deletion committed
    EXPECT_EQ(till.written, 1);
    ExpectNothingLostOrUnsaved();
}

// Polls query on db until it finds a row, or stop turns true, for at most a minute (a limit that
// only ever fails a run).
bool WaitFor(QSqlDatabase& db, const QString& query, const std::atomic<bool>& stop)
{
    for (int i = 0; i < 6000 && !stop; ++i) {
        QSqlQuery q(db);
        if (q.exec(query) && q.next() && q.value(0).toInt() > 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(RacingTill, PostgreSQL_AnItemWrittenDuringADeletionWaitsForItsCommit)
{
    BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::PostgreSQL));
    Exec(QStringLiteral("CREATE FUNCTION hold_deletion() RETURNS trigger LANGUAGE plpgsql AS "
                        "'BEGIN PERFORM set_config(''lock_timeout'', ''0'', true); PERFORM pg_advisory_lock(4242); "
                        "PERFORM pg_advisory_unlock(4242); RETURN NULL; END'"));
    Exec(QStringLiteral("CREATE TRIGGER hold_deletion BEFORE DELETE ON ORDERH FOR EACH STATEMENT EXECUTE FUNCTION hold_deletion()"));
    const QString odbc = store.odbcString();

    // The racer holds the advisory lock, and once the deletion waits for it, lets the till write;
    // it lets the deletion go on when the till has written or is seen waiting for a lock.
    std::atomic<bool> locked{false}, tillDone{false}, tillWaited{false}, deletionHeld{false};
    QString tillError;
    std::thread racer([&] {
        const QString name = QStringLiteral("brevix-racer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(odbc);
            if (db.open() && QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_lock(4242)"))) {
                locked = true;
                const std::atomic<bool> never{false};
                deletionHeld = WaitFor(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                          "AND wait_event = 'advisory'"),
                                       never);
                std::thread till([&] {
                    const QString tillName = QStringLiteral("brevix-racing-till");
                    {
                        QSqlDatabase t = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), tillName);
                        t.setDatabaseName(odbc);
                        QSqlQuery insert(t);
                        if (!t.open() || !insert.exec(kTillItem)) tillError = insert.lastError().text() + t.lastError().text();
                        t.close();
                    }
                    QSqlDatabase::removeDatabase(tillName);
                    tillDone = true;
                });
                tillWaited = WaitFor(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                        "AND wait_event_type = 'Lock' AND wait_event = 'relation'"),
                                     tillDone);
                QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
                till.join();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        locked = true;   // also when it failed: the test goes on and fails below
    });
    while (!locked) std::this_thread::sleep_for(10ms);

    store.run(Deletion());
    racer.join();

    EXPECT_TRUE(deletionHeld) << "the deletion reached its statements";
    EXPECT_TRUE(tillWaited) << "the till wrote while the deletion was between its statements, without waiting";
    EXPECT_EQ(tillError, QString());
    Exec(QStringLiteral("DROP TRIGGER hold_deletion ON ORDERH"));
    ExpectNothingLostOrUnsaved();
}

}  // namespace
}  // namespace brevix::test::faults
