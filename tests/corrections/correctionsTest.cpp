// The corrections without a window, on SQLite and on the PostgreSQL test server: each of the five
// runs on the store and gives its counts in its outcome (never a box of its own), is listed in
// the history and undone, which gives every table back; a refusal changes nothing and gives
// no status text; an entry left pending is settled by its audit row, and listed unconfirmed
// without one; a correction the journal cannot keep goes on and is listed as one that cannot be
// undone. The journal keeps each entry to its own store, settles a pending one only on an audit row
// that can be no other's, keeps its file whole without its write-ahead log, never misreads what a
// later version wrote, and refuses the undo of a correction whose values it could not keep.
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"

#include "corrections/correctionJournal.h"
#include "corrections/parts.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/storeIdentity.h"
#include "db/tables.h"
#include "messages/users.h"
#include "db/connectionString.h"
#include "platform/programInfo.h"
#include "platform/errorLog.h"
#include "sampleStore.h"

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace brevix::test {
namespace {

const QDate kDay(2024, 1, 2);

// The status texts an outcome gives, in the order the window shows them.
QStringList Shown(const CorrectionOutcome& outcome)
{
    QStringList shown = outcome.status;
    if (!outcome.done.isEmpty()) shown << outcome.done;
    return shown;
}

// The five tables the corrections touch, each read whole.
using StoreRows = std::map<QString, std::vector<SavedRow>>;

// One of the five corrections, built from what the business day's rows offer.
struct Case {
    const char* name;
    std::function<Correction(Connection&)> build;
    Reload reload;
    int messages;   // status lines it shows
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The first row of query's first columns, as texts.
QStringList FirstRow(Connection& cnt, const Statement& query, int columns)
{
    Recordset rs = cnt.execute(query);
    QStringList row;
    if (!rs.eof())
        for (int i = 0; i < columns; ++i) row << rs.text(i);
    rs.close();
    return row;
}

// The day's first table order that has items: its number, table name, area and table number.
QStringList AnOrder(Connection& cnt)
{
    return FirstRow(cnt,
                    Statement(QStringLiteral("SELECT h.OrderPID, h.TblName, h.AreaNo, h.TblNo FROM ORDERH h WHERE h.OrderDate = "))
                        .date(OperationDay(kDay))
                        .sql(QStringLiteral(" AND EXISTS (SELECT 1 FROM ORDERI i WHERE i.OrderDate = h.OrderDate AND i.OrderPID = h.OrderPID)"
                                            " ORDER BY h.OrderPID")),
                    4);
}

// The day's first bill that has orders.
QString ABill(Connection& cnt)
{
    return FirstRow(cnt, Statement(QStringLiteral("SELECT MIN(CheckNo) FROM ORDERH WHERE CheckNo <> ''")), 1).value(0);
}

const std::vector<Case>& FiveCorrections()
{
    static const std::vector<Case> cases = {
        {"DeleteBill", [](Connection& cnt) { return BillDeletion(ABill(cnt)); }, Reload::Bills, 4},
        {"ChangeBill", [](Connection& cnt) { return BillRenumber(ABill(cnt), QStringLiteral("901")); }, Reload::Bills, 4},
        {"ResetNextBill", [](Connection& cnt) { return NextBillReset(ABill(cnt), QStringLiteral("902"), kDay); }, Reload::Bills, 1},
        {"ChangeOrder",
         [](Connection& cnt) {
             const QStringList order = AnOrder(cnt);
             return OrderRenumber(order.value(1), order.value(0), QStringLiteral("97"), kDay);
         },
         Reload::Orders, 2},
        {"ResetNextOrder",
         [](Connection& cnt) {
             const QStringList order = AnOrder(cnt);
             return NextTableReset(order.value(1), order.value(2), order.value(3), QStringLiteral("98"), kDay);
         },
         Reload::Orders, 1},
    };
    return cases;
}

class CorrectionsTest : public ::testing::Test {
protected:
    bool open(Backend backend)
    {
        gErrFile = folder_.file(QStringLiteral("brevix.ERR"));
        gLogFile = folder_.file(QStringLiteral("brevix.LOG"));
        gJnlFile = folder_.file(QStringLiteral("brevix.JNL"));
        gUserID = QStringLiteral("mgr");
        gWSID = QStringLiteral("WS01");
        sample::StoreSpec spec;
        spec.day = kDay;
        spec.bills = 6;
        spec.neighbourBills = 2;
        spec.seed = 7;
        store_ = std::make_unique<TestStore>(backend, folder_);
        if (!store_->isReady()) return false;
        store_->target(spec);
        sample::createStore(spec);
        return store_->open();
    }

    Connection& cnt() { return StoreConnection(); }

    Reload run(const Correction& c)
    {
        last_ = CorrectionRun(cnt(), {kDay, unjournaled_}, c);
        return last_.reload;
    }

    StoreRows rows()
    {
        StoreRows all;
        for (const char* table : {"OCHECK", "ORDERH", "ORDERI", "INVOICE", "xxNo"})
            all[QLatin1String(table)] = ReadRows(cnt(), QLatin1String(table), Statement(QStringLiteral(" Where 1 = 1")));
        return all;
    }

    static bool Same(const StoreRows& a, const StoreRows& b)
    {
        for (const auto& [table, rows] : a) {
            const auto other = b.find(table);
            if (other == b.end() || !SameRows(rows, other->second)) return false;
        }
        return a.size() == b.size();
    }

    std::vector<JournalEntry> history() { return HistoryEntries(cnt(), kDay, unjournaled_); }

    // Sets the state of the journal's entries that where finds, as a crash before their mark leaves them.
    static void SetJournalState(JournalState state, const QString& where)
    {
        JournalSql(QStringLiteral("UPDATE Correction SET State = %1 WHERE %2").arg(static_cast<int>(state)).arg(where));
    }

    // Runs sql on the journal file, as another program (or a later version) would.
    static void JournalSql(const QString& sql, const QString& file = JournalFile())
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    bool postgres() const { return store_->backend() == Backend::PostgreSQL; }

    // The deletion of the day's first bill, run and listed; its entry.
    JournalEntry DeleteABill()
    {
        const QString bill = ABill(cnt());
        EXPECT_EQ(run(BillDeletion(bill)), Reload::Bills);
        const std::vector<JournalEntry> listed = history();
        EXPECT_EQ(listed.size(), 1u);
        return listed.empty() ? JournalEntry() : listed.front();
    }

    // Runs the undo of entry, which must be refused with refusal and change nothing.
    void ExpectUndoRefused(const JournalEntry& entry, const QString& refusal)
    {
        const StoreRows before = rows();
        const std::optional<Correction> undo = UndoOf(cnt(), entry);
        ASSERT_TRUE(undo);
        EXPECT_EQ(run(*undo), Reload::None);
        EXPECT_EQ(last_.refusal, refusal);
        EXPECT_TRUE(Same(rows(), before));
    }

    SavedGlobals saved_;
    TempProgramFolder folder_;
    std::unique_ptr<TestStore> store_;
    ScriptedPrompts script_;
    ScriptedClock clock_;   // the status line's pauses, recorded instead of waited
    CorrectionOutcome last_;   // what the last run came to
    UnjournaledCorrections unjournaled_;
};

class EachCorrection : public CorrectionsTest, public ::testing::WithParamInterface<std::tuple<Backend, Case>> {};

TEST_P(EachCorrection, RunsIsListedAndIsUndoneToTheSameStore)
{
    const auto& [backend, c] = GetParam();
    ASSERT_TRUE(open(backend));
    const StoreRows before = rows();
    const Correction correction = c.build(cnt());

    EXPECT_EQ(run(correction), c.reload);
    EXPECT_EQ(Shown(last_).size(), c.messages) << Shown(last_).join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Same(rows(), before));

    std::vector<JournalEntry> listed = history();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].action, correction.action);
    EXPECT_EQ(listed[0].message, correction.auditMessage);
    ASSERT_TRUE(Undoable(listed[0]));

    const std::optional<Correction> undo = UndoOf(cnt(), listed[0]);
    ASSERT_TRUE(undo);
    EXPECT_EQ(run(*undo), c.reload);
    EXPECT_EQ(Shown(last_), QStringList{QStringLiteral("復原完成")});
    EXPECT_TRUE(Same(rows(), before));

    listed = history();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].message, QStringLiteral("復原:") + correction.auditMessage);
    EXPECT_FALSE(Undoable(listed[0]));
    EXPECT_EQ(listed[1].state, JournalState::Undone);
    EXPECT_FALSE(Undoable(listed[1]));
    EXPECT_TRUE(script_.boxes.empty()) << script_.boxTexts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Store, EachCorrection,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(FiveCorrections())),
                         [](const auto& info) {
                             return BackendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class OnEachStore : public CorrectionsTest, public ::testing::WithParamInterface<Backend> {};

TEST_P(OnEachStore, ARefusalChangesNothingAndShowsNothingInThePanel)
{
    ASSERT_TRUE(open(GetParam()));
    const QString bill = ABill(cnt());
    const StoreRows before = rows();
    // The bill's own serial: the new number is taken.
    EXPECT_EQ(run(BillRenumber(bill, bill.right(3))), Reload::None);
    EXPECT_EQ(last_.refusal, QStringLiteral("單號重覆"));
    EXPECT_TRUE(Shown(last_).isEmpty());
    EXPECT_TRUE(script_.boxes.empty());
    EXPECT_TRUE(Same(rows(), before));
    EXPECT_TRUE(history().empty());
}

TEST_P(OnEachStore, APendingEntryIsSettledByItsAuditRowAndUnconfirmedWithout)
{
    ASSERT_TRUE(open(GetParam()));
    const QString bill = ABill(cnt());
    ASSERT_EQ(run(BillDeletion(bill)), Reload::Bills);
    // As if the program had died between the commit and the entry's mark.
    SetJournalState(JournalState::Pending, QStringLiteral("1 = 1"));
    std::vector<JournalEntry> listed = history();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, JournalState::Done);
    EXPECT_TRUE(Undoable(listed[0]));

    // Without its audit row nothing proves that it committed.
    SetJournalState(JournalState::Pending, QStringLiteral("1 = 1"));
    Exec(QStringLiteral("DELETE FROM xxAPLOG"));
    listed = history();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, JournalState::Unconfirmed);
    EXPECT_FALSE(Undoable(listed[0]));
    EXPECT_FALSE(UndoOf(cnt(), listed[0]));
}

TEST_P(OnEachStore, ACorrectionTheJournalCannotKeepGoesOnAndCannotBeUndone)
{
    ASSERT_TRUE(open(GetParam()));
    // A folder where the journal's file should be.
    gJnlFile = folder_.file(QStringLiteral("journal-folder"));
    ASSERT_TRUE(QDir().mkpath(gJnlFile));
    const QString bill = ABill(cnt());
    const StoreRows before = rows();
    EXPECT_EQ(run(BillDeletion(bill)), Reload::Bills);
    EXPECT_FALSE(Same(rows(), before));
    const std::vector<JournalEntry> listed = history();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, 0);
    EXPECT_EQ(listed[0].state, JournalState::Done);
    EXPECT_FALSE(Undoable(listed[0]));
    EXPECT_TRUE(QFile::exists(gErrFile));
}

// Two stores that one connection string names (two settings files in two folders, each with a
// relative "Data Source=store.db"; a server's data source that now leads elsewhere) share one
// journal: each lists only its own corrections, and the undo of the other's is refused.
TEST_P(OnEachStore, AnEntryBelongsToTheStoreItWasMadeOn)
{
    ASSERT_TRUE(open(GetParam()));
    const JournalEntry first = DeleteABill();
    EXPECT_EQ(first.storeId, StoreIdentity(cnt()));

    TempProgramFolder otherFolder;
    TestStore other(GetParam(), otherFolder);
    ASSERT_TRUE(other.isReady());
    sample::StoreSpec spec;
    spec.day = kDay;
    spec.bills = 6;
    spec.neighbourBills = 2;
    spec.seed = 7;
    other.target(spec);
    sample::createStore(spec);
    ASSERT_TRUE(other.open());
    ASSERT_NE(StoreIdentity(cnt()), first.storeId);
    // The entry names the other store's connection string, as the same string written in both
    // settings files does.
    JournalSql(QStringLiteral("UPDATE Correction SET Store = '%1'").arg(MaskPasswords(cnt().connectionString())));

    EXPECT_TRUE(history().empty());
    const std::optional<JournalEntry> entry = OpenJournal().entry(first.id);
    ASSERT_TRUE(entry);
    ExpectUndoRefused(*entry, QStringLiteral("無法復原:不是目前資料庫的修改"));
    EXPECT_EQ(OpenJournal().entry(first.id)->state, JournalState::Done);
}

// Settling a pending entry takes only its own audit row: an older identical row (another program
// folder's, or one whose entry was never written), a row stamped by a trigger later than the
// transaction's time, another program's row, or one more row of the same stamp than this journal
// accounts for, leave it unconfirmed.
TEST_P(OnEachStore, APendingEntryIsSettledOnlyByItsOwnAuditRow)
{
    ASSERT_TRUE(open(GetParam()));
    const QString bill = ABill(cnt());
    const QString message = QStringLiteral("單號:") + bill;
    // An identical row from before, and a trigger that stamps every row a second later than the
    // transaction's time (as clock_timestamp() can).
    Exec(QStringLiteral("INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, FileDate) "
                        "VALUES ('mgr', 'WS01', '%1', '帳單刪除', '%2', '2023-12-01 10:00:00')")
             .arg(ProgramFileName(), message));
    if (postgres()) {
        Exec(QStringLiteral("CREATE FUNCTION later_stamp() RETURNS trigger AS $$ BEGIN "
                            "NEW.FileDate := date_trunc('second', now()) + interval '1 second'; RETURN NEW; END $$ LANGUAGE plpgsql"));
        Exec(QStringLiteral("CREATE TRIGGER later_stamp BEFORE INSERT ON xxAPLOG FOR EACH ROW "
                            "WHEN (NEW.FileDate > '2024-01-01') EXECUTE FUNCTION later_stamp()"));
    } else {
        Exec(QStringLiteral("CREATE TRIGGER later_stamp AFTER INSERT ON xxAPLOG WHEN NEW.FileDate > '2024' BEGIN "
                            "UPDATE xxAPLOG SET FileDate = datetime(NEW.FileDate, '+1 second') WHERE rowid = NEW.rowid; END"));
    }
    ASSERT_EQ(run(BillDeletion(bill)), Reload::Bills);
    Exec(postgres() ? QStringLiteral("DROP TRIGGER later_stamp ON xxAPLOG") : QStringLiteral("DROP TRIGGER later_stamp"));
    const auto state = [&] {
        SetJournalState(JournalState::Pending, QStringLiteral("1 = 1"));
        const std::vector<JournalEntry> listed = history();
        return listed.size() == 1 ? listed[0].state : JournalState::Failed;
    };
    // Its own row settles it.
    EXPECT_EQ(state(), JournalState::Done);
    Exec(QStringLiteral("CREATE TABLE own_row AS SELECT * FROM xxAPLOG WHERE FileDate > '2024-01-01'"));
    ASSERT_EQ(Count(Statement(QStringLiteral("SELECT COUNT(*) FROM own_row"))), 1);

    // Its own row never committed: the older one is not its own.
    Exec(QStringLiteral("DELETE FROM xxAPLOG WHERE FileDate > '2024-01-01'"));
    EXPECT_EQ(state(), JournalState::Unconfirmed);
    // Another program's row of that stamp is not its own either.
    Exec(QStringLiteral("INSERT INTO xxAPLOG SELECT * FROM own_row"));
    Exec(QStringLiteral("UPDATE xxAPLOG SET ProgID = 'other' WHERE FileDate > '2024-01-01'"));
    EXPECT_EQ(state(), JournalState::Unconfirmed);
    // Two rows of its stamp, one of them no entry of this journal's: which committed is unknown.
    Exec(QStringLiteral("UPDATE xxAPLOG SET ProgID = '%1' WHERE FileDate > '2024-01-01'").arg(ProgramFileName()));
    Exec(QStringLiteral("INSERT INTO xxAPLOG SELECT * FROM own_row"));
    EXPECT_EQ(state(), JournalState::Unconfirmed);
    // With its own row alone it is done again.
    Exec(QStringLiteral("DELETE FROM xxAPLOG WHERE FileDate > '2024-01-01'"));
    Exec(QStringLiteral("INSERT INTO xxAPLOG SELECT * FROM own_row"));
    EXPECT_EQ(state(), JournalState::Done);
}

// A commit the store refuses while it still answers (a deferred constraint, checked at the commit)
// is known to have been rolled back: the correction is not listed as unconfirmed, and the store is
// unchanged.
TEST_P(OnEachStore, ACommitTheStoreRefusedIsKnownToHaveFailed)
{
    ASSERT_TRUE(open(GetParam()));
    if (postgres()) {
        Exec(QStringLiteral("CREATE FUNCTION refuse_late() RETURNS trigger AS $$ BEGIN "
                            "RAISE EXCEPTION 'checked at the commit'; END $$ LANGUAGE plpgsql"));
        Exec(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_late AFTER DELETE ON OCHECK DEFERRABLE INITIALLY DEFERRED "
                            "FOR EACH ROW EXECUTE FUNCTION refuse_late()"));
    } else {
        // A deferred foreign key, checked at the commit.
        Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        Exec(QStringLiteral("CREATE TABLE Keeper (CheckNo VARCHAR(20) REFERENCES OCHECK (CheckNo) DEFERRABLE INITIALLY DEFERRED)"));
        Exec(QStringLiteral("CREATE UNIQUE INDEX UX_Keeper ON OCHECK (CheckNo)"));
    }
    const QString bill = ABill(cnt());
    if (!postgres()) Exec(QStringLiteral("INSERT INTO Keeper VALUES ('%1')").arg(bill));
    const StoreRows before = rows();
    EXPECT_ANY_THROW(run(BillDeletion(bill)));
    EXPECT_TRUE(Same(rows(), before));
    EXPECT_TRUE(history().empty());
    if (!postgres()) Exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

// The journal file alone holds every entry once a correction has ended: a copy of brevix.JNL
// without its -wal and -shm files (a backup, a move to another workstation) loses nothing.
TEST_P(OnEachStore, TheJournalFileIsWholeWithoutItsWriteAheadLog)
{
    ASSERT_TRUE(open(GetParam()));
    const JournalEntry entry = DeleteABill();
    const QString copy = folder_.file(QStringLiteral("copy.JNL"));
    ASSERT_TRUE(QFile::copy(JournalFile(), copy));
    CorrectionJournal copied(copy);
    const std::vector<JournalEntry> kept = copied.entries(StoreIdentity(cnt()), QString(), kDay);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].state, JournalState::Done);
    EXPECT_EQ(kept[0].rows.size(), entry.rows.size());
    EXPECT_FALSE(kept[0].rows.empty());
}

// What a later version wrote is listed with its reason and never undone, never read as something
// else: an entry of a later format, a kind of value or a phase of rows this version does not know,
// a state it does not know, and a whole journal of a later version (which it also never writes to).
TEST_P(OnEachStore, WhatALaterVersionWroteIsListedButNeverUndone)
{
    struct Later {
        const char* name;
        const char* sql;
    };
    const Later cases[] = {
        {"entry format", "UPDATE Correction SET Format = 3"},
        {"value kind", "UPDATE SavedValue SET Kind = 'Interval' WHERE RowNo = 1 AND ColNo = 1"},
        {"row phase", "UPDATE SavedValue SET Phase = 2 WHERE RowNo = 1"},
        {"state", "UPDATE Correction SET State = 9"},
        {"journal", "PRAGMA user_version = 3"},
    };
    ASSERT_TRUE(open(GetParam()));
    const QString copy = folder_.file(QStringLiteral("written.JNL"));
    const JournalEntry entry = DeleteABill();
    ASSERT_TRUE(Undoable(entry));
    ASSERT_TRUE(QFile::copy(JournalFile(), copy));
    for (const Later& c : cases) {
        SCOPED_TRACE(c.name);
        gJnlFile = folder_.file(QStringLiteral("%1.JNL").arg(QString::fromLatin1(c.name).split(QLatin1Char(' ')).first()));
        QFile::remove(gJnlFile);
        ASSERT_TRUE(QFile::copy(copy, gJnlFile));
        JournalSql(QLatin1String(c.sql));
        const std::vector<JournalEntry> listed = history();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].notUndoable, QStringLiteral("較新版本的紀錄"));
        EXPECT_FALSE(Undoable(listed[0]));
        EXPECT_TRUE(listed[0].rows.empty());
        ExpectUndoRefused(listed[0], QStringLiteral("無法復原:較新版本的紀錄"));
    }
    // A later version's journal is not written to: the next correction goes on without an entry.
    EXPECT_EQ(run(BillDeletion(ABill(cnt()))), Reload::Bills);
    const std::vector<JournalEntry> listed = history();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, 0);
}

// A value the journal can't keep exactly (a NaN, an endless real or time) lets the correction run
// but refuses its undo, with the reason, before anything begins; the history says why.
struct Unkept {
    const char* name;
    const char* column;    // added to ORDERI, as each store declares it (lower case: a server folds it)
    const char* pgType;
    const char* sqliteType;
    const char* value;     // as each store writes it; empty where the store can't hold it
    const char* sqliteValue;
};

void PrintTo(const Unkept& c, std::ostream* os) { *os << c.name; }

class UnkeptValues : public CorrectionsTest, public ::testing::WithParamInterface<std::tuple<Backend, Unkept>> {};

TEST_P(UnkeptValues, RefuseTheUndoWithTheReason)
{
    const auto& [backend, c] = GetParam();
    ASSERT_TRUE(open(backend));
    const QString value = QLatin1String(backend == Backend::PostgreSQL ? c.value : c.sqliteValue);
    ASSERT_FALSE(value.isEmpty());
    Exec(QStringLiteral("ALTER TABLE ORDERI ADD COLUMN %1 %2")
             .arg(QLatin1String(c.column), QLatin1String(backend == Backend::PostgreSQL ? c.pgType : c.sqliteType)));
    const QString bill = ABill(cnt());
    Exec(QStringLiteral("UPDATE ORDERI SET %1 = %2 WHERE RefCheckNo = '%3'").arg(QLatin1String(c.column), value, bill));
    const StoreRows before = rows();
    ASSERT_EQ(run(BillDeletion(bill)), Reload::Bills);
    EXPECT_FALSE(Same(rows(), before));
    const std::vector<JournalEntry> listed = history();
    ASSERT_EQ(listed.size(), 1u);
    const QString reason = QStringLiteral("值無法完整保存:ORDERI.%1").arg(QLatin1String(c.column));
    EXPECT_EQ(listed[0].state, JournalState::Done);
    EXPECT_EQ(listed[0].notUndoable, reason);
    EXPECT_FALSE(Undoable(listed[0]));
    ExpectUndoRefused(listed[0], QStringLiteral("無法復原:") + reason);
}

const Unkept kUnkept[] = {
    {"NaN", "weight", "real", "REAL", "'NaN'", ""},
    {"EndlessReal", "weight", "double precision", "REAL", "'Infinity'", "1e999"},
    {"EndlessTime", "served_at", "timestamp", "DATETIME", "'infinity'", ""},
    {"EndlessPast", "served_at", "timestamp", "DATETIME", "'-infinity'", ""},
};

INSTANTIATE_TEST_SUITE_P(Store, UnkeptValues,
                         ::testing::Values(std::make_tuple(Backend::SQLite, kUnkept[1]),
                                           std::make_tuple(Backend::PostgreSQL, kUnkept[0]),
                                           std::make_tuple(Backend::PostgreSQL, kUnkept[1]),
                                           std::make_tuple(Backend::PostgreSQL, kUnkept[2]),
                                           std::make_tuple(Backend::PostgreSQL, kUnkept[3])),
                         [](const auto& info) { return BackendCaseName(info); });

INSTANTIATE_TEST_SUITE_P(Store, OnEachStore, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace
}  // namespace brevix::test
