// Tills keep writing while the window corrects: on the PostgreSQL test server a till on its own
// connection (its own thread) inserts bills with their orders and items into the same business
// day, one transaction per bill, while the window renumbers and deletes bills. Each correction
// waits at its first status message until the till has committed another bill, so that till rows
// are committed while every correction runs; the till then pauses between two bills until the
// correction has ended, so that the correction's table locks never depend on catching the till
// between two of its transactions (how long a correction waits for a till is the locked-store
// tests' matter). Afterwards every row the till committed is there and every correction is whole.
#include "correctionsFixture.h"
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "db/connectionString.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace brevix::test::faults {
namespace {

using namespace std::chrono_literals;

class ServerTill {
public:
    explicit ServerTill(const QString& odbc) : odbc_(odbc), thread_([this] { run(); }) {}
    ~ServerTill() { stop(); }

    void stop()
    {
        release();
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Asks the till to pause before its next bill, and returns once it holds no transaction;
    // false when it failed or stopped instead.
    bool hold()
    {
        std::unique_lock lock(gate_);
        hold_ = true;
        gateChanged_.wait(lock, [this] { return held_ || failed_ || finished_; });
        return held_;
    }
    void release()
    {
        {
            std::lock_guard lock(gate_);
            hold_ = false;
        }
        gateChanged_.notify_all();
    }
    // Waits until the till has committed at least n bills; false when it failed or took a minute
    // (a limit that only ever fails a run).
    bool waitFor(int n) const
    {
        for (int i = 0; i < 6000 && bills_ < n; ++i) {
            if (failed_) return false;
            std::this_thread::sleep_for(10ms);
        }
        return bills_ >= n;
    }

    std::atomic<int> bills_{0}, orders_{0}, items_{0};
    std::atomic<bool> failed_{false};
    QString error;   // read after stop()

private:
    void run()
    {
        const QString name = QStringLiteral("brevix-faults-till");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(odbc_);
            if (!db.open()) {
                error = db.lastError().text();
                failed_ = true;
            }
            const QDateTime day(kDay, QTime(0, 0));
            for (int n = 1; !failed_ && !stop_; ++n) {
                pauseWhileHeld();
                const QString bill = QStringLiteral("B240102%1").arg(n, 4, 10, QLatin1Char('0'));
                const QString order = QStringLiteral("Z-%1").arg(n);
                QSqlQuery q(db);
                const auto exec = [&](const QString& sql, const QVariantList& values) {
                    if (!q.prepare(sql)) return false;
                    for (const QVariant& v : values) q.addBindValue(v);
                    return q.exec();
                };
                bool ok = db.transaction()
                    && exec(QStringLiteral("INSERT INTO OCHECK (CheckNo, CheckDate, RNo, CheckAmt) VALUES (?, ?, ?, 300)"),
                            {bill, day, 5000 + n})
                    && exec(QStringLiteral("INSERT INTO ORDERH (OrderDate, OrderPID, TblSeq, TblName, AreaNo, TblNo, "
                                           "CheckNo, RNo, OrderAmt) VALUES (?, ?, ?, 'Z', '01', '50', ?, ?, 300)"),
                            {day, order, n, bill, 50000 + n});
                for (int item = 1; ok && item <= 2; ++item)
                    ok = exec(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, "
                                             "Qty, Price, ItemAmt) VALUES (?, ?, ?, ?, ?, 1, 150, 150)"),
                              {bill, day, order, n, item});
                ok = ok && db.commit();
                if (!ok) {
                    error = q.lastError().text() + QLatin1Char(' ') + db.lastError().text();
                    db.rollback();
                    failed_ = true;
                    break;
                }
                ++bills_;
                ++orders_;
                items_ += 2;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        {
            std::lock_guard lock(gate_);
            finished_ = true;
        }
        gateChanged_.notify_all();
    }
    // Between two bills: while the test holds the till, it waits here, outside any transaction.
    void pauseWhileHeld()
    {
        std::unique_lock lock(gate_);
        if (!hold_) return;
        held_ = true;
        gateChanged_.notify_all();
        gateChanged_.wait(lock, [this] { return !hold_; });
        held_ = false;
    }

    QString odbc_;
    std::atomic<bool> stop_{false};
    std::mutex gate_;
    std::condition_variable gateChanged_;
    bool hold_ = false, held_ = false, finished_ = false;   // under gate_
    std::thread thread_;
};

// Rows of a bill number in the four tables that hold it.
struct BillRows {
    int bills = 0, orders = 0, items = 0, invoices = 0;
    int total() const { return bills + orders + items + invoices; }
    bool operator==(const BillRows&) const = default;
};

BillRows RowsOf(const QString& bill)
{
    const auto count = [&](const char* table, const char* column) {
        return Count(Statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ").arg(QLatin1String(table), QLatin1String(column)))
                         .text(bill));
    };
    return {count("OCHECK", "CheckNo"), count("ORDERH", "CheckNo"), count("ORDERI", "RefCheckNo"), count("INVOICE", "CheckNo")};
}

TEST(ConcurrentTills, EveryTillRowStaysAndEveryCorrectionIsWhole)
{
    BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::PostgreSQL));
    fmBrevix& w = store.window();

    // Twelve bills to correct, each with an order of two items and an invoice.
    constexpr int kBills = 12;
    const auto billNo = [](int serial) { return QStringLiteral("A240102%1").arg(serial, 3, 10, QLatin1Char('0')); };
    for (int i = 1; i <= kBills; ++i) {
        const QString bill = billNo(100 + i);
        const QString order = QStringLiteral("R-%1").arg(i);
        Exec(InsertBill(bill, kDay, 700 + i));
        Exec(InsertOrder(order, i, QStringLiteral("R"), QStringLiteral("04"), QStringLiteral("09"), bill, kDay, 800 + i));
        Exec(InsertItem(bill, order, i, 1, kDay));
        Exec(InsertItem(bill, order, i, 2, kDay));
        Exec(InsertInvoice(QStringLiteral("RV%1").arg(i, 8, 10, QLatin1Char('0')), bill, kDay));
    }
    w.ShowCheck();
    ConnectionString odbc(gCNT->connectionString());
    odbc.remove(QStringLiteral("Provider"));

    ServerTill till(odbc.toOdbc());
    ASSERT_TRUE(till.waitFor(3)) << till.error.toStdString();
    const int atStart = till.bills_;

    // The first status message of each correction waits for the till's next bill, then holds the
    // till between two bills until the correction has ended.
    int atCommandStart = 0;
    bool waited = false, tillWentOn = false;
    store.recorder().onPause = [&] {
        if (waited) return;
        waited = true;
        tillWentOn = till.waitFor(atCommandStart + 1) && till.hold();
    };

    // Odd bills get the serial 200 + i, even ones are deleted; each while the till writes.
    std::vector<std::tuple<QString, QString, BillRows>> renumbered;   // old, new, rows before
    std::vector<std::pair<QString, BillRows>> deleted;
    for (int i = 1; i <= kBills; ++i) {
        const QString bill = billNo(100 + i);
        const BillRows rows = RowsOf(bill);
        ASSERT_TRUE(StoreWindow::selectRow(*w.fgList, 1, bill)) << bill.toStdString();
        atCommandStart = till.bills_;
        waited = tillWentOn = false;
        if (i % 2) {
            store.script().answerInput(QString::number(200 + i));
            w.cmdUpdate_Click();
            renumbered.emplace_back(bill, billNo(200 + i), rows);
        } else {
            store.script().answerBox(MsgResult::Yes);
            w.cmdDelete_Click();
            deleted.emplace_back(bill, rows);
        }
        till.release();
        ASSERT_TRUE(waited) << bill.toStdString() << ": no status message";
        ASSERT_TRUE(tillWentOn) << bill.toStdString() << ": the till committed nothing while it ran " << till.error.toStdString();
        EXPECT_GT(till.bills_.load(), atCommandStart);
    }
    store.recorder().onPause = nullptr;
    const int duringCorrections = till.bills_;
    ASSERT_TRUE(till.waitFor(duringCorrections + 3)) << till.error.toStdString();
    till.stop();
    ASSERT_FALSE(till.failed_) << till.error.toStdString();

    // The till's rows, all of them.
    const auto countLike = [&](const char* table, const char* column) {
        return Count(Statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 LIKE 'B240102%'")
                                   .arg(QLatin1String(table), QLatin1String(column))));
    };
    EXPECT_EQ(countLike("OCHECK", "CheckNo"), till.bills_);
    EXPECT_EQ(countLike("ORDERH", "CheckNo"), till.orders_);
    EXPECT_EQ(countLike("ORDERI", "RefCheckNo"), till.items_);
    int checked = till.bills_ + till.orders_ + till.items_;

    // Every correction whole: nothing left under an old number, everything under its new one.
    for (const auto& [oldNo, newNo, rows] : renumbered) {
        EXPECT_EQ(RowsOf(oldNo), BillRows()) << oldNo.toStdString();
        EXPECT_EQ(RowsOf(newNo), rows) << newNo.toStdString();
        EXPECT_EQ(rows.total(), 5);
        checked += rows.total();
    }
    for (const auto& [bill, rows] : deleted) {
        EXPECT_EQ(RowsOf(bill), BillRows()) << bill.toStdString();
        checked += rows.total();
    }
    const int detached = Count(Statement(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE InvNo LIKE 'RV%' AND CheckNo = ''")));
    EXPECT_EQ(detached, static_cast<int>(deleted.size()));
    EXPECT_EQ(store.audit().size(), static_cast<size_t>(kBills));
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_EQ(store.script().boxes.size(), deleted.size());   // the deletions' questions only

    std::cout << "[ faults ] concurrent till: " << till.bills_ << " bills, " << till.orders_ << " orders, "
              << till.items_ << " items committed (" << duringCorrections - atStart
              << " bills while the corrections ran); "
              << renumbered.size() << " bills renumbered, " << deleted.size() << " deleted; " << checked
              << " rows checked\n";
}

}  // namespace
}  // namespace brevix::test::faults
