// The corrections on rows a real store holds and beside the tills that keep writing: a selected
// row whose key is empty or blank is refused (its key would match every row of any day that
// carries an empty key); a fixed-width table name forms order numbers without its padding; and
// the store's write lock is free at every pause of the status line, since the counts are shown
// only after the commit.
#include "correctionsFixture.h"

#include "support/pgDatabase.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "db/connection.h"

#include <QLineEdit>

namespace brevix::test {
namespace {

const QString kSentinel = QStringLiteral("<not reloaded>");

// ---------------------------------------------------------------------------------------------
// Empty and blank keys

struct EmptyKey {
    std::string name;
    void (fmBrevix::*command)();
    bool orders;
    QString key;
};

void PrintTo(const EmptyKey& c, std::ostream* os) { *os << c.name; }

std::vector<EmptyKey> EmptyKeys()
{
    std::vector<EmptyKey> cases;
    const struct {
        const char* name;
        void (fmBrevix::*command)();
        bool orders;
    } commands[] = {
        {"Delete", &fmBrevix::cmdDelete_Click, false},
        {"Update", &fmBrevix::cmdUpdate_Click, false},
        {"Reset", &fmBrevix::cmdReset_Click, false},
        {"UpdateSeqNo", &fmBrevix::cmdUpdateSeqNo_Click, true},
    };
    for (const auto& c : commands) {
        cases.push_back({std::string(c.name) + "_Empty", c.command, c.orders, QString()});
        cases.push_back({std::string(c.name) + "_Blank", c.command, c.orders, QStringLiteral("   ")});
    }
    return cases;
}

class EmptyKeyRefused : public ::testing::TestWithParam<std::tuple<Backend, EmptyKey>> {
protected:
    void SetUp() override
    {
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(std::get<0>(GetParam())));
        // Bills of the day without a number, and an order of another day with its item and its
        // invoice whose bill number is empty too (as a deleted bill leaves its invoices). The
        // blank keys are written through a marker: the row builders trim their values.
        const QString marker = QStringLiteral("BLANK");
        int rno = 960;
        for (const QString& key : {QString(), marker}) {
            Exec(InsertBill(key, kDay, ++rno));
            Exec(InsertOrder(key, 0, QStringLiteral("Y"), QStringLiteral("01"), QStringLiteral("02"),
                             QStringLiteral("A240102950"), kDay, ++rno));
            Exec(InsertItem(QStringLiteral("A240102950"), key, 0, 1, kDay));
            Exec(InsertOrder(key, 0, QStringLiteral("Y"), QStringLiteral("01"), QStringLiteral("02"), key,
                             kOtherDay, ++rno));
            Exec(InsertItem(key, key, 0, 1, kOtherDay));
        }
        const char* keys[][2] = {{"OCHECK", "CheckNo"}, {"ORDERH", "CheckNo"}, {"ORDERH", "OrderPID"},
                                 {"ORDERI", "RefCheckNo"}, {"ORDERI", "OrderPID"}};
        for (const auto& [table, column] : keys)
            Exec(QStringLiteral("UPDATE %1 SET %2 = '   ' WHERE %2 = 'BLANK'").arg(QLatin1String(table), QLatin1String(column)));
        Exec(InsertInvoice(QStringLiteral("ZE00000001"), QString(), kOtherDay));
        store.window().ShowCheck();
    }
    const EmptyKey& test() const { return std::get<1>(GetParam()); }
    StoreWindow store;
};

TEST_P(EmptyKeyRefused, ShowsTheSelectionNoticeAndChangesNothing)
{
    const EmptyKey& c = test();
    fmBrevix& w = store.window();
    if (c.orders) store.showOrders();
    FlexGrid& grid = c.orders ? *w.fg1 : *w.fgList;
    ASSERT_TRUE(StoreWindow::selectRow(grid, c.orders ? 2 : 1, c.key));
    const int sentinelCol = c.orders ? 6 : 2;
    grid.setTextMatrix(1, sentinelCol, kSentinel);
    const StoreDump before = store.dump();
    store.forgetPrompts();
    store.script().answerBox(MsgResult::OK);

    (w.*c.command)();

    ASSERT_EQ(store.script().boxes.size(), 1u);
    const BoxRecord& box = store.script().boxes.front();
    EXPECT_EQ(box.text, c.orders ? QStringLiteral("請選擇桌次") : QStringLiteral("請選擇一筆帳單"));
    EXPECT_EQ(box.icon, MsgIcon::None);
    EXPECT_EQ(box.buttons, MsgButtons::OK);
    EXPECT_TRUE(store.script().inputs.empty());
    EXPECT_EQ(store.recorder().messages, QStringList{});
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_EQ(grid.textMatrix(1, sentinelCol), kSentinel) << "the list was reloaded";
    EXPECT_EQ(ErrorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Corrections, EmptyKeyRefused,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(EmptyKeys())),
                         BackendCaseName<EmptyKey>);

// The table's next-number reset reads the row's table name, area and table number, never its
// order number: an order whose number is empty or blank resets its table's number as any other.
class TableResetOfAnOrderWithoutNumber : public ::testing::TestWithParam<std::tuple<Backend, const char*>> {};

TEST_P(TableResetOfAnOrderWithoutNumber, ResetsItsTable)
{
    const Backend backend = std::get<0>(GetParam());
    const QString key = QLatin1String(std::get<1>(GetParam()));
    if (backend == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(backend));
    // The row builders trim their values: a blank number is written through a marker.
    Exec(InsertOrder(key.isEmpty() ? key : QStringLiteral("BLANK"), 0, QStringLiteral("Y"), QStringLiteral("01"),
                     QStringLiteral("02"), QStringLiteral("A240102950"), kDay, 960));
    Exec(QStringLiteral("UPDATE ORDERH SET OrderPID = '   ' WHERE OrderPID = 'BLANK'"));
    Exec(InsertNumber(QStringLiteral("0102"), kDay, 7));
    StoreDump expected = store.dump();
    ChangeRows(expected, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), QStringLiteral("0102"), QStringLiteral("NoBy"), QStringLiteral("20240102")),
               {{QStringLiteral("NoNext"), QStringLiteral("30")}});
    AddAudit(expected, {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("brevix"), QStringLiteral("CK號修改"),
                        QStringLiteral("下一張桌次序號改為->30"), true});
    store.showOrders();
    ASSERT_TRUE(StoreWindow::selectRow(*store.window().fg1, 2, key));
    ASSERT_EQ(store.window().fg1->textMatrix(store.window().fg1->row(), 1), QStringLiteral("Y"));
    store.script().answerInput(QStringLiteral("30"));

    store.window().cmdResetNextSeqNo_Click();

    EXPECT_EQ(store.script().boxTexts(), QStringList{});
    EXPECT_EQ(store.recorder().messages, QStringList{QStringLiteral("修改完成")});
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Corrections, TableResetOfAnOrderWithoutNumber,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL), ::testing::Values("", "   ")),
                         [](const ::testing::TestParamInfo<std::tuple<Backend, const char*>>& info) {
                             return BackendName(std::get<0>(info.param))
                                 + (std::string(std::get<1>(info.param)).empty() ? "_Empty" : "_Blank");
                         });

// ---------------------------------------------------------------------------------------------
// A fixed-width table name: on PostgreSQL, TblName as char(10) comes back padded with blanks.

struct PaddedTable {
    std::string name;
    void (fmBrevix::*command)();
    QString typed;
    QString refusal;                              // the box, when the command refuses
    std::function<void(StoreDump&)> change;      // else what it changes
    QString auditMessage;
};

void PrintTo(const PaddedTable& c, std::ostream* os) { *os << c.name; }

const std::vector<PaddedTable>& PaddedTables()
{
    const QString day = DayText(kDay);
    static const std::vector<PaddedTable> cases = {
        {"RenumberGivesT06", &fmBrevix::cmdUpdateSeqNo_Click, QStringLiteral("06"), QString(),
         [=](StoreDump& d) {
             for (const QString& table : {QStringLiteral("ORDERH"), QStringLiteral("ORDERI")})
                 ChangeRows(d, table, Where(QStringLiteral("OrderDate"), day, QStringLiteral("OrderPID"), QStringLiteral("T-7")),
                            {{QStringLiteral("OrderPID"), QStringLiteral("T-06")}, {QStringLiteral("TblSeq"), QStringLiteral("6")}});
         },
         QStringLiteral("桌次:T-7->T-06")},
        {"RenumberFindsTheHeldNumber", &fmBrevix::cmdUpdateSeqNo_Click, QStringLiteral("5"),
         QStringLiteral("桌次番號重覆T-5"), nullptr, QString()},
        {"TableResetStores", &fmBrevix::cmdResetNextSeqNo_Click, QStringLiteral("30"), QString(),
         [](StoreDump& d) {
             ChangeRows(d, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), QStringLiteral("0312"), QStringLiteral("NoBy"), QStringLiteral("20240102")),
                        {{QStringLiteral("NoNext"), QStringLiteral("30")}});
         },
         QStringLiteral("下一張桌次序號改為->30")},
        {"TableResetFindsTheHeldNumber", &fmBrevix::cmdResetNextSeqNo_Click, QStringLiteral("5"),
         QStringLiteral("下一桌次號已存在:T-5"), nullptr, QString()},
    };
    return cases;
}

class FixedWidthTableName : public ::testing::TestWithParam<PaddedTable> {};

TEST_P(FixedWidthTableName, FormsOrderNumbersWithoutThePadding)
{
    BREVIX_REQUIRE_PG();
    const PaddedTable& c = GetParam();
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::PostgreSQL));
    Exec(QStringLiteral("ALTER TABLE ORDERH ALTER COLUMN TblName TYPE char(10)"));
    fmBrevix& w = store.window();
    store.showOrders();
    ASSERT_TRUE(StoreWindow::selectRow(*w.fg1, 2, QStringLiteral("T-7")));
    ASSERT_EQ(w.fg1->textMatrix(w.fg1->row(), 1), QStringLiteral("T         ")) << "the column pads";
    StoreDump expected = store.dump();
    if (c.change) {
        c.change(expected);
        AddAudit(expected, {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("brevix"),
                            c.command == &fmBrevix::cmdUpdateSeqNo_Click ? QStringLiteral("桌次修改") : QStringLiteral("CK號修改"),
                            c.auditMessage, true});
    }

    store.script().answerInput(c.typed);
    if (!c.refusal.isEmpty()) store.script().answerBox(MsgResult::OK);
    (w.*c.command)();

    EXPECT_EQ(store.script().boxTexts(), c.refusal.isEmpty() ? QStringList{} : QStringList{c.refusal});
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, FixedWidthTableName, ::testing::ValuesIn(PaddedTables()),
                         [](const ::testing::TestParamInfo<PaddedTable>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The write lock at the status line's pauses: each count is shown after the commit, so a till on
// a connection of its own takes the lock at once, without waiting, at every pause.

class LockFreeAtPauses : public ::testing::TestWithParam<std::tuple<Backend, CorrectionCase>> {};

TEST_P(LockFreeAtPauses, ATillTakesTheWriteLockAtOnceAtEveryPause)
{
    const Backend backend = std::get<0>(GetParam());
    const CorrectionCase& c = std::get<1>(GetParam());
    if (backend == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(backend));
    ASSERT_EQ(store.takeWriteLockAtOnce(), QString()) << "no lock before the command";
    QStringList refused;
    store.recorder().onPause = [&] {
        const QString error = store.takeWriteLockAtOnce();
        if (!error.isEmpty()) refused << store.window().elaMsg->caption() + QStringLiteral(": ") + error;
    };
    StoreDump expected = store.dump();
    c.change(expected);
    AddAudit(expected, {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("brevix"), c.action, c.auditMessage, true});

    store.run(c);
    store.recorder().onPause = nullptr;

    EXPECT_EQ(store.recorder().messages, c.messages) << "one pause per message, each after the commit";
    EXPECT_EQ(refused, QStringList{});
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_EQ(ErrorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Corrections, LockFreeAtPauses,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(FiveCorrections())),
                         BackendCaseName<CorrectionCase>);

}  // namespace
}  // namespace brevix::test
