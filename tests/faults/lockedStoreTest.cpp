// A till holds a write transaction on the SQLite store while a correction starts. The correction
// waits for the lock (the connection's busy time-out): when the till commits in time, the
// correction goes on only after the till let go, and both the till's rows and the whole
// correction are there; when it does not, the correction gives up after the time-out, reports
// once and leaves nothing half-done.
//
// On PostgreSQL a till holds a row of ORDERI in an open transaction. The correction takes its five
// table locks all at once or none, and while it tries again it holds none: another till's new bill
// goes in at every pause. When the till lets go the correction goes through; when it never does,
// the correction is refused with one clear box and nothing changed. A deadlock, a lock time-out and
// a row lock the correction's statement meets are that same refusal.
#include "correctionsFixture.h"
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "window/frmHistory.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <QElapsedTimer>
#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace brevix::test::faults {
namespace {

using namespace std::chrono_literals;

const QString kTillBill = QStringLiteral("C240102001");

// What happened, in the order it happened, across threads.
class Events {
public:
    void add(const std::string& event)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> list() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// A till on its own SQLite connection in its own thread: BEGIN IMMEDIATE, one bill with an order
// and an item, then it holds the write lock until it is told to commit or roll back. Just before
// it lets go it adds "till lets go" to events.
class Till {
public:
    explicit Till(const QString& path, Events* events = nullptr)
        : events_(events), thread_([this, file = path.toStdString()] { run(file); })
    {
    }
    ~Till()
    {
        finish(false);
        thread_.join();
    }
    // Waits until the till holds the lock; false when it could not take it.
    bool locked() { return locked_.get_future().get(); }
    // Commit (true) or roll back (false) after `delay`.
    void finish(bool commit, std::chrono::milliseconds delay = 0ms)
    {
        if (finished_) return;
        finished_ = true;
        release_.set_value({commit, delay});
    }
    bool committed() { return committed_.get_future().get(); }

private:
    struct Release {
        bool commit;
        std::chrono::milliseconds delay;
    };

    void run(const std::string& file)
    {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        const auto exec = [&](const char* sql) { return ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
        if (ok) sqlite3_busy_timeout(db, 10000);
        ok = exec("BEGIN IMMEDIATE")
            && exec("INSERT INTO OCHECK (CheckNo, CheckDate, RNo, CheckAmt) VALUES ('C240102001', '2024-01-02 00:00:00', 990, 120)")
            && exec("INSERT INTO ORDERH (OrderDate, OrderPID, TblSeq, TblName, AreaNo, TblNo, CheckNo, RNo, OrderAmt) "
                    "VALUES ('2024-01-02 00:00:00', 'K-1', 1, 'K', '01', '07', 'C240102001', 991, 120)")
            && exec("INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, Qty, Price, ItemAmt) "
                    "VALUES ('C240102001', '2024-01-02 00:00:00', 'K-1', 1, 1, 1, 120, 120)");
        locked_.set_value(ok);
        const Release release = release_.get_future().get();
        std::this_thread::sleep_for(release.delay);
        if (events_) events_->add("till lets go");
        bool committed = false;
        if (ok) committed = release.commit ? exec("COMMIT") : (exec("ROLLBACK"), false);
        committed_.set_value(committed);
        sqlite3_close(db);
    }

    std::promise<bool> locked_;
    std::promise<Release> release_;
    std::promise<bool> committed_;
    bool finished_ = false;
    Events* events_;
    std::thread thread_;
};

struct Locked : CommandInput {
    std::string name;
    QString action;     // audit action of the correction
    QString check;      // a count over the store that shows the whole correction
    int expected;
};

void PrintTo(const Locked& value, std::ostream* os) { *os << value.name; }

const QString kBillRows = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM OCHECK WHERE CheckNo = '%1') + (SELECT COUNT(*) FROM ORDERH WHERE CheckNo = '%1') "
    "+ (SELECT COUNT(*) FROM ORDERI WHERE RefCheckNo = '%1') + (SELECT COUNT(*) FROM INVOICE WHERE CheckNo = '%1')");

const QString kNumber = QStringLiteral("SELECT NoNext FROM xxNo WHERE NoCode = '%1' AND NoBy = '20240102'");
const QString kOrderRows = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM ORDERH WHERE OrderPID = '%1' AND TblSeq = %2) "
    "+ (SELECT COUNT(*) FROM ORDERI WHERE OrderPID = '%1' AND TblSeq = %2)");

const std::vector<Locked> kLocked = {
    {kDeleteBill, "DeleteBill", QStringLiteral("帳單刪除"), kBillRows.arg(QStringLiteral("A240102960")), 0},
    {kChangeBill, "ChangeBill", QStringLiteral("帳單修改"), kBillRows.arg(QStringLiteral("A240102961")), 5},
    {kResetNextBill, "ResetNextBill", QStringLiteral("CK號修改"), kNumber.arg(QStringLiteral("CK")), 7},
    {kChangeOrder, "ChangeOrder", QStringLiteral("桌次修改"), kOrderRows.arg(QStringLiteral("T-11")).arg(11), 3},
    {kResetNextOrder, "ResetNextOrder", QStringLiteral("CK號修改"), kNumber.arg(QStringLiteral("0312")), 20},
};

class LockedStore : public ::testing::TestWithParam<Locked> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.open(Backend::SQLite));
        const Locked& c = GetParam();
        if (c.orders) store.showOrders();
        grid = &c.list(store.window());
        ASSERT_TRUE(StoreWindow::selectRow(*grid, c.keyColumn(), c.row));
        store.forgetPrompts();
    }
    // Runs the command; the time it took.
    qint64 run()
    {
        const Locked& c = GetParam();
        c.answer(store.script());
        QElapsedTimer timer;
        timer.start();
        (store.window().*c.command)();
        return timer.elapsed();
    }
    QString storeFile() const { return store.folder().file(QStringLiteral("store.db")); }

    StoreWindow store;
    FlexGrid* grid = nullptr;
};

TEST_P(LockedStore, WaitsForTheTillAndCompletesWhenItCommitsInTime)
{
    const Locked& c = GetParam();
    Events events;
    Till till(storeFile(), &events);
    ASSERT_TRUE(till.locked());
    till.finish(true, 500ms);   // the till commits half a second later, well within the busy time-out
    store.recorder().onPause = [&] { events.add("status"); };

    const qint64 waited = run();
    events.add("correction done");

    ASSERT_TRUE(till.committed());
    std::cout << "[ faults ] " << c.name << " waited " << waited << " ms for the till's lock\n";
    // Nothing of the correction got through before the till let go of its lock.
    const std::vector<std::string> order = events.list();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), "till lets go");
    EXPECT_EQ(order.back(), "correction done");
    const QStringList boxes = BoxNames(store.script().boxes);
    EXPECT_EQ(boxes.size(), c.asksYes ? 1 : 0) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_EQ(Count(Statement(c.check)), c.expected);
    ASSERT_EQ(store.audit().size(), 1u);
    EXPECT_EQ(store.audit().front().actionId, c.action);
    // The till's rows are all there.
    EXPECT_EQ(Count(Statement(kBillRows.arg(kTillBill))), 3);
}

INSTANTIATE_TEST_SUITE_P(SQLite, LockedStore, ::testing::ValuesIn(kLocked),
                         [](const ::testing::TestParamInfo<Locked>& info) { return info.param.name; });

// The till keeps its lock past the busy time-out: one report, nothing changed. A deletion (whose
// first statement writes) and an order change (which reads before it writes). The time-out is
// one second here, not the start-up's ten.
class LockedTooLong : public LockedStore {};

TEST_P(LockedTooLong, ReportsOnceAndChangesNothing)
{
    const Locked& c = GetParam();
    const StoreDump before = store.dump();
    gCNT->setBusyTimeout(1000);   // the till outlasts any time-out; no need to wait the full one
    Till till(storeFile());
    ASSERT_TRUE(till.locked());
    store.script().allowUnscripted = true;   // the report gets OK

    const qint64 waited = run();
    till.finish(false);
    EXPECT_FALSE(till.committed());

    std::cout << "[ faults ] " << c.name << " gave up after " << waited << " ms\n";
    EXPECT_GE(waited, gCNT->busyTimeout()) << "gave up before the busy time-out";
    const QStringList boxes = BoxNames(store.script().boxes);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.mid(c.asksYes ? 1 : 0), QStringList{c.routine});
    EXPECT_TRUE(store.script().boxes.back().text.contains(QStringLiteral("locked"))) << store.script().boxes.back().text.toStdString();
    EXPECT_EQ(ErrorRecords(ErrorLog()), 1);
    EXPECT_TRUE(store.recorder().messages.isEmpty()) << store.recorder().messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_FALSE(store.window().CommandRunning());
}

INSTANTIATE_TEST_SUITE_P(SQLite, LockedTooLong, ::testing::Values(kLocked[0], kLocked[3]),
                         [](const ::testing::TestParamInfo<Locked>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// PostgreSQL

const QString kBusy = QStringLiteral("資料使用中，未修改，請稍後再試");

// A till's connection to the PostgreSQL store, on the test's thread: statements in a transaction
// of its own, held open until it commits.
class ServerTill {
public:
    ServerTill(const QString& odbc, const QString& name) : name_(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db.setDatabaseName(odbc);
        if (!db.open()) error = db.lastError().text();
    }
    ~ServerTill()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isOpen()) db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool begin() { return QSqlDatabase::database(name_, false).transaction() || fail(QSqlDatabase::database(name_, false).lastError()); }
    bool exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        return q.exec(sql) || fail(q.lastError());
    }
    bool commit() { return QSqlDatabase::database(name_, false).commit() || fail(QSqlDatabase::database(name_, false).lastError()); }
    QString error;

private:
    bool fail(const QSqlError& e)
    {
        error = e.text();
        return false;
    }
    QString name_;
};

// A till's new bill, never waiting for a lock: its tables are taken NOWAIT first, so that a
// correction holding one of them shows as an error here instead of a wait.
bool WriteBillAtOnce(ServerTill& till, int n)
{
    const QString bill = QStringLiteral("D2401020%1").arg(n, 2, 10, QLatin1Char('0'));
    return till.begin() && till.exec(QStringLiteral("LOCK TABLE OCHECK, ORDERH IN ROW EXCLUSIVE MODE NOWAIT"))
        && till.exec(QStringLiteral("INSERT INTO OCHECK (CheckNo, CheckDate, RNo, CheckAmt) VALUES ('%1', '2024-01-02', %2, 10)")
                         .arg(bill)
                         .arg(3000 + n))
        && till.exec(QStringLiteral("INSERT INTO ORDERH (OrderDate, OrderPID, TblSeq, TblName, AreaNo, TblNo, CheckNo, RNo, "
                                    "OrderAmt) VALUES ('2024-01-02', 'D-%1', %1, 'D', '01', '02', '%2', %3, 10)")
                         .arg(n)
                         .arg(bill)
                         .arg(4000 + n))
        && till.commit();
}

class ServerLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(Backend::PostgreSQL));
        holder = std::make_unique<ServerTill>(store.odbcString(), QStringLiteral("brevix-holding-till"));
        other = std::make_unique<ServerTill>(store.odbcString(), QStringLiteral("brevix-other-till"));
        ASSERT_EQ(holder->error, QString());
        ASSERT_EQ(other->error, QString());
        // The holding till keeps a row of ORDERI (not the bill's) in its open transaction.
        ASSERT_TRUE(holder->begin() && holder->exec(QStringLiteral("UPDATE ORDERI SET Qty = Qty WHERE OrderPID = 'T-5'"))) << holder->error.toStdString();
    }
    void TearDown() override
    {
        other.reset();
        holder.reset();
    }

    StoreWindow store;
    std::unique_ptr<ServerTill> holder, other;
};

TEST_F(ServerLocks, PostgreSQL_ACorrectionWaitingForATillHoldsNoTableAndGoesOnWhenItLetsGo)
{
    std::vector<std::string> events;
    int pauses = 0;
    store.recorder().onPause = [&] {
        // The first three are the correction's pauses between two tries; the status line's follow.
        if (++pauses <= 2) {
            events.push_back(WriteBillAtOnce(*other, pauses) ? "other till wrote" : "other till held: " + other->error.toStdString());
        } else if (pauses == 3) {
            events.push_back(holder->commit() ? "holding till lets go" : "holding till failed");
        }
    };

    store.run(kDeleteBill);
    events.push_back("correction done");

    EXPECT_EQ(events, (std::vector<std::string>{"other till wrote", "other till wrote", "holding till lets go", "correction done"}));
    EXPECT_EQ(BoxNames(store.script().boxes).size(), 1) << "only the deletion's question";
    EXPECT_EQ(Count(Statement(kBillRows.arg(QStringLiteral("A240102960")))), 0);
    EXPECT_EQ(Count(Statement(QStringLiteral("SELECT COUNT(*) FROM OCHECK WHERE CheckNo LIKE 'D240102%'"))), 2);
    ASSERT_EQ(store.audit().size(), 1u);
    EXPECT_EQ(ErrorLog(), QString());
}

TEST_F(ServerLocks, PostgreSQL_ATillThatNeverLetsGoGetsOneClearRefusalAndNothingChanges)
{
    int pauses = 0, written = 0;
    store.recorder().onPause = [&] {
        // Now and then another till writes a bill of its own, and never waits.
        if (++pauses % 50 == 1) written += WriteBillAtOnce(*other, pauses / 50) ? 1 : 0;
    };

    store.run(kDeleteBill, /*reportExpected=*/true);

    EXPECT_EQ(store.script().boxTexts().mid(1), QStringList{kBusy});
    EXPECT_EQ(store.script().boxes.back().icon, MsgIcon::Exclamation);
    EXPECT_GT(pauses, 1);
    EXPECT_EQ(written, (pauses + 49) / 50) << other->error.toStdString();
    EXPECT_EQ(Count(Statement(kBillRows.arg(QStringLiteral("A240102960")))), 5);
    EXPECT_TRUE(store.audit().empty());
    EXPECT_EQ(ErrorLog(), QString());
    // Nothing pending is left of it in the history.
    store.window().mnuHistory_Click();
    EXPECT_EQ(store.window().frmHist->fgHistory->rows(), 1);
    EXPECT_TRUE(holder->commit()) << holder->error.toStdString();
}

// A deadlock and a lock time-out, as the server reports them (raised here by a trigger, where the
// server would raise them waiting), and a row lock a till holds where the correction's statement
// needs it: each is the same refusal, never the server's text.
struct ServerFailure {
    const char* name;
    const char* sql;   // set up on the store before the correction
};

void PrintTo(const ServerFailure& f, std::ostream* os) { *os << f.name; }

class ServerRefusals : public ::testing::TestWithParam<ServerFailure> {};

TEST_P(ServerRefusals, PostgreSQL_AreOneClearRefusal)
{
    BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::PostgreSQL));
    ServerTill till(store.odbcString(), QStringLiteral("brevix-row-till"));
    const QString sql = QString::fromUtf8(GetParam().sql);
    if (sql.startsWith(QLatin1String("SELECT"))) {
        ASSERT_TRUE(till.begin() && till.exec(sql)) << till.error.toStdString();
    } else {
        Exec(QStringLiteral("CREATE FUNCTION raise_state() RETURNS trigger LANGUAGE plpgsql AS "
                            "'BEGIN RAISE EXCEPTION ''raised'' USING ERRCODE = ''%1''; END'").arg(sql));
        Exec(QStringLiteral("CREATE TRIGGER raise_state BEFORE DELETE ON OCHECK FOR EACH ROW EXECUTE FUNCTION raise_state()"));
    }
    const StoreDump before = store.dump();

    store.run(kDeleteBill, /*reportExpected=*/true);

    EXPECT_EQ(store.script().boxTexts().mid(1), QStringList{kBusy});
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
    store.window().mnuHistory_Click();
    EXPECT_EQ(store.window().frmHist->fgHistory->rows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Server, ServerRefusals,
                         ::testing::Values(ServerFailure{"Deadlock", "40P01"}, ServerFailure{"LockTimeOut", "55P03"},
                                           ServerFailure{"RowLockedByATill",
                                                         "SELECT * FROM OCHECK WHERE CheckNo = 'A240102960' FOR UPDATE"}),
                         [](const ::testing::TestParamInfo<ServerFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brevix::test::faults
