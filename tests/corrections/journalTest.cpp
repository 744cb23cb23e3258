// The correction journal and undo through the session, without a window, on SQLite and on the
// PostgreSQL test server: each of the five corrections undone returns every table to what it was,
// also under triggers that keep columns of their own; each refusal changes nothing and says why;
// a failed correction is not listed; entries left pending are settled on the audit rows that
// committed with them, and listed unconfirmed without; the journal outlives the program; a
// journal that cannot be written lets the correction go on, never waiting inside the store's
// transaction, and refuses an undo before it touches the store; rows come back exactly, NULLs,
// dates and decimals included; foreign keys among the tables are met.
#include "correctionStore.h"

#include "support/pgDatabase.h"

#include "corrections/correctionJournal.h"
#include "corrections/session.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "db/storeIdentity.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <sqlite3.h>

#include <functional>
#include <optional>

namespace brevix::test {
namespace {

AuditRow Audit(const QString& action, const QString& message)
{
    return {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("brevix"), action, message, true};
}

const StoreCase& Case(const char* name) { return StoreCaseNamed(name); }

// The history as the window lists it: each entry's user, workstation, action, content and state.
QList<QStringList> HistoryRows(CorrectionStore& store)
{
    QList<QStringList> rows;
    for (const JournalEntry& e : store.history()) rows << QStringList{e.userId, e.workstation, e.action, e.message, ListedState(e)};
    return rows;
}

QStringList HistoryRow(const StoreCase& c, const QString& state = QString())
{
    return {QStringLiteral("mgr"), QStringLiteral("WS01"), c.action, c.auditMessage, state};
}

QStringList UndoRow(const StoreCase& c, const QString& state = QString())
{
    return {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage, state};
}

// For each entry of the history, whether it is offered for undo.
std::vector<bool> Offered(CorrectionStore& store)
{
    std::vector<bool> offered;
    for (const JournalEntry& e : store.history()) offered.push_back(Undoable(e));
    return offered;
}

// Sets the state of the journal's entries that where finds, as a crash before their mark (or a lost
// mark) leaves them.
void SetJournalState(JournalState state, const QString& where)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(JournalFile().toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("UPDATE Correction SET State = %1 WHERE %2").arg(static_cast<int>(state)).arg(where).toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Runs c, which must fail at the store (the window reports it at the command's boundary).
void RunFailing(CorrectionStore& store, const StoreCase& c)
{
    const CorrectionOutcome outcome = store.run(c);
    EXPECT_TRUE(outcome.failure) << c.name;
    EXPECT_EQ(outcome.reload, Reload::None);
}

// Another process's write lock on the journal, held for as long as the object lives.
class JournalLock {
public:
    JournalLock()
    {
        { CorrectionJournal journal; }   // the file, as the program makes it
        EXPECT_EQ(sqlite3_open_v2(JournalFile().toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    ~JournalLock() { release(); }
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;
    void release()
    {
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// Every wait of a busy SQLite connection opened while the object lives (such as the journal, once
// the program opens it), told apart by whether the store's transaction was open at the time: the
// default file system of SQLite as it was, with its sleep between two tries for a lock noted.
class JournalWaits {
public:
    explicit JournalWaits(CorrectionStore& store) : store_(store)
    {
        original_ = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs wrapper;
        wrapper = *original_;
        wrapper.zName = "brevix-test-waits";
        real_ = original_;
        wrapper.xSleep = [](sqlite3_vfs*, int us) {
            if (current_) ++(current_->store_.storeInTransaction() ? current_->inside : current_->outside);
            return real_->xSleep(real_, us);
        };
        current_ = this;
        sqlite3_vfs_register(&wrapper, 1);
    }
    ~JournalWaits()
    {
        sqlite3_vfs_register(original_, 1);
        current_ = nullptr;
    }
    JournalWaits(const JournalWaits&) = delete;
    JournalWaits& operator=(const JournalWaits&) = delete;

    int inside = 0;    // waits while the store's transaction was open
    int outside = 0;

private:
    static inline JournalWaits* current_ = nullptr;
    static inline sqlite3_vfs* real_ = nullptr;   // connections opened meanwhile sleep on it for good
    CorrectionStore& store_;
    sqlite3_vfs* original_ = nullptr;
};

Backend BackendOf(Backend backend) { return backend; }
template <class Case>
Backend BackendOf(const std::tuple<Backend, Case>& param)
{
    return std::get<0>(param);
}

// The one fixture: the store of kDay with a session on it, on the backend of the parameter.
template <class Param>
class OnStore : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        if (backend() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(backend()));
    }
    Backend backend() const { return BackendOf(this->GetParam()); }
    bool sqlite() const { return backend() == Backend::SQLite; }

    CorrectionStore store;
};

template <class Case>
std::string ParamName(const ::testing::TestParamInfo<std::tuple<Backend, Case>>& info)
{
    return BackendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

const auto kBothStores = ::testing::Values(Backend::SQLite, Backend::PostgreSQL);

// ---------------------------------------------------------------------------------------------
// Each of the five, undone.

using EachOfTheFive = OnStore<std::tuple<Backend, StoreCase>>;

TEST_P(EachOfTheFive, IsUndoneToEveryTableAsItWas)
{
    const StoreCase& c = std::get<1>(GetParam());
    StoreDump expected = store.dump();
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
    const CorrectionOutcome done = store.run(c);
    EXPECT_EQ(Shown(done), c.messages);
    ASSERT_EQ(ErrorLog(), QString());
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c)});

    const CorrectionOutcome undone = store.undo(0);

    EXPECT_EQ(Shown(undone), QStringList{QStringLiteral("復原完成")});
    EXPECT_EQ(undone.refusal, QString());
    EXPECT_FALSE(undone.failure);
    EXPECT_FALSE(undone.nextBillNumber);
    EXPECT_EQ(undone.reload, done.reload);
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
    // The history lists the undo beside the correction, now undone; neither is offered again, and
    // the undo of the undone one does nothing.
    EXPECT_EQ(HistoryRows(store), (QList<QStringList>{UndoRow(c), HistoryRow(c, QStringLiteral("已復原"))}));
    EXPECT_EQ(Offered(store), (std::vector<bool>{false, false}));
    const CorrectionOutcome again = store.session().Undo(store.history().at(1), kDay);
    EXPECT_TRUE(Shown(again).isEmpty());
    EXPECT_EQ(again.refusal, QString());
    EXPECT_EQ(again.reload, Reload::None);
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
}

// A correction whose rows the journal cannot keep says so before its question: the session's note
// for it, and the history lists it as one that cannot be undone.
TEST_P(EachOfTheFive, ItsNoteSaysBeforehandWhenItCouldNotBeUndone)
{
    const StoreCase& c = std::get<1>(GetParam());
    const auto note = [&] {
        CorrectionSession& s = store.session();
        if (c.name == "DeleteBill") return s.BillDeletionNote(c.row);
        if (c.name == "ChangeBill") return s.BillRenumberNote(c.row);
        if (c.name == "ResetNextBill") return s.NextBillNote(kDay);
        if (c.name == "ChangeOrder") return s.OrderRenumberNote(c.row, kDay);
        return s.NextTableNote(QStringLiteral("03"), QStringLiteral("12"), kDay);
    };
    EXPECT_EQ(note(), QString());
    const QScopedValueRollback keep(gJnlFile, store.folder().file(QStringLiteral("journal")));
    ASSERT_TRUE(QDir().mkpath(gJnlFile));   // a folder where the file should be
    EXPECT_EQ(note(), kCannotUndo);

    EXPECT_EQ(Shown(store.run(c)), c.messages);

    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c, QStringLiteral("無法復原"))});
    EXPECT_EQ(Offered(store), std::vector<bool>{false});
}

INSTANTIATE_TEST_SUITE_P(Journal, EachOfTheFive, ::testing::Combine(kBothStores, ::testing::ValuesIn(FiveStoreCases())),
                         ParamName<StoreCase>);

// ---------------------------------------------------------------------------------------------
// Columns a trigger maintains, as POS schemas keep them: a row version and a last-modified time on
// every table a correction changes. The journal compares with the rows as the correction's
// statements and the triggers left them, and the undo's own statements leave those columns to
// their triggers: every undo goes through, and the store is what it was apart from them. On
// PostgreSQL the tables also carry a GENERATED ALWAYS identity and a timestamp(6) default, and the
// bill and order numbers are char(12).

const QStringList& ChangedTables()
{
    static const QStringList tables = {QStringLiteral("OCHECK"), QStringLiteral("ORDERH"), QStringLiteral("ORDERI"),
                                       QStringLiteral("INVOICE"), QStringLiteral("xxNo")};
    return tables;
}

void KeepByTrigger(CorrectionStore& store)
{
    const bool sqlite = store.backend() == Backend::SQLite;
    if (!sqlite)
        Exec(QStringLiteral("CREATE FUNCTION kept() RETURNS trigger LANGUAGE plpgsql AS "
                            "'BEGIN NEW.rowver := OLD.rowver + 1; NEW.modifiedat := clock_timestamp(); RETURN NEW; END'"));
    for (const QString& table : ChangedTables()) {
        if (sqlite) {
            Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN RowVer INTEGER NOT NULL DEFAULT 0").arg(table));
            Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN ModifiedAt TEXT").arg(table));
            Exec(QStringLiteral("CREATE TRIGGER kept_%1 AFTER UPDATE ON %1 BEGIN UPDATE %1 SET RowVer = OLD.RowVer + 1, "
                                "ModifiedAt = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE rowid = NEW.rowid; END")
                     .arg(table));
        } else {
            Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN RowVer integer NOT NULL DEFAULT 0, "
                                "ADD COLUMN ModifiedAt timestamp(6) DEFAULT clock_timestamp()").arg(table));
            Exec(QStringLiteral("CREATE TRIGGER kept_%1 BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION kept()").arg(table));
        }
    }
}

// Rows whose version the triggers moved; then the columns and triggers go.
int DropTriggerColumns(CorrectionStore& store)
{
    const bool sqlite = store.backend() == Backend::SQLite;
    int bumped = 0;
    for (const QString& table : ChangedTables()) {
        bumped += Count(Statement(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RowVer > 0").arg(table)));
        Exec(sqlite ? QStringLiteral("DROP TRIGGER kept_%1").arg(table) : QStringLiteral("DROP TRIGGER kept_%1 ON %1").arg(table));
        for (const char* column : {"RowVer", "ModifiedAt"})
            Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, QLatin1String(column)));
    }
    return bumped;
}

class UndoUnderTriggers : public EachOfTheFive {};

TEST_P(UndoUnderTriggers, GoesThroughAndLeavesTheirColumnsToThem)
{
    StoreCase c = std::get<1>(GetParam());
    if (!sqlite()) {
        for (const QString& table : ChangedTables())
            Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN RowId integer GENERATED ALWAYS AS IDENTITY, "
                                "ADD COLUMN CreatedAt timestamp(6) DEFAULT clock_timestamp()").arg(table));
        const char* keys[][2] = {{"OCHECK", "CheckNo"}, {"ORDERH", "CheckNo"}, {"ORDERH", "OrderPID"},
                                 {"ORDERI", "RefCheckNo"}, {"ORDERI", "OrderPID"}, {"INVOICE", "CheckNo"}};
        for (const auto& [table, column] : keys)
            Exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE char(12)").arg(QLatin1String(table), QLatin1String(column)));
        c.row = c.row.leftJustified(12);   // as the list shows a fixed-width key
    }
    StoreDump expected = store.dump();
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
    KeepByTrigger(store);
    store.run(c);
    ASSERT_EQ(ErrorLog(), QString());

    const CorrectionOutcome undone = store.undo(0);

    EXPECT_EQ(Shown(undone), QStringList{QStringLiteral("復原完成")});
    EXPECT_EQ(undone.refusal, QString());
    EXPECT_EQ(HistoryRows(store).value(1), HistoryRow(c, QStringLiteral("已復原")));
    EXPECT_GT(DropTriggerColumns(store), 0) << "the triggers kept their columns";
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Journal, UndoUnderTriggers, ::testing::Combine(kBothStores, ::testing::ValuesIn(FiveStoreCases())),
                         ParamName<StoreCase>);

// ---------------------------------------------------------------------------------------------
// Refusals: the store moved on since the correction; the undo changes nothing and says why.

struct UndoRefusal {
    std::string name;
    const char* correction;
    std::function<void(CorrectionStore&)> meddle;   // what happened to the store since
    QString reason;
};

void PrintTo(const UndoRefusal& r, std::ostream* os) { *os << r.name; }

const std::vector<UndoRefusal>& UndoRefusals()
{
    const QString taken = QStringLiteral("單號已存在");
    const QString orderTaken = QStringLiteral("桌次番號已存在");
    const QString changed = QStringLiteral("資料已被修改");
    static const std::vector<UndoRefusal> cases = {
        {"DeletedBillNumberTakenAgain", "DeleteBill",
         [](CorrectionStore&) { Exec(InsertBill(QStringLiteral("A240102960"), kOtherDay, 990)); }, taken},
        {"OldBillNumberTakenAgain", "ChangeBill",
         [](CorrectionStore&) { Exec(InsertBill(QStringLiteral("A240102960"), kDay, 990)); }, taken},
        {"RenumberedBillsItemChanged", "ChangeBill",
         [](CorrectionStore&) { Exec(QStringLiteral("UPDATE ORDERI SET Qty = 9 WHERE RefCheckNo = 'A240102961' AND ItemSeq = 2")); },
         changed},
        {"RenumberedBillGotAnInvoice", "ChangeBill",
         [](CorrectionStore&) { Exec(InsertInvoice(QStringLiteral("ZN00000001"), QStringLiteral("A240102961"), kDay)); }, changed},
        {"NextBillNumberIssuedSince", "ResetNextBill",
         [](CorrectionStore&) { Exec(QStringLiteral("UPDATE xxNo SET NoNext = 8 WHERE NoCode = 'CK' AND NoBy = '20240102'")); },
         changed},
        {"OldOrderNumberTakenAgain", "ChangeOrder",
         [](CorrectionStore&) {
             Exec(InsertOrder(QStringLiteral("T-7"), 7, QStringLiteral("T"), QStringLiteral("03"), QStringLiteral("12"),
                              QStringLiteral("A240102970"), kDay, 990));
         },
         orderTaken},
        {"RenumberedOrdersItemChanged", "ChangeOrder",
         [](CorrectionStore&) { Exec(QStringLiteral("UPDATE ORDERI SET Qty = 4 WHERE OrderPID = 'T-11' AND ItemSeq = 1")); },
         changed},
        {"TableNumberIssuedSince", "ResetNextOrder",
         [](CorrectionStore&) { Exec(QStringLiteral("UPDATE xxNo SET NoNext = 21 WHERE NoCode = '0312' AND NoBy = '20240102'")); },
         changed},
        // The deleted bill's order number S-1 given to another bill's order (a renumber onto the
        // number the deletion freed): two orders S-1 would share the day.
        {"DeletedBillsOrderNumberTakenAgain", "DeleteBill",
         [](CorrectionStore&) {
             Exec(InsertOrder(QStringLiteral("S-1"), 1, QStringLiteral("S"), QStringLiteral("01"), QStringLiteral("40"),
                              QStringLiteral("A240102950"), kDay, 990));
         },
         orderTaken},
        {"DeletedBillsOrderNumberHeldByAnItem", "DeleteBill",
         [](CorrectionStore&) { Exec(InsertItem(QStringLiteral("A240102950"), QStringLiteral("S-1"), 1, 1, kDay)); }, orderTaken},
        // The bill's number written since by a till into an item or an invoice of another bill.
        {"DeletedBillNumberHeldByAnItem", "DeleteBill",
         [](CorrectionStore&) { Exec(InsertItem(QStringLiteral("A240102960"), QStringLiteral("T-5"), 5, 3, kDay)); }, taken},
        {"DeletedBillNumberHeldByAnInvoice", "DeleteBill",
         [](CorrectionStore&) { Exec(InsertInvoice(QStringLiteral("ZN00000002"), QStringLiteral("A240102960"), kDay)); }, taken},
        {"DeletedBillNumberHeldByAnOrder", "DeleteBill",
         [](CorrectionStore&) {
             Exec(InsertOrder(QStringLiteral("T-30"), 30, QStringLiteral("T"), QStringLiteral("03"), QStringLiteral("12"),
                              QStringLiteral("A240102960"), kDay, 990));
         },
         taken},
        // The invoice the deletion detached was given to another bill since: the undo cannot give it
        // back, so it gives back nothing.
        {"DetachedInvoiceAttachedElsewhere", "DeleteBill",
         [](CorrectionStore&) { Exec(QStringLiteral("UPDATE INVOICE SET CheckNo = 'A240102950' WHERE InvNo = 'ZZ0000903'")); },
         changed},
        {"OldBillNumberHeldByAnItem", "ChangeBill",
         [](CorrectionStore&) { Exec(InsertItem(QStringLiteral("A240102960"), QStringLiteral("T-5"), 5, 3, kDay)); }, taken},
        // A reset set back onto a serial taken since: bill ...006 renumbered into being, or table T's
        // order T-40, exactly what the resets themselves refuse.
        {"RestoredNextBillNumberTaken", "ResetNextBill",
         [](CorrectionStore&) { Exec(InsertBill(QStringLiteral("A240102006"), kDay, 990)); }, taken},
        {"RestoredNextTableNumberTaken", "ResetNextOrder",
         [](CorrectionStore&) {
             Exec(InsertOrder(QStringLiteral("T-40"), 40, QStringLiteral("T"), QStringLiteral("03"), QStringLiteral("12"),
                              QStringLiteral("A240102970"), kDay, 990));
         },
         orderTaken},
    };
    return cases;
}

using UndoRefused = OnStore<std::tuple<Backend, UndoRefusal>>;

TEST_P(UndoRefused, ChangesNothingAndSaysWhy)
{
    const UndoRefusal& r = std::get<1>(GetParam());
    const StoreCase& c = Case(r.correction);
    store.run(c);
    r.meddle(store);
    const StoreDump before = store.dump();

    const CorrectionOutcome undone = store.undo(0);

    EXPECT_EQ(undone.refusal, QStringLiteral("無法復原:") + r.reason);
    EXPECT_TRUE(Shown(undone).isEmpty());
    EXPECT_EQ(undone.reload, Reload::None);
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
    // Still listed as it was, and still offered.
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c)});
    EXPECT_EQ(Offered(store), std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(Journal, UndoRefused, ::testing::Combine(kBothStores, ::testing::ValuesIn(UndoRefusals())),
                         ParamName<UndoRefusal>);

// ---------------------------------------------------------------------------------------------
// Entries left pending (a crash between the entry and the commit, a lost or failed mark, an error
// at the commit) are settled as done on the audit row that committed with them, never on what the
// store shows of the bills; without it they are listed as unconfirmed and not offered.

struct Settling {
    std::string name;
    std::function<void(CorrectionStore&)> steps;   // the corrections, and what happened since
    QList<QStringList> rows;                    // the history then, newest first
    std::vector<bool> offered;
};

void PrintTo(const Settling& c, std::ostream* os) { *os << c.name; }

const std::vector<Settling>& Settlings()
{
    const QString unconfirmed = QStringLiteral("未確認");
    const QStringList undo = {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("復原"),
                              QStringLiteral("復原:") + Case("DeleteBill").auditMessage, unconfirmed};
    static StoreCase renumberedAgain = [] {
        StoreCase c = Case("ChangeBill");
        c.row = QStringLiteral("A240102961");
        c.typed = QStringLiteral("962");
        c.auditMessage = QStringLiteral("單號:A240102961->A240102962");
        return c;
    }();
    static const std::vector<Settling> cases = {
        // The deletion never committed; the bill was renumbered since, so its number is gone.
        {"ADeletionThatNeverCommittedIsNotDoneWhenItsBillIsRenumbered",
         [](CorrectionStore& s) {
             s.injectCommitFailure();
             RunFailing(s, Case("DeleteBill"));
             s.removeInjectedFailures();
             SetJournalState(JournalState::Pending, QStringLiteral("Command = 'BillDeletion'"));
             s.run(Case("ChangeBill"));
         },
         {HistoryRow(Case("ChangeBill")), HistoryRow(Case("DeleteBill"), unconfirmed)}, {true, false}},
        // The undo rolled back and its mark was lost; a till reused the bill's number since.
        {"AnUndoThatRolledBackIsNotDoneWhenATillReusesTheNumber",
         [](CorrectionStore& s) {
             s.run(Case("DeleteBill"));
             s.injectFailure(QStringLiteral("ORDERI"), QStringLiteral("INSERT"));
             EXPECT_TRUE(s.undo(0).refusal.startsWith(QStringLiteral("無法復原:")));
             s.removeInjectedFailures();
             SetJournalState(JournalState::Pending, QStringLiteral("Command = 'Undo'"));
             SetJournalState(JournalState::Undone, QStringLiteral("Command = 'BillDeletion'"));
             Exec(InsertBill(QStringLiteral("A240102960"), kDay, 990));
         },
         {undo, HistoryRow(Case("DeleteBill"), unconfirmed)}, {false, false}},
        // The renumbering happened, its mark was lost, and the bill was renumbered again.
        {"ARenumberWhoseMarkWasLostStaysAfterASecondRenumber",
         [](CorrectionStore& s) {
             s.run(Case("ChangeBill"));
             SetJournalState(JournalState::Pending, QStringLiteral("1 = 1"));
             s.run(renumberedAgain);
         },
         {HistoryRow(renumberedAgain), HistoryRow(Case("ChangeBill"))}, {true, true}},
        // Marks lost after the commits; a till put the order's number back since.
        {"CommittedCorrectionsWhoseMarksWereLostAreDone",
         [](CorrectionStore& s) {
             s.run(Case("ResetNextBill"));
             s.run(Case("ChangeOrder"));
             SetJournalState(JournalState::Pending, QStringLiteral("1 = 1"));
             for (const char* table : {"ORDERH", "ORDERI"})
                 Exec(QStringLiteral("UPDATE %1 SET OrderPID = 'T-7', TblSeq = 7 WHERE OrderPID = 'T-11'").arg(QLatin1String(table)));
         },
         {HistoryRow(Case("ChangeOrder")), HistoryRow(Case("ResetNextBill"))}, {true, true}},
        // An error at the commit while the store still answers: the store refused the commit and
        // rolled it back, so the correction is known to have failed and is not listed.
        {"AnErrorAtTheCommitTheStoreAnsweredIsKnownToHaveFailed",
         [](CorrectionStore& s) {
             s.injectCommitFailure();
             RunFailing(s, Case("ChangeBill"));
             s.removeInjectedFailures();
         },
         {}, {}},
        // The same, with the mark of its failure lost: the server may have committed; here it did not.
        {"AnErrorAtTheCommitWhoseMarkWasLostLeavesItUnconfirmed",
         [](CorrectionStore& s) {
             s.injectCommitFailure();
             RunFailing(s, Case("ChangeBill"));
             s.removeInjectedFailures();
             SetJournalState(JournalState::Pending, QStringLiteral("1 = 1"));
         },
         {HistoryRow(Case("ChangeBill"), unconfirmed)}, {false}},
        // The audit row failed behind its savepoint: the correction committed without evidence.
        {"ACorrectionWithoutItsAuditRowStaysUnconfirmed",
         [](CorrectionStore& s) {
             s.injectFailure(QStringLiteral("xxAPLOG"), QStringLiteral("INSERT"));
             s.run(Case("ResetNextBill"));
             s.removeInjectedFailures();
             SetJournalState(JournalState::Pending, QStringLiteral("1 = 1"));
         },
         {HistoryRow(Case("ResetNextBill"), unconfirmed)}, {false}},
        // The same reset twice, the second failing at its commit: one audit row is evidence for one
        // entry only.
        {"OneAuditRowSettlesOneEntry",
         [](CorrectionStore& s) {
             s.run(Case("ResetNextBill"));
             s.injectCommitFailure();
             RunFailing(s, Case("ResetNextBill"));
             s.removeInjectedFailures();
             SetJournalState(JournalState::Pending, QStringLiteral("Id = (SELECT MAX(Id) FROM Correction)"));
         },
         {HistoryRow(Case("ResetNextBill"), unconfirmed), HistoryRow(Case("ResetNextBill"))}, {false, true}},
    };
    return cases;
}

using PendingEntries = OnStore<std::tuple<Backend, Settling>>;

TEST_P(PendingEntries, AreSettledOnTheirAuditRows)
{
    const Settling& c = std::get<1>(GetParam());
    c.steps(store);
    store.script().boxes.clear();

    EXPECT_EQ(HistoryRows(store), c.rows);
    EXPECT_EQ(Offered(store), c.offered);
    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    // Settled the same way after a restart.
    store.restart();
    EXPECT_EQ(HistoryRows(store), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Journal, PendingEntries, ::testing::Combine(kBothStores, ::testing::ValuesIn(Settlings())),
                         ParamName<Settling>);

// ---------------------------------------------------------------------------------------------
// The journal around the corrections.

using JournalOnStore = OnStore<Backend>;

TEST_P(JournalOnStore, AFailedCorrectionIsNotListed)
{
    store.injectFailure(QStringLiteral("ORDERI"), QStringLiteral("DELETE"));
    RunFailing(store, Case("DeleteBill"));
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{});
    // It failed before its entry was due (just before the commit): the journal holds none.
    CorrectionJournal journal;
    EXPECT_TRUE(journal.entries(StoreIdentity(*gCNT), MaskPasswords(gCNT->connectionString()), kDay).empty());
}

TEST_P(JournalOnStore, OneEntryThatCannotBeSettledHidesNoOther)
{
    // The renumbering's mark was lost; the journal is locked by another process, so that settling
    // it can't be written down.
    store.run(Case("ResetNextBill"));
    store.run(Case("ChangeOrder"));
    SetJournalState(JournalState::Pending, QStringLiteral("Command = 'OrderRenumber'"));
    const QList<QStringList> both{HistoryRow(Case("ChangeOrder")), HistoryRow(Case("ResetNextBill"))};
    {
        JournalLock lock;
        EXPECT_EQ(HistoryRows(store), both);
        EXPECT_EQ(Offered(store), (std::vector<bool>{true, true}));
        EXPECT_TRUE(ErrorLog().contains(QStringLiteral("MarkJournal"))) << ErrorLog().toStdString();
    }
    // Settled for good once the journal can be written.
    EXPECT_EQ(HistoryRows(store), both);
    CorrectionJournal journal;
    for (const JournalEntry& e : journal.entries(StoreIdentity(*gCNT), MaskPasswords(gCNT->connectionString()), kDay))
        EXPECT_EQ(e.state, JournalState::Done) << e.command.toStdString();

    // The audit table can't be read: the entry left pending stays unconfirmed, the other is listed.
    SetJournalState(JournalState::Pending, QStringLiteral("Command = 'OrderRenumber'"));
    Exec(QStringLiteral("ALTER TABLE xxAPLOG RENAME TO xxAPLOG_away"));
    EXPECT_EQ(HistoryRows(store),
              (QList<QStringList>{HistoryRow(Case("ChangeOrder"), QStringLiteral("未確認")), HistoryRow(Case("ResetNextBill"))}));
    EXPECT_EQ(Offered(store), (std::vector<bool>{false, true}));
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("ReadJournal"))) << ErrorLog().toStdString();
    Exec(QStringLiteral("ALTER TABLE xxAPLOG_away RENAME TO xxAPLOG"));
    EXPECT_TRUE(store.script().boxes.empty());
}

// A correction with the journal locked by another process goes on without an entry, and the
// journal never waits for the lock while the store's transaction is open (a till would wait).
TEST_P(JournalOnStore, ALockedJournalNeverHoldsTheStoreDuringACorrection)
{
    JournalWaits waits(store);
    JournalLock lock;
    const StoreCase& c = Case("ChangeBill");
    StoreDump expected = store.dump();
    c.change(expected);
    AddAudit(expected, Audit(c.action, c.auditMessage));

    EXPECT_EQ(Shown(store.run(c)), c.messages);

    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(waits.inside, 0);
    EXPECT_TRUE(store.script().boxes.empty());
    EXPECT_EQ(ErrorRecords(ErrorLog()), 1);
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("WriteJournal"))) << ErrorLog().toStdString();
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c, QStringLiteral("無法復原"))});
    EXPECT_EQ(Offered(store), std::vector<bool>{false});
}

// An undo whose entry and mark can't be written first is refused before it touches the store;
// no undo is ever unrecorded, so none can be applied twice.
TEST_P(JournalOnStore, ALockedJournalRefusesAnUndoBeforeItTouchesTheStore)
{
    JournalWaits waits(store);
    const StoreCase& c = Case("DeleteBill");
    StoreDump undone = store.dump();
    AddAudit(undone, Audit(c.action, c.auditMessage));
    AddAudit(undone, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
    store.run(c);
    const StoreDump before = store.dump();
    {
        JournalLock lock;
        const CorrectionOutcome refused = store.undo(0);
        EXPECT_EQ(refused.refusal, QStringLiteral("無法復原:修改紀錄無法寫入"));
        EXPECT_TRUE(SameStore(before, store.dump()));
        EXPECT_EQ(waits.inside, 0);
        EXPECT_TRUE(ErrorLog().contains(QStringLiteral("WriteJournal"))) << ErrorLog().toStdString();
    }
    // Still offered; undone once; after a restart not again.
    EXPECT_EQ(Shown(store.undo(0)), QStringList{QStringLiteral("復原完成")});
    EXPECT_TRUE(SameStore(undone, store.dump()));
    EXPECT_EQ(HistoryRows(store), (QList<QStringList>{UndoRow(c), HistoryRow(c, QStringLiteral("已復原"))}));
    store.restart();
    EXPECT_EQ(Offered(store), (std::vector<bool>{false, false}));
}

// A correction whose saved rows can't be read (on a server, a failed read would abort the whole
// transaction) goes on without an entry.
TEST_P(JournalOnStore, ACorrectionWhoseSavedRowsCannotBeReadGoesOn)
{
    Exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN \"Group\" NUMERIC(10,2)"));
    Exec(QStringLiteral("UPDATE ORDERI SET \"Group\" = 1.25"));
    const StoreCase& c = Case("DeleteBill");
    StoreDump expected = store.dump();
    c.change(expected);
    AddAudit(expected, Audit(c.action, c.auditMessage));

    const CorrectionOutcome done = store.run(c);

    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(Shown(done), c.messages);
    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    const bool unsaved = ErrorLog().contains(QStringLiteral("WriteJournal"));
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c, unsaved ? QStringLiteral("無法復原") : QString())});
}

TEST_P(JournalOnStore, SurvivesARestartOfTheProgram)
{
    const StoreCase& c = Case("DeleteBill");
    StoreDump expected = store.dump();
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
    store.run(c);

    store.restart();
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c)});
    store.undo(0);
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
}

TEST_P(JournalOnStore, AJournalThatCannotBeWrittenLetsTheCorrectionGoOn)
{
    const QScopedValueRollback keep(gJnlFile, store.folder().file(QStringLiteral("journal")));
    ASSERT_TRUE(QDir().mkpath(gJnlFile));   // a folder where the file should be
    const StoreCase& c = Case("ChangeBill");
    StoreDump expected = store.dump();
    c.change(expected);
    AddAudit(expected, Audit(c.action, c.auditMessage));

    const CorrectionOutcome done = store.run(c);

    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(Shown(done), c.messages);
    EXPECT_EQ(ErrorRecords(ErrorLog()), 1);
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("WriteJournal"))) << ErrorLog().toStdString();
    EXPECT_TRUE(store.script().boxes.empty());
    // The history says it cannot be undone.
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c, QStringLiteral("無法復原"))});
    EXPECT_EQ(Offered(store), std::vector<bool>{false});
}

TEST_P(JournalOnStore, ListsTheCorrectionsOfTheOperationDayOnThisStoreNewestFirst)
{
    store.run(Case("ResetNextBill"));
    store.run(Case("ChangeOrder"));
    EXPECT_EQ(HistoryRows(store), (QList<QStringList>{HistoryRow(Case("ChangeOrder")), HistoryRow(Case("ResetNextBill"))}));

    // Another day lists nothing.
    EXPECT_TRUE(store.session().History(kOtherDay).empty());

    // Another store (the same journal file, another store) lists nothing either.
    CorrectionJournal journal;
    EXPECT_TRUE(journal.entries(QStringLiteral("SQLite|/elsewhere/other.db|1:2"), QStringLiteral("Provider=SQLite;Data Source=other.db"), kDay).empty());
    EXPECT_EQ(journal.entries(StoreIdentity(*gCNT), MaskPasswords(gCNT->connectionString()), kDay).size(), 2u);
}

// The history keeps the order the corrections were made in, the journal's, whatever the clock
// said; one the journal could not keep comes after the last it kept before it.
TEST_P(JournalOnStore, ListsInTheJournalsOrderWhateverTheClockSaid)
{
    const char* const made[] = {"ResetNextBill", "ChangeOrder", "ChangeBill", "ResetNextBill"};
    QTime clock(12, 0);
    for (const char* name : made) {
        store.clock().setNow(QDateTime(kDay, clock));
        clock = clock.addSecs(-3600);   // set back an hour before the next one
        std::optional<JournalLock> lock;   // the renumbering with the journal locked: no entry
        if (QLatin1String(name) == QLatin1String("ChangeBill")) lock.emplace();
        store.run(Case(name));
    }
    EXPECT_EQ(HistoryRows(store),
              (QList<QStringList>{HistoryRow(Case("ResetNextBill")), HistoryRow(Case("ChangeBill"), QStringLiteral("無法復原")),
                                  HistoryRow(Case("ChangeOrder")), HistoryRow(Case("ResetNextBill"))}));
}

// Rows come back exactly: NULLs, a date with milliseconds, decimals with their scale, a
// floating-point value, blanks around a text.
TEST_P(JournalOnStore, RowsComeBackExactly)
{
    const bool sqlite = GetParam() == Backend::SQLite;
    const QString timestamp = sqlite ? QStringLiteral("DATETIME") : QStringLiteral("timestamp");
    const QString real = sqlite ? QStringLiteral("REAL") : QStringLiteral("double precision");
    Exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN Discount NUMERIC(10,2)"));
    Exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN Weight %1").arg(real));
    Exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN ServedAt %1").arg(timestamp));
    Exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN Note VARCHAR(20)"));
    Exec(QStringLiteral("ALTER TABLE ORDERH ADD COLUMN Ratio NUMERIC"));
    Exec(QStringLiteral("UPDATE ORDERI SET Discount = 1.50, Weight = 0.1, ServedAt = '2024-01-02 12:34:56.789', "
                        "Note = '  a note  ' WHERE RefCheckNo = 'A240102960' AND ItemSeq = 1"));
    Exec(QStringLiteral("UPDATE ORDERI SET Weight = 1e-7 WHERE RefCheckNo = 'A240102960' AND ItemSeq = 2"));
    Exec(QStringLiteral("UPDATE ORDERH SET Ratio = 12.500 WHERE CheckNo = 'A240102960'"));
    // The values as the store keeps them, read by the store itself.
    const QString exact = sqlite
        ? QStringLiteral("SELECT ItemSeq || '|' || quote(Discount) || '|' || typeof(Discount) || '|' || quote(Weight) || '|' "
                         "|| quote(ServedAt) || '|' || quote(Note) || '|' || quote(Ratio) || '|' || typeof(Ratio) "
                         "FROM ORDERI JOIN ORDERH USING (OrderDate, OrderPID) WHERE RefCheckNo = 'A240102960' "
                         "ORDER BY ItemSeq")
        : QStringLiteral("SELECT ItemSeq || '|' || COALESCE(Discount::text, 'null') || '|' || COALESCE(Weight::text, 'null') "
                         "|| '|' || COALESCE(ServedAt::text, 'null') || '|' || COALESCE('[' || Note || ']', 'null') || '|' "
                         "|| COALESCE(Ratio::text, 'null') FROM ORDERI JOIN ORDERH USING (OrderDate, OrderPID) "
                         "WHERE RefCheckNo = 'A240102960' ORDER BY ItemSeq");
    const QStringList before = Column(Statement(exact));
    ASSERT_EQ(before.size(), 2);
    StoreDump expected = store.dump();
    const StoreCase& c = Case("DeleteBill");
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));

    store.run(c);
    store.undo(0);

    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(Column(Statement(exact)), before);
    EXPECT_EQ(ErrorLog(), QString());
}

// Every column type comes back exact, and the columns a store computes are left to it: a
// timestamp's microseconds and a time's fraction, a decimal's scale, a column named with a keyword
// ("Group", which the journal's own reads must quote too), a generated column, and on PostgreSQL a
// GENERATED ALWAYS identity, which goes back with its value.
TEST_P(JournalOnStore, EveryColumnTypeComesBack)
{
    const bool sqlite = GetParam() == Backend::SQLite;
    const QStringList columns = sqlite
        ? QStringList{QStringLiteral("\"Group\" VARCHAR(10)"), QStringLiteral("Twice INTEGER GENERATED ALWAYS AS (Qty * 2) VIRTUAL"),
                      QStringLiteral("ServedAt DATETIME"), QStringLiteral("PrepTime TIME"), QStringLiteral("Discount NUMERIC(12,4)")}
        : QStringList{QStringLiteral("\"Group\" varchar(10)"), QStringLiteral("Twice integer GENERATED ALWAYS AS (Qty * 2) STORED"),
                      QStringLiteral("ServedAt timestamp(6)"), QStringLiteral("PrepTime time(6)"),
                      QStringLiteral("Discount numeric(12,4)"), QStringLiteral("LineId integer GENERATED ALWAYS AS IDENTITY")};
    for (const QString& column : columns) Exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN ") + column);
    Exec(QStringLiteral("UPDATE ORDERI SET \"Group\" = 'g1', ServedAt = '2024-01-02 12:34:56.789123', "
                        "PrepTime = '00:12:34.567891', Discount = 1.2345 WHERE RefCheckNo = 'A240102960' AND ItemSeq = 1"));
    Exec(QStringLiteral("UPDATE ORDERI SET ServedAt = '2024-01-02 23:59:59.000001' WHERE RefCheckNo = 'A240102960' AND ItemSeq = 2"));
    const QString exact = sqlite
        ? QStringLiteral("SELECT ItemSeq || '|' || quote(\"Group\") || '|' || Twice || '|' || quote(ServedAt) || '|' || "
                         "quote(PrepTime) || '|' || quote(Discount) FROM ORDERI WHERE RefCheckNo = 'A240102960' ORDER BY ItemSeq")
        : QStringLiteral("SELECT ItemSeq || '|' || COALESCE(\"Group\", 'null') || '|' || Twice || '|' || ServedAt::text || '|' || "
                         "COALESCE(PrepTime::text, 'null') || '|' || COALESCE(Discount::text, 'null') || '|' || LineId "
                         "FROM ORDERI WHERE RefCheckNo = 'A240102960' ORDER BY ItemSeq");
    const QStringList before = Column(Statement(exact));
    ASSERT_EQ(before.size(), 2);
    EXPECT_TRUE(before.first().contains(QStringLiteral("56.789123"))) << before.first().toStdString();
    StoreDump expected = store.dump();
    const StoreCase& c = Case("DeleteBill");
    AddAudit(expected, Audit(c.action, c.auditMessage));
    AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));

    store.run(c);
    EXPECT_EQ(ErrorLog(), QString()) << "the journal reads the table";
    EXPECT_EQ(HistoryRows(store), QList<QStringList>{HistoryRow(c)});

    const CorrectionOutcome undone = store.undo(0);

    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Shown(undone), QStringList{QStringLiteral("復原完成")});
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(Column(Statement(exact)), before);
    EXPECT_EQ(ErrorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalOnStore, kBothStores, BackendParamName);

// ---------------------------------------------------------------------------------------------
// Foreign keys among the five tables, as real POS schemas have them (on SQLite with the
// connection's PRAGMA foreign_keys on), and the leftovers a deletion leaves: what a cascade reaches
// is saved and comes back, a renumbered order's items carry its new number whatever the cascade
// did, a key that forbids a correction names itself in one box, and an undo is refused only for
// what really changed.

class StoreKeys : public OnStore<Backend> {
public:
    using OnStore<Backend>::sqlite;

    // Adds a table constraint to table: on PostgreSQL as a constraint not checked on the rows
    // there; on SQLite, which cannot add one, by making the table again with it, and the
    // connection then enforces foreign keys.
    void addConstraint(const QString& table, const QString& name, const QString& constraint)
    {
        if (!sqlite()) {
            Exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3%4")
                     .arg(table, name, constraint,
                          constraint.startsWith(QLatin1String("FOREIGN")) ? QStringLiteral(" NOT VALID") : QString()));
            return;
        }
        QString sql = Column(Statement(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table))).value(0);
        ASSERT_FALSE(sql.isEmpty());
        sql.insert(sql.lastIndexOf(QLatin1Char(')')), QStringLiteral(",\n  CONSTRAINT %1 %2").arg(name, constraint));
        recreate(table, sql);
    }
    // Makes table again from sql (its CREATE TABLE statement), with its rows.
    void recreate(const QString& table, QString sql)
    {
        Exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        sql.replace(QStringLiteral("CREATE TABLE %1 ").arg(table), QStringLiteral("CREATE TABLE %1_new ").arg(table));
        Exec(sql);
        Exec(QStringLiteral("INSERT INTO %1_new SELECT * FROM %1").arg(table));
        Exec(QStringLiteral("DROP TABLE %1").arg(table));
        Exec(QStringLiteral("ALTER TABLE %1_new RENAME TO %1").arg(table));
        Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    // The items of an order on its table order, ON DELETE and ON UPDATE CASCADE.
    void itemsCascade()
    {
        Exec(QStringLiteral("CREATE UNIQUE INDEX UX_ORDERH_Order ON ORDERH (OrderDate, OrderPID)"));
        addConstraint(QStringLiteral("ORDERI"), QStringLiteral("orderi_order"),
                      QStringLiteral("FOREIGN KEY (OrderDate, OrderPID) REFERENCES ORDERH (OrderDate, OrderPID) "
                                     "ON DELETE CASCADE ON UPDATE CASCADE"));
    }
    // Items of order S-1 of bill A240102960 that carry another bill number or none (voided).
    void voidedItems()
    {
        Exec(InsertItem(QStringLiteral("A240102999"), QStringLiteral("S-1"), 1, 8, kDay));
        Exec(InsertItem(QStringLiteral("A240102960"), QStringLiteral("S-1"), 1, 9, kDay));
        Exec(QStringLiteral("UPDATE ORDERI SET RefCheckNo = NULL WHERE OrderPID = 'S-1' AND ItemSeq = 9"));
    }
    // Runs c (then afterRun's checks, when given), then undoes it from the history: the store
    // afterwards is what it was, with both audit rows, and "復原完成" was shown. underTriggers: with
    // the columns KeepByTrigger keeps, which are compared once they are dropped again.
    void expectUndoneWhole(const StoreCase& c, bool underTriggers = false, const std::function<void()>& afterRun = {})
    {
        StoreDump expected = store.dump();
        AddAudit(expected, Audit(c.action, c.auditMessage));
        AddAudit(expected, Audit(QStringLiteral("復原"), QStringLiteral("復原:") + c.auditMessage));
        if (underTriggers) KeepByTrigger(store);
        store.run(c);
        ASSERT_EQ(ErrorLog(), QString());
        if (afterRun) afterRun();
        const CorrectionOutcome undone = store.undo(0);
        EXPECT_EQ(undone.refusal, QString());
        EXPECT_EQ(Shown(undone), QStringList{QStringLiteral("復原完成")});
        if (underTriggers) {
            EXPECT_GT(DropTriggerColumns(store), 0) << "the triggers kept their columns";
        }
        EXPECT_TRUE(SameStore(expected, store.dump()));
        EXPECT_EQ(ErrorLog(), QString());
    }

    using OnStore<Backend>::store;
};

// A deletion under ON DELETE CASCADE: the voided items of the bill's order go with it through the
// cascade; the journal saved them, and the undo brings them back.
TEST_P(StoreKeys, ItemsACascadeDeletesComeBackWithTheirBill)
{
    itemsCascade();
    voidedItems();
    expectUndoneWhole(Case("DeleteBill"), false, [] {
        EXPECT_EQ(Count(Statement(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE OrderPID = 'S-1'"))), 0) << "the cascade took them";
    });
}

// A table order renumbered under ON UPDATE CASCADE: the cascade moves the items before the items'
// own statement; they still get the new serial, and the undo gives them the old one back.
TEST_P(StoreKeys, ARenumberedOrdersCascadedItemsCarryItsNewNumberAndComeBack)
{
    itemsCascade();
    const StoreCase& c = Case("ChangeOrder");
    StoreDump changed = store.dump();
    c.change(changed);
    AddAudit(changed, Audit(c.action, c.auditMessage));
    expectUndoneWhole(c, false, [&] { EXPECT_TRUE(SameStore(changed, store.dump())); });
}

// A key that makes a deletion impossible (an invoice must keep a bill that exists), checked at once
// or at the commit: one refusal that names it, nothing changed, nothing left unconfirmed.
void ExpectForbiddenByKey(StoreKeys& test, CorrectionStore& store, bool sqlite, bool deferred)
{
    test.addConstraint(QStringLiteral("INVOICE"), QStringLiteral("invoice_bill"),
                       QStringLiteral("FOREIGN KEY (CheckNo) REFERENCES OCHECK (CheckNo) ON DELETE RESTRICT")
                           + (deferred ? QStringLiteral(" DEFERRABLE INITIALLY DEFERRED") : QString()));
    const StoreDump before = store.dump();
    const CorrectionOutcome refused = store.run(Case("DeleteBill"));
    const QString name = sqlite ? QStringLiteral("INVOICE(CheckNo)->OCHECK") : QStringLiteral("invoice_bill");
    EXPECT_EQ(refused.refusal, QStringLiteral("資料關聯限制 %1 不允許此修改，未修改").arg(name));
    EXPECT_FALSE(refused.failure);
    EXPECT_TRUE(Shown(refused).isEmpty());
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_TRUE(store.history().empty()) << "nothing listed, nothing unconfirmed";
}

TEST_P(StoreKeys, AKeyThatForbidsACorrectionNamesItselfAndChangesNothing)
{
    ExpectForbiddenByKey(*this, store, sqlite(), false);
}

TEST_P(StoreKeys, ADeferredKeyThatForbidsACorrectionIsCaughtAtItsCommitAndNothingIsUnconfirmed)
{
    ExpectForbiddenByKey(*this, store, sqlite(), true);
}

// Without foreign keys, a deletion leaves the items of its orders that carry another bill number;
// they are the order's own, and do not hold its number against the undo.
TEST_P(StoreKeys, ABillWhoseOrderHasAVoidedItemIsUndone)
{
    voidedItems();
    expectUndoneWhole(Case("DeleteBill"));
}

// An invoice table without a key, whose rows a trigger keeps a version of: the detached invoice is
// found as the deletion left it.
TEST_P(StoreKeys, AKeylessInvoiceUnderARowVersionTriggerIsFoundAsTheDeletionLeftIt)
{
    if (sqlite()) {
        QString sql = Column(Statement(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'INVOICE'"))).value(0);
        sql.remove(QRegularExpression(QStringLiteral(",\\s*PRIMARY KEY \\(InvNo\\)")));
        recreate(QStringLiteral("INVOICE"), sql);
        Exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    } else {
        Exec(QStringLiteral("ALTER TABLE INVOICE DROP CONSTRAINT invoice_pkey"));
    }
    expectUndoneWhole(Case("DeleteBill"), /*underTriggers=*/true);
}

// A numeric serial of a table order, and a column a trigger keeps: nothing changed since the
// renumbering, and its undo goes through.
TEST_P(StoreKeys, ANumericSerialUnderATriggerIsNoChange)
{
    if (!sqlite())
        for (const char* table : {"ORDERH", "ORDERI"})
            Exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN TblSeq TYPE numeric(6, 0)").arg(QLatin1String(table)));
    expectUndoneWhole(Case("ChangeOrder"), /*underTriggers=*/true);
}

INSTANTIATE_TEST_SUITE_P(Journal, StoreKeys, kBothStores, BackendParamName);

}  // namespace
}  // namespace brevix::test
