// A till holds a write transaction on the SQLite store while a correction starts. The correction
// waits for the lock (the connection's busy time-out): when the till commits in time, both the
// till's rows and the whole correction are there; when it does not, the correction reports once
// and leaves nothing half-done.
#include "correctionsFixture.h"
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "db/connection.h"

#include <QElapsedTimer>
#include <chrono>
#include <future>
#include <iostream>
#include <sqlite3.h>
#include <thread>

namespace brevix::test::faults {
namespace {

using namespace std::chrono_literals;

const QString kTillBill = QStringLiteral("C240102001");

// A till on its own SQLite connection in its own thread: BEGIN IMMEDIATE, one bill with an order
// and an item, then it holds the write lock until it is told to commit or roll back.
class Till {
public:
    explicit Till(const QString& path)
        : thread_([this, file = path.toStdString()] { run(file); })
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
        bool committed = false;
        if (ok) committed = release.commit ? exec("COMMIT") : (exec("ROLLBACK"), false);
        committed_.set_value(committed);
        sqlite3_close(db);
    }

    std::promise<bool> locked_;
    std::promise<Release> release_;
    std::promise<bool> committed_;
    bool finished_ = false;
    std::thread thread_;
};

struct Locked {
    std::string name;
    void (fmBrevix::*command)();
    QString routine;
    bool orders;
    QString row;
    QString typed;
    bool asksYes;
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

Locked BillCommand(const char* name, void (fmBrevix::*command)(), const char* routine, const char* row,
                   const char* typed, const char* action, const QString& check, int expected)
{
    return {name, command, QLatin1String(routine), false, QLatin1String(row), QLatin1String(typed),
            command == &fmBrevix::cmdDelete_Click, QString::fromUtf8(action), check, expected};
}

Locked OrderCommand(const char* name, void (fmBrevix::*command)(), const char* routine, const char* typed,
                    const char* action, const QString& check, int expected)
{
    return {name, command, QLatin1String(routine), true, QStringLiteral("T-7"), QLatin1String(typed), false,
            QString::fromUtf8(action), check, expected};
}

const std::vector<Locked> kLocked = {
    BillCommand("DeleteBill", &fmBrevix::cmdDelete_Click, "fmBrevix_cmdDelete_Click", "A240102960", "", "帳單刪除",
                kBillRows.arg(QStringLiteral("A240102960")), 0),
    BillCommand("ChangeBill", &fmBrevix::cmdUpdate_Click, "fmBrevix_cmdUpdate_Click", "A240102960", "961", "帳單修改",
                kBillRows.arg(QStringLiteral("A240102961")), 5),
    BillCommand("ResetNextBill", &fmBrevix::cmdReset_Click, "fmBrevix_cmdReset_Click", "A240102001", "7", "CK號修改",
                kNumber.arg(QStringLiteral("CK")), 7),
    OrderCommand("ChangeOrder", &fmBrevix::cmdUpdateSeqNo_Click, "fmBrevix_cmdUpdateSeqNo_Click", "11", "桌次修改",
                 kOrderRows.arg(QStringLiteral("T-11")).arg(11), 3),
    OrderCommand("ResetNextOrder", &fmBrevix::cmdResetNextSeqNo_Click, "fmBrevix_cmdResetNextSeqNo_Click", "20",
                 "CK號修改", kNumber.arg(QStringLiteral("0312")), 20),
};

class LockedStore : public ::testing::TestWithParam<Locked> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.open(Backend::SQLite));
        const Locked& c = GetParam();
        if (c.orders) store.showOrders();
        grid = c.orders ? store.window().fg1 : store.window().fgList;
        ASSERT_TRUE(StoreWindow::selectRow(*grid, c.orders ? 2 : 1, c.row));
        store.forgetPrompts();
    }
    // Runs the command; the time it took.
    qint64 run()
    {
        const Locked& c = GetParam();
        if (c.asksYes) store.script().answerBox(MsgResult::Yes);
        if (!c.typed.isEmpty()) store.script().answerInput(c.typed);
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
    Till till(storeFile());
    ASSERT_TRUE(till.locked());
    till.finish(true, 1000ms);   // the till commits a second later, well within the busy time-out

    const qint64 waited = run();

    ASSERT_TRUE(till.committed());
    std::cout << "[ faults ] " << c.name << " waited " << waited << " ms for the till's lock\n";
    EXPECT_LT(waited, 10000 + 5000);
    const QStringList boxes = BoxNames(store.script().boxes);
    EXPECT_EQ(boxes.size(), c.asksYes ? 1 : 0) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(store.errorLog(), QString());
    EXPECT_EQ(store.count(Statement(c.check)), c.expected);
    ASSERT_EQ(store.audit().size(), 1u);
    EXPECT_EQ(store.audit().front().actionId, c.action);
    // The till's rows are all there.
    EXPECT_EQ(store.count(Statement(kBillRows.arg(kTillBill))), 3);
}

INSTANTIATE_TEST_SUITE_P(SQLite, LockedStore, ::testing::ValuesIn(kLocked),
                         [](const ::testing::TestParamInfo<Locked>& info) { return info.param.name; });

// The till keeps its lock past the busy time-out: one report, nothing changed. A deletion (whose
// first statement writes) and an order change (which reads before it writes).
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
    const QStringList boxes = BoxNames(store.script().boxes);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.mid(c.asksYes ? 1 : 0), QStringList{c.routine});
    EXPECT_TRUE(store.script().boxes.back().text.contains(QStringLiteral("locked"))) << store.script().boxes.back().text.toStdString();
    EXPECT_EQ(ErrorRecords(store.errorLog()), 1);
    EXPECT_TRUE(store.recorder().messages.isEmpty()) << store.recorder().messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_FALSE(store.window().CommandRunning());
}

INSTANTIATE_TEST_SUITE_P(SQLite, LockedTooLong, ::testing::Values(kLocked[0], kLocked[3]),
                         [](const ::testing::TestParamInfo<Locked>& info) { return info.param.name; });

}  // namespace
}  // namespace brevix::test::faults
