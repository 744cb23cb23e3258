// A till holds a write transaction on the SQLite store while a correction starts. The correction
// waits for the lock (the connection's busy time-out): when the till commits in time, the
// correction goes on only after the till let go, and both the till's rows and the whole
// correction are there; when it does not, the correction gives up after the time-out, reports
// once and leaves nothing half-done.
#include "correctionsFixture.h"
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "db/connection.h"

#include <QElapsedTimer>
#include <chrono>
#include <future>
#include <iostream>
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

}  // namespace
}  // namespace brevix::test::faults
