// The tills while a correction runs on PostgreSQL: a till writes one order item every 20 ms, each
// in a transaction of its own, and its longest wait is measured while a bill of 200 items is
// deleted and undone, and while another till holds a row lock for seconds as a correction starts.
// The reference is the same till's longest write over the same time without Brevix, in the same
// run: the correction takes its table locks all at once or none, and holds them only for its
// statements, so the till's longest write should stay near its reference.
#include "benchSections.h"
#include "benchSupport.h"

#include "corrections/correctionJournal.h"
#include "corrections/session.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "sampleStore.h"
#include "startup/storeConnection.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brevix::bench {

namespace {

const QString kBill = QStringLiteral("L240102001");

// A till on a connection of its own (its own thread): every 20 ms one order item of the next day
// in a transaction of its own. A write's time runs from its first statement to the end of its commit.
class ServerTill {
public:
    explicit ServerTill(const QString& odbc) : odbc_(odbc), thread_([this] { run(); }) {}
    ~ServerTill()
    {
        stop_ = true;
        thread_.join();
    }
    ServerTill(const ServerTill&) = delete;
    ServerTill& operator=(const ServerTill&) = delete;

    // The longest write that overlapped [from, to]; waits until a write that began after `to`
    // has ended, so that a write still waiting at `to` is counted whole.
    double longestDuring(double from, double to)
    {
        for (int i = 0; i < 3000 && lastStart_.load() <= to; ++i) QThread::msleep(5);
        for (int i = 0; i < 3000 && busy_.load(); ++i) QThread::msleep(5);
        const std::lock_guard<std::mutex> lock(mutex_);
        double longest = 0;
        for (const auto& [start, end] : writes_)
            if (end >= from && start <= to) longest = std::max(longest, end - start);
        return longest;
    }
    int writes() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(writes_.size());
    }
    QString error() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return error_;
    }

private:
    void run()
    {
        const QString name = QStringLiteral("brevix-bench-till");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(odbc_);
            if (!db.open()) fail(db.lastError().text());
            for (int n = 1; !stop_ && db.isOpen(); ++n) {
                const double start = nowMs();
                lastStart_ = start;
                busy_ = true;
                QSqlQuery q(db);
                const bool ok = db.transaction()
                    && q.exec(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, Qty, Price, "
                                             "ItemAmt) VALUES ('Q240103001', '2024-01-03', 'Q-1', 1, %1, 1, 10, 10)")
                                  .arg(n))
                    && db.commit();
                const double end = nowMs();
                busy_ = false;
                if (!ok) {
                    fail(q.lastError().text() + db.lastError().text());
                    db.rollback();
                    break;
                }
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    writes_.emplace_back(start, end);
                }
                const double next = start + 20;
                if (nowMs() < next) QThread::msleep(static_cast<unsigned long>(next - nowMs()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    void fail(const QString& why)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        error_ = why;
    }

    QString odbc_;
    std::atomic<bool> stop_{false}, busy_{false};
    std::atomic<double> lastStart_{0};
    mutable std::mutex mutex_;
    std::vector<std::pair<double, double>> writes_;
    QString error_;
    std::thread thread_;
};

// Another till that holds a row of the bill's items in an open transaction for holdMs, from a
// thread of its own; started() once the row is held.
class HoldingTill {
public:
    HoldingTill(const QString& odbc, int holdMs) : thread_([this, odbc, holdMs] { run(odbc, holdMs); })
    {
        for (int i = 0; i < 3000 && !held_ && !done_; ++i) QThread::msleep(2);
    }
    ~HoldingTill() { thread_.join(); }
    HoldingTill(const HoldingTill&) = delete;
    HoldingTill& operator=(const HoldingTill&) = delete;

private:
    void run(const QString& odbc, int holdMs)
    {
        const QString name = QStringLiteral("brevix-bench-holder");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(odbc);
            if (db.open() && db.transaction()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("UPDATE ORDERI SET Qty = Qty WHERE OrderPID = 'L-1' AND ItemSeq = 1"));
                held_ = true;
                QThread::msleep(static_cast<unsigned long>(holdMs));
                db.commit();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        done_ = true;
    }
    std::atomic<bool> held_{false}, done_{false};
    std::thread thread_;
};

void exec(const QString& sql) { gCNT->execute(sql); }

}  // namespace

void runTillLocks(Report& report, const BenchOptions& options)
{
    report.section(QStringLiteral("The tills while a correction runs (PostgreSQL, a till writing every 20 ms)"),
                   QStringLiteral("case                                                  till's longest wait   reference   ratio"));
    const QString admin = qEnvironmentVariable("BREVIX_TEST_ODBC");
    if (admin.isEmpty()) {
        report.note(QStringLiteral("skipped: BREVIX_TEST_ODBC is not set (scripts/bench.sh starts a server)"));
        report.missing(QStringLiteral("till's longest wait during a correction"), QStringLiteral("no server"));
        return;
    }
    const ConnectionString cs = freshDatabase(admin, QStringLiteral("brevix_bench_locks"));
    sample::StoreSpec spec;
    spec.day = options.day;
    spec.bills = options.startupBills;
    spec.odbc = cs.toOdbc();
    sample::createStore(spec);
    const QString connectionString = QStringLiteral("Provider=MSDASQL;") + cs.toOdbc();
    gCNT.reset();
    if (!ConnectADO(connectionString, gCNT)) throw std::runtime_error("the store did not open");
    basADODB_SetDBType();
    gJnlFile = QDir(options.work).filePath(QStringLiteral("locks.JNL"));
    QFile::remove(gJnlFile);

    // The bill of 200 items, with its order and an invoice.
    exec(QStringLiteral("INSERT INTO OCHECK (CheckNo, CheckDate, RNo, CheckAmt) VALUES ('%1', '2024-01-02', 990001, 2000)").arg(kBill));
    exec(QStringLiteral("INSERT INTO ORDERH (OrderDate, OrderPID, TblSeq, TblName, AreaNo, TblNo, CheckNo, RNo, OrderAmt) "
                        "VALUES ('2024-01-02', 'L-1', 1, 'L', '01', '01', '%1', 990002, 2000)").arg(kBill));
    exec(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, Qty, Price, ItemAmt) "
                        "SELECT '%1', '2024-01-02', 'L-1', 1, g, 1, 10, 10 FROM generate_series(1, 200) g").arg(kBill));
    exec(QStringLiteral("INSERT INTO INVOICE (InvNo, InvDate, CheckNo, InvAmt) VALUES ('LV00000001', '2024-01-02', '%1', 2000)").arg(kBill));

    CorrectionSession session(*gCNT);
    options.clock->realPauses = true;   // a correction's pauses between its tries for the locks are real
    options.prompts->boxes.clear();

    ServerTill till(cs.toOdbc());
    QThread::msleep(500);   // the till's first writes
    struct Phase {
        QString name;
        double from = 0, to = 0;
    };
    std::vector<Phase> phases;
    const auto timed = [&](const QString& name, const std::function<void()>& body) {
        Phase p{name, nowMs(), 0};
        body();
        p.to = nowMs();
        phases.push_back(p);
    };
    // The reference: the till alone, then beside a till holding a row.
    timed(QStringLiteral("reference: the till alone, 2 s"), [] { QThread::msleep(2000); });
    timed(QStringLiteral("reference: another till holds a row 2 s, no correction"),
          [&] { HoldingTill holder(cs.toOdbc(), 2000); });

    QString deletionOutcome, undoOutcome, heldOutcome, neverOutcome;
    const auto outcome = [&](const CorrectionOutcome& o) {
        if (o.failure) std::rethrow_exception(o.failure);
        return o.reload != Reload::None ? QStringLiteral("went through") : QStringLiteral("refused: ") + o.refusal;
    };
    timed(QStringLiteral("deletion of a 200-item bill"),
          [&] { deletionOutcome = outcome(session.DeleteBill(kBill, options.day)); });
    timed(QStringLiteral("its undo"), [&] {
        const std::vector<JournalEntry> entries = session.History(options.day);
        undoOutcome = !entries.empty() && Undoable(entries.front()) ? outcome(session.Undo(entries.front(), options.day))
                                                                   : QStringLiteral("not offered");
    });
    timed(QStringLiteral("a renumber while another till holds a row 2 s"), [&] {
        HoldingTill holder(cs.toOdbc(), 2000);
        heldOutcome = outcome(session.RenumberBill(kBill, QStringLiteral("002"), options.day));
    });
    timed(QStringLiteral("a renumber while another till holds a row 6 s"), [&] {
        HoldingTill holder(cs.toOdbc(), 6000);
        neverOutcome = outcome(session.RenumberBill(QStringLiteral("L240102002"), QStringLiteral("001"), options.day));
    });
    options.clock->realPauses = false;

    const double reference = till.longestDuring(phases[0].from, phases[0].to);
    const double heldReference = till.longestDuring(phases[1].from, phases[1].to);
    for (size_t i = 0; i < phases.size(); ++i) {
        const double longest = till.longestDuring(phases[i].from, phases[i].to);
        const double ref = i == 1 ? reference : (i >= 4 ? heldReference : reference);
        report.line(QStringLiteral("  %1 %2 ms %3 ms %4")
                        .arg(phases[i].name.leftJustified(52), fmt(longest).rightJustified(18), fmt(ref).rightJustified(9),
                             i == 0 ? QString() : fmt(ref > 0 ? longest / ref : 0, 2).rightJustified(7)));
        if (i >= 2)
            report.target(QStringLiteral("PostgreSQL till's longest wait: ") + phases[i].name, longest, 300, QStringLiteral("ms"));
    }
    report.note(QStringLiteral("deletion: %1; undo: %2; renumber beside a 2 s hold: %3; beside a 6 s hold: %4; the till wrote "
                               "%5 items")
                    .arg(deletionOutcome, undoOutcome, heldOutcome, neverOutcome)
                    .arg(till.writes()));
    if (!till.error().isEmpty()) report.note(QStringLiteral("the till failed: ") + till.error());
    gCNT.reset();
}

}  // namespace brevix::bench
