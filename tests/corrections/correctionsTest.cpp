// The corrections without a window, on SQLite and on the PostgreSQL test server: each of the five
// runs on the store and shows its counts through a status panel of the test's own, is listed in
// the history and undone, which gives every table back; a refusal changes nothing and shows
// nothing in the panel; an entry left pending is settled by its audit row, and listed unconfirmed
// without one; a correction the journal cannot keep goes on and is listed as one that cannot be
// undone.
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"

#include "corrections/commands.h"
#include "corrections/correctionJournal.h"
#include "corrections/correctionRun.h"
#include "corrections/history.h"
#include "corrections/undo.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/tables.h"
#include "messages/users.h"
#include "platform/errorLog.h"
#include "platform/statusPanel.h"
#include "sampleStore.h"

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace brevix::test {
namespace {

const QDate kDay(2024, 1, 2);

// The message panel: every caption it was given, in order.
struct RecordingPanel final : StatusPanel {
    void setCaption(const QString& caption) override { captions << caption; }
    QString caption() const override { return captions.isEmpty() ? QString() : captions.back(); }
    void setFloodPercent(int percent) override { flood = percent; }
    int floodPercent() const override { return flood; }
    void repaintNow() override {}
    QStringList captions;
    int flood = 0;
};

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

    Reload run(const Correction& c) { return CorrectionRun(cnt(), {kDay, panel_, unjournaled_}, c); }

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
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(JournalFile().toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql =
            QStringLiteral("UPDATE Correction SET State = %1 WHERE %2").arg(static_cast<int>(state)).arg(where).toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    SavedGlobals saved_;
    TempProgramFolder folder_;
    std::unique_ptr<TestStore> store_;
    ScriptedPrompts script_;
    ScriptedClock clock_;   // the status line's pauses, recorded instead of waited
    RecordingPanel panel_;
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
    EXPECT_EQ(panel_.captions.size(), c.messages) << panel_.captions.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Same(rows(), before));

    std::vector<JournalEntry> listed = history();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].action, correction.action);
    EXPECT_EQ(listed[0].message, correction.auditMessage);
    ASSERT_TRUE(Undoable(listed[0]));

    const std::optional<Correction> undo = UndoOf(cnt(), listed[0]);
    ASSERT_TRUE(undo);
    EXPECT_EQ(run(*undo), c.reload);
    EXPECT_EQ(panel_.caption(), QStringLiteral("復原完成"));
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
    script_.answerBox(MsgResult::OK);
    // The bill's own serial: the new number is taken.
    EXPECT_EQ(run(BillRenumber(bill, bill.right(3))), Reload::None);
    EXPECT_EQ(script_.boxTexts(), QStringList{QStringLiteral("單號重覆")});
    EXPECT_TRUE(panel_.captions.isEmpty());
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

INSTANTIATE_TEST_SUITE_P(Store, OnEachStore, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param); });

}  // namespace
}  // namespace brevix::test
