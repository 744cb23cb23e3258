// The PostgreSQL server drops the window's connection. Its process is ended from outside (from a
// second connection, as a restarted server or a cut network would end it), either while the
// window waits for the user or in the middle of a correction's transaction. Every list load and
// command then reports its failure once and the window stays usable; a correction cut off in
// flight leaves every table as it was.
#include "correctionsFixture.h"
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"

#include <QLineEdit>
#include <functional>
#include <iostream>

namespace brevix::test::faults {
namespace {

QString DatabaseName() { return gCNT->property(QStringLiteral("Initial Catalog")); }

// One user action on the window whose connection is gone, and the boxes it shows.
struct DeadAction {
    std::string name;
    std::function<void(StoreWindow&)> run;
    QStringList boxes;   // box names in order (BoxName)
};

// Runs the command with its typed answer; the deletion fails before it asks its question.
void Command(StoreWindow& store, const CommandInput& c)
{
    if (!c.typed.isEmpty()) store.script().answerInput(c.typed);
    (store.window().*c.command)();
}

// In this order: the commands while both lists still show their rows, then the loads that empty them.
const std::vector<DeadAction>& DeadActions()
{
    static const std::vector<DeadAction> actions = {
        // The deletion counts what goes with the bill before it asks: that fails first.
        {"DeleteBill", [](StoreWindow& s) { Command(s, kDeleteBill); }, {kDeleteBill.routine}},
        {"ChangeBill", [](StoreWindow& s) { Command(s, kChangeBill); }, {kChangeBill.routine}},
        {"ResetNextBill", [](StoreWindow& s) { Command(s, kResetNextBill); }, {kResetNextBill.routine}},
        {"ChangeOrder", [](StoreWindow& s) { Command(s, kChangeOrder); }, {kChangeOrder.routine}},
        {"ResetNextOrder", [](StoreWindow& s) { Command(s, kResetNextOrder); }, {kResetNextOrder.routine}},
        {"OrderList",
         [](StoreWindow& s) {
             s.window().tabPage->setCurrentIndex(0);
             s.window().tabPage->setCurrentIndex(1);
         },
         {QStringLiteral("LoadFG")}},
        {"BillList", [](StoreWindow& s) { s.window().ShowCheck(); },
         {QStringLiteral("LoadFG"), QStringLiteral("fmBrevix_ShowCheck")}},
        {"LayoutReset", [](StoreWindow& s) { s.window().mnuFGReset_Click(); },
         {QStringLiteral("LoadFG"), QStringLiteral("fmBrevix_ShowCheck")}},
        {"ChangeOrderOnEmptyList", [](StoreWindow& s) { s.window().cmdUpdateSeqNo_Click(); },
         {QStringLiteral("請選擇桌次")}},
    };
    return actions;
}

TEST(ConnectionLost, EveryLoadAndCommandReportsOnceAndTheWindowStaysUsable)
{
    BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::PostgreSQL));
    fmBrevix& w = store.window();
    store.showOrders();
    ASSERT_TRUE(StoreWindow::selectRow(*w.fg1, 2, QStringLiteral("T-7")));
    ASSERT_TRUE(StoreWindow::selectRow(*w.fgList, 1, QStringLiteral("A240102960")));
    store.forgetPrompts();
    store.script().allowUnscripted = true;   // reports and notices get OK
    const QString connection = gCNT->connectionString();
    const StoreDump before = store.dump();

    ASSERT_EQ(EndServerConnections(DatabaseName()), 1);

    int reports = 0;
    for (const DeadAction& action : DeadActions()) {
        SCOPED_TRACE(action.name);
        store.forgetPrompts();
        action.run(store);
        EXPECT_EQ(BoxNames(store.script().boxes), action.boxes);
        for (const BoxRecord& box : store.script().boxes) {
            if (box.icon != MsgIcon::Exclamation) continue;
            ++reports;
            EXPECT_TRUE(box.text.contains(QStringLiteral("connection"), Qt::CaseInsensitive)) << box.text.toStdString();
        }
        EXPECT_TRUE(store.script().allAnswersUsed());
        EXPECT_FALSE(w.CommandRunning());
        EXPECT_EQ(ErrorRecords(ErrorLog()), reports);
    }
    std::cout << "[ faults ] dropped connection: " << DeadActions().size() << " actions, " << reports
              << " reports, window still usable\n";
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.fgList->rows(), 1);
    EXPECT_EQ(w.fg1->rows(), 1);

    // Nothing reached the store.
    ASSERT_TRUE(OpenStore(connection));
    EXPECT_TRUE(SameStore(before, store.dump()));
}

// A correction whose server process is ended while its transaction is open: by a trigger of one
// of its later statements, or by a deferred trigger that fires at the commit.
struct InFlight : CommandInput {
    std::string name;
    QString table, event;
    bool atCommit;
};

const std::vector<InFlight> kInFlight = {
    {kDeleteBill, "DeleteAtBill", QStringLiteral("OCHECK"), QStringLiteral("DELETE"), false},
    {kDeleteBill, "DeleteAtCommit", QStringLiteral("ORDERI"), QStringLiteral("DELETE"), true},
    {kChangeBill, "ChangeBillAtInvoices", QStringLiteral("INVOICE"), QStringLiteral("UPDATE"), false},
    {kChangeOrder, "ChangeOrderAtItems", QStringLiteral("ORDERI"), QStringLiteral("UPDATE"), false},
    {kResetNextOrder, "ResetNextOrderAtNumber", QStringLiteral("xxNo"), QStringLiteral("UPDATE"), false},
};

void PrintTo(const InFlight& value, std::ostream* os) { *os << value.name; }

class ConnectionLostInFlight : public ::testing::TestWithParam<InFlight> {};

TEST_P(ConnectionLostInFlight, LeavesEveryTableAsItWas)
{
    BREVIX_REQUIRE_PG();
    const InFlight& f = GetParam();
    StoreWindow store;
    ASSERT_TRUE(store.open(Backend::PostgreSQL));
    fmBrevix& w = store.window();
    if (f.orders) store.showOrders();
    FlexGrid& grid = f.list(w);
    ASSERT_TRUE(StoreWindow::selectRow(grid, f.keyColumn(), f.row));
    const QString connection = gCNT->connectionString();
    const StoreDump before = store.dump();

    // The process that runs the trigger ends itself: the server rolls the transaction back.
    Exec(QStringLiteral("CREATE FUNCTION end_own_process() RETURNS trigger LANGUAGE plpgsql AS "
                        "'BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END'"));
    Exec(f.atCommit
             ? QStringLiteral("CREATE CONSTRAINT TRIGGER end_own_process AFTER %1 ON %2 DEFERRABLE INITIALLY "
                              "DEFERRED FOR EACH ROW EXECUTE FUNCTION end_own_process()").arg(f.event, f.table)
             : QStringLiteral("CREATE TRIGGER end_own_process BEFORE %1 ON %2 FOR EACH ROW "
                              "EXECUTE FUNCTION end_own_process()").arg(f.event, f.table));
    const int sentinelCol = f.orders ? 6 : 2;
    grid.setTextMatrix(1, sentinelCol, QStringLiteral("<not reloaded>"));

    f.answer(store.script());
    store.script().answerBox(MsgResult::OK);
    (w.*f.command)();

    QStringList expected;
    if (f.asksYes) expected << QStringLiteral("刪除帳單號碼:") + f.row;
    expected << f.routine;
    EXPECT_EQ(BoxNames(store.script().boxes), expected);
    // The counts are shown only after a commit.
    EXPECT_EQ(store.recorder().messages, QStringList{});
    EXPECT_EQ(grid.textMatrix(1, sentinelCol), QStringLiteral("<not reloaded>"));
    EXPECT_FALSE(w.CommandRunning());
    EXPECT_EQ(ErrorRecords(ErrorLog()), 1);

    // The window's connection is gone; a new one sees the store as it was.
    ASSERT_TRUE(OpenStore(connection));
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_TRUE(store.audit().empty());
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, ConnectionLostInFlight, ::testing::ValuesIn(kInFlight),
                         [](const ::testing::TestParamInfo<InFlight>& info) { return info.param.name; });

}  // namespace
}  // namespace brevix::test::faults
