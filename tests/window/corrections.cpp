// The five correction commands through the real window: their main paths, edge cases and
// refusals, on SQLite and on the PostgreSQL test server.
#include "correctionsFixture.h"

#include "support/pgDatabase.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "db/literals.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <ostream>

namespace brevix::test {
namespace {

// Test output names a case by its name, not by its bytes.
template <class Case>
    requires requires(const Case& c, std::ostream& os) { os << c.name; }
// Found by GoogleTest for any case type with a streamable name member, so a failing parameter
// prints that name instead of a byte dump. The requires clause keeps this overload off other
// types.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const QString kProg = QStringLiteral("brevix");

// The audit row a successful command is expected to add: user mgr on workstation WS01, program
// kProg, the given action and message, and true as the last field.
AuditRow Audit(const QString& action, const QString& message)
{
    return {QStringLiteral("mgr"), QStringLiteral("WS01"), kProg, action, message, true};
}

// Flattens the recorded boxes to (text, icon, buttons) for comparison. Along the way it checks
// that each box carried kAppTitle as its caption.
std::vector<std::tuple<QString, MsgIcon, MsgButtons>> Boxes(const ScriptedPrompts& script)
{
    std::vector<std::tuple<QString, MsgIcon, MsgButtons>> out;
    for (const BoxRecord& b : script.boxes) {
        EXPECT_EQ(b.caption, kAppTitle);
        out.emplace_back(b.text, b.icon, b.buttons);
    }
    return out;
}

// Returns the prompts of the recorded input boxes, after checking that each had no title, no
// default text and no masking. Tests then compare prompt texts only.
QStringList Prompts(const ScriptedPrompts& script)
{
    QStringList out;
    for (const InputRecord& i : script.inputs) {
        EXPECT_EQ(i.title, QString());
        EXPECT_EQ(i.defaultText, QString());
        EXPECT_FALSE(i.masked);
        out << i.prompt;
    }
    return out;
}

// Written into a list cell before a command. If it is gone afterwards, the list was loaded again;
// if it is still there, the list was not.
const QString kSentinel = QStringLiteral("<not reloaded>");

// Counts the rows of table where column equals value. Table and column are joined into the SQL as
// they stand, and the value goes through Statement::text().
Statement CountWhere(const QString& table, const QString& column, const QString& value)
{
    return Statement(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + column
                     + QStringLiteral(" = ")).text(value);
}

// Counts the rows of table for order number pid on kDay; the date is given through date() at
// midnight.
Statement CountOrderRows(const QString& table, const QString& pid)
{
    return Statement(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE OrderDate = "))
        .date(QDateTime(kDay, QTime(0, 0))).sql(QStringLiteral(" AND OrderPID = ")).text(pid);
}

// A fixture with a fresh store and window for each (backend, case).
template <class Case>
class WithStore : public ::testing::TestWithParam<std::tuple<Backend, Case>> {
protected:
    // PostgreSQL cases pass through BREVIX_REQUIRE_PG first. The store then opens on this case's
    // backend, and a failure to open ends the test.
    void SetUp() override
    {
        if (backend() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(backend()));
    }
    // The parameter is a (backend, case) tuple. this-> is needed because GetParam belongs to a
    // dependent base class.
    Backend backend() const { return std::get<0>(this->GetParam()); }
    const Case& test() const { return std::get<1>(this->GetParam()); }
    fmBrevix& w() { return store.window(); }

    StoreWindow store;
};

// Each suite below runs every case once per backend.
const auto kBackends = ::testing::Values(Backend::SQLite, Backend::PostgreSQL);

// ---------------------------------------------------------------------------------------------
// Bill deletion

struct DeleteCase {
    // Follows the backend in the test's name through BackendCaseName, e.g.
    // PostgreSQL_GeneratedBill.
    std::string name;
    QString bill;
    std::optional<std::array<int, 3>> rows;   // orders, items, invoices, where the fixture fixes them
};

class BillDeletion : public WithStore<DeleteCase> {};

// Selects the bill and counts what hangs on it, then builds the store expected afterwards. It
// answers Yes and clicks Delete. It then checks the question, the status messages, the store, the
// list and the error log.
TEST_P(BillDeletion, DeletesTheBillWithItsOrdersAndItemsAndDetachesItsInvoices)
{
    const QString bill = test().bill;
    // The bill is looked up in column 1 of the bill list; if it is not listed, the whole test
    // stops.
    ASSERT_TRUE(StoreWindow::selectRow(*w().fgList, 1, bill));
    const int orders = Count(CountWhere(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), bill));
    const int items = Count(CountWhere(QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), bill));
    const int invoices = Count(CountWhere(QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), bill));
    // Counts are checked only where the case fixes them. The generated bill's counts are taken as
    // the sample store has them.
    if (test().rows) {
        EXPECT_EQ((std::array<int, 3>{orders, items, invoices}), *test().rows);
    }

    // The expected store is the current dump with these changes: the bill's orders and items
    // removed, its invoices kept with an empty CheckNo, the bill row removed, and one audit row
    // added.
    StoreDump expected = store.dump();
    RemoveRows(expected, QStringLiteral("ORDERH"), Where(QStringLiteral("CheckNo"), bill));
    RemoveRows(expected, QStringLiteral("ORDERI"), Where(QStringLiteral("RefCheckNo"), bill));
    ChangeRows(expected, QStringLiteral("INVOICE"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), QString()}});
    RemoveRows(expected, QStringLiteral("OCHECK"), Where(QStringLiteral("CheckNo"), bill));
    AddAudit(expected, Audit(QStringLiteral("帳單刪除"), QStringLiteral("單號:") + bill));
    // Marks column 2 of the current row so that the checks below can tell whether the list was
    // reloaded.
    w().fgList->setTextMatrix(w().fgList->row(), 2, kSentinel);

    // Answers the Yes/No question. Any further box would be unscripted and fail the test.
    store.script().answerBox(MsgResult::Yes);
    w().cmdDelete->click();

    // The question's second line says what goes with the bill.
    const QString takes = QStringLiteral("點單 %1 筆、明細 %2 筆、發票 %3 張").arg(orders).arg(items).arg(invoices);
    // Expects exactly one box: a Yes/No question whose first line names the bill and whose second
    // line gives the three counts taken above. For O'B0102001 those counts are 1, 2 and 1.
    EXPECT_EQ(Boxes(store.script()), (std::vector<std::tuple<QString, MsgIcon, MsgButtons>>{
                                         {QStringLiteral("刪除帳單號碼:") + bill + QLatin1Char('\n') + takes,
                                          MsgIcon::Question, MsgButtons::YesNo}}));
    // One status message per table, in the order the deletion runs: orders, items, invoices, then
    // the one bill. The last message is expected to stay on the status line.
    const QStringList messages = {
        QString::number(orders) + QStringLiteral("筆點單檔刪除..."),
        QString::number(items) + QStringLiteral("筆點單明細檔刪除..."),
        QString::number(invoices) + QStringLiteral("筆發票修改..."),
        QStringLiteral("1筆帳單刪除..."),
    };
    EXPECT_EQ(store.recorder().messages, messages);
    EXPECT_EQ(w().elaMsg->caption(), messages.last());
    EXPECT_TRUE(SameStore(expected, store.dump()));
    // The bill has left column 1 and the marker has left column 2, so the list was loaded again
    // without it.
    EXPECT_FALSE(ColumnTexts(*w().fgList, 1).contains(bill));
    EXPECT_FALSE(ColumnTexts(*w().fgList, 2).contains(kSentinel));
    EXPECT_EQ(ErrorLog(), QString());
    // No command is still counted as running after the deletion returns.
    EXPECT_FALSE(w().CommandRunning());
}

// Three cases per backend: a bill of the sample store with its counts left open; a bill with
// nothing attached (0, 0, 0); and a number holding an apostrophe, with 1 order, 2 items and 1
// invoice.
INSTANTIATE_TEST_SUITE_P(Corrections, BillDeletion,
                         ::testing::Combine(kBackends, ::testing::Values(
                             DeleteCase{"GeneratedBill", QStringLiteral("A240102002"), std::nullopt},
                             DeleteCase{"BillWithoutOrdersItemsOrInvoices", QStringLiteral("A240102950"), std::array<int, 3>{0, 0, 0}},
                             DeleteCase{"BillNumberWithApostrophe", QStringLiteral("O'B0102001"), std::array<int, 3>{1, 2, 1}})),
                         BackendCaseName<DeleteCase>);

// ---------------------------------------------------------------------------------------------
// Bill number change

struct UpdateCase {
    std::string name;
    // In every case below, newBill is the first seven characters of bill followed by the typed
    // digits. For example, A240102 and 777 give A240102777.
    QString bill, typed, newBill;
    std::optional<std::array<int, 3>> rows;
};

class BillNumberChange : public WithStore<UpdateCase> {};

// The change must rewrite CheckNo in ORDERH, OCHECK and INVOICE and RefCheckNo in ORDERI, add one
// audit row reading old->new, and reload the list. The input box is the only prompt, and no box
// may appear.
TEST_P(BillNumberChange, RenumbersTheBillEverywhere)
{
    const QString oldNo = test().bill, newNo = test().newBill;
    ASSERT_TRUE(StoreWindow::selectRow(*w().fgList, 1, oldNo));
    const int orders = Count(CountWhere(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), oldNo));
    const int items = Count(CountWhere(QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), oldNo));
    const int invoices = Count(CountWhere(QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), oldNo));
    if (test().rows) {
        EXPECT_EQ((std::array<int, 3>{orders, items, invoices}), *test().rows);
    }

    StoreDump expected = store.dump();
    ChangeRows(expected, QStringLiteral("ORDERH"), Where(QStringLiteral("CheckNo"), oldNo), {{QStringLiteral("CheckNo"), newNo}});
    ChangeRows(expected, QStringLiteral("ORDERI"), Where(QStringLiteral("RefCheckNo"), oldNo), {{QStringLiteral("RefCheckNo"), newNo}});
    ChangeRows(expected, QStringLiteral("INVOICE"), Where(QStringLiteral("CheckNo"), oldNo), {{QStringLiteral("CheckNo"), newNo}});
    ChangeRows(expected, QStringLiteral("OCHECK"), Where(QStringLiteral("CheckNo"), oldNo), {{QStringLiteral("CheckNo"), newNo}});
    AddAudit(expected, Audit(QStringLiteral("帳單修改"), QStringLiteral("單號:") + oldNo + QStringLiteral("->") + newNo));
    w().fgList->setTextMatrix(w().fgList->row(), 2, kSentinel);

    // Only the input is scripted, so any message box would fail the test.
    store.script().answerInput(test().typed);
    w().cmdUpdate->click();

    // On failure, prints the texts of the unexpected boxes, one per line.
    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Prompts(store.script()), QStringList{QStringLiteral("請輸入新單號(3碼):")});
    // The same four tables in the same order as the deletion, with the change wording in each
    // message.
    EXPECT_EQ(store.recorder().messages, (QStringList{
                                             QString::number(orders) + QStringLiteral("筆點單檔修改..."),
                                             QString::number(items) + QStringLiteral("筆點單明細檔修改..."),
                                             QString::number(invoices) + QStringLiteral("筆發票修改..."),
                                             QStringLiteral("1筆帳單修改..."),
                                         }));
    EXPECT_TRUE(SameStore(expected, store.dump()));
    const QStringList listed = ColumnTexts(*w().fgList, 1);
    EXPECT_TRUE(listed.contains(newNo));
    EXPECT_FALSE(listed.contains(oldNo));
    EXPECT_FALSE(ColumnTexts(*w().fgList, 2).contains(kSentinel));
    EXPECT_EQ(ErrorLog(), QString());
}

// The apostrophe case renumbers O'B0102001 to O'B0102002, carrying 1 order, 2 items and 1 invoice
// with it.
INSTANTIATE_TEST_SUITE_P(Corrections, BillNumberChange,
                         ::testing::Combine(kBackends, ::testing::Values(
                             UpdateCase{"GeneratedBill", QStringLiteral("A240102003"), QStringLiteral("777"), QStringLiteral("A240102777"), std::nullopt},
                             UpdateCase{"BillWithoutOrdersItemsOrInvoices", QStringLiteral("A240102950"), QStringLiteral("951"),
                                        QStringLiteral("A240102951"), std::array<int, 3>{0, 0, 0}},
                             UpdateCase{"BillNumberWithApostrophe", QStringLiteral("O'B0102001"), QStringLiteral("002"),
                                        QStringLiteral("O'B0102002"), std::array<int, 3>{1, 2, 1}})),
                         BackendCaseName<UpdateCase>);

// ---------------------------------------------------------------------------------------------
// Next bill number reset

struct ResetCase {
    std::string name;
    // typed is the input box's answer. stored is what NoNext must hold afterwards, without leading
    // zeros, so 007 stores 7.
    QString typed, stored;
};

class NextBillReset : public WithStore<ResetCase> {};

// The first bill is selected and its next-bill box shows 6. Only NoNext of the CK row for 20240102
// may change, and the audit message carries the text as typed, not as stored.
TEST_P(NextBillReset, StoresTheNumberAndAuditsWhatWasTyped)
{
    ASSERT_TRUE(StoreWindow::selectRow(*w().fgList, 1, QStringLiteral("A240102001")));
    ASSERT_EQ(w().txtNoNext->text(), QStringLiteral("6"));
    StoreDump expected = store.dump();
    ChangeRows(expected, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), QStringLiteral("CK"), QStringLiteral("NoBy"), QStringLiteral("20240102")),
               {{QStringLiteral("NoNext"), test().stored}});
    AddAudit(expected, Audit(QStringLiteral("CK號修改"), QStringLiteral("下一張帳單序號改為->") + test().typed));
    // Row 1 of the bill list carries the marker; a reload rewrites it.
    w().fgList->setTextMatrix(1, 2, kSentinel);

    store.script().answerInput(test().typed);
    w().cmdReset->click();

    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Prompts(store.script()), QStringList{QStringLiteral("請輸入新序號(數字):")});
    EXPECT_EQ(store.recorder().messages, QStringList{QStringLiteral("修改完成")});
    // The box shows what was typed until the reload shows what was stored.
    EXPECT_EQ(store.recorder().nextBillBox, QStringList{test().typed});
    // After the reload the box holds the stored form, so Typed007 ends with 7 in it.
    EXPECT_EQ(w().txtNoNext->text(), test().stored);
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_FALSE(ColumnTexts(*w().fgList, 2).contains(kSentinel));
    EXPECT_EQ(ErrorLog(), QString());
}

// Typed007 checks that leading zeros are dropped in the store but kept in the audit text.
// FourDigits checks that a number longer than three digits is taken.
INSTANTIATE_TEST_SUITE_P(Corrections, NextBillReset,
                         ::testing::Combine(kBackends, ::testing::Values(
                             ResetCase{"Typed7", QStringLiteral("7"), QStringLiteral("7")},
                             ResetCase{"Typed007", QStringLiteral("007"), QStringLiteral("7")},
                             ResetCase{"FourDigits", QStringLiteral("1234"), QStringLiteral("1234")})),
                         BackendCaseName<ResetCase>);

// ---------------------------------------------------------------------------------------------
// Table order number change

struct OrderCase {
    std::string name;
    // pid is the order renumbered and typed is the input. newPid is the part of pid up to the dash
    // followed by the text as typed. seq is the TblSeq expected, which is the typed value without
    // leading zeros: 05 gives T-05 and 5.
    QString pid, typed, newPid, seq;
    // The ORDERI rows of that order on kDay, also the count shown in the second status message.
    int items;
};

class OrderNumberChange : public WithStore<OrderCase> {};

// Switches to the order page and selects the order in column 2 of fg1. Every ORDERH and ORDERI row
// of that order on kDay must then get the new OrderPID and TblSeq, with one audit row added.
TEST_P(OrderNumberChange, RenumbersTheOrderAndItsItemsOfTheDay)
{
    store.showOrders();
    ASSERT_TRUE(StoreWindow::selectRow(*w().fg1, 2, test().pid));
    EXPECT_EQ(Count(CountOrderRows(QStringLiteral("ORDERI"), test().pid)), test().items);
    const QString day = DayText(kDay);
    StoreDump expected = store.dump();
    for (const QString& table : {QStringLiteral("ORDERH"), QStringLiteral("ORDERI")})
        ChangeRows(expected, table, Where(QStringLiteral("OrderDate"), day, QStringLiteral("OrderPID"), test().pid),
                   {{QStringLiteral("OrderPID"), test().newPid}, {QStringLiteral("TblSeq"), test().seq}});
    AddAudit(expected, Audit(QStringLiteral("桌次修改"), QStringLiteral("桌次:") + test().pid + QStringLiteral("->") + test().newPid));
    w().fg1->setTextMatrix(1, 6, kSentinel);

    store.script().answerInput(test().typed);
    // The click handler is called directly rather than through a button.
    w().cmdUpdateSeqNo_Click();

    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Prompts(store.script()), QStringList{QStringLiteral("請輸入新番號(數字):")});
    // One order header row changes first, then its item rows, so OrderWithoutItems expects 0 in
    // the second message.
    EXPECT_EQ(store.recorder().messages, (QStringList{QStringLiteral("1筆點單檔修改..."),
                                                       QString::number(test().items) + QStringLiteral("筆點單明細檔修改...")}));
    EXPECT_TRUE(SameStore(expected, store.dump()));
    const QStringList listed = ColumnTexts(*w().fg1, 2);
    EXPECT_TRUE(listed.contains(test().newPid));
    EXPECT_FALSE(listed.contains(test().pid));
    EXPECT_FALSE(ColumnTexts(*w().fg1, 6).contains(kSentinel));
    EXPECT_EQ(ErrorLog(), QString());
}

// In each case TblSeq stores the typed value without leading zeros, while the order number keeps
// them as typed.
INSTANTIATE_TEST_SUITE_P(Corrections, OrderNumberChange,
                         ::testing::Combine(kBackends, ::testing::Values(
                             // T-5 exists; T-05 is another number.
                             OrderCase{"LeadingZeroKeptBesideT5", QStringLiteral("T-7"), QStringLiteral("05"), QStringLiteral("T-05"), QStringLiteral("5"), 2},
                             OrderCase{"OrderWithoutItems", QStringLiteral("T-8"), QStringLiteral("12"), QStringLiteral("T-12"), QStringLiteral("12"), 0},
                             // T-9 is an order of another day.
                             OrderCase{"NumberHeldOnAnotherDay", QStringLiteral("T-7"), QStringLiteral("9"), QStringLiteral("T-9"), QStringLiteral("9"), 2})),
                         BackendCaseName<OrderCase>);

// ---------------------------------------------------------------------------------------------
// Next table order number reset

struct TableResetCase {
    std::string name;
    // pid selects the order. code is the NoCode of that order's xxNo row for 20240102. stored is
    // the NoNext expected once leading zeros are gone.
    QString pid, typed, code, stored;
};

class NextOrderReset : public WithStore<TableResetCase> {};

// The reset writes NoNext under the order's own code and audits the text as typed. The next-bill
// box is written once, with the value it already showed, and keeps it.
TEST_P(NextOrderReset, StoresTheNumberOfTheTablesCodeAndLeavesTheBillBoxAlone)
{
    store.showOrders();
    ASSERT_TRUE(StoreWindow::selectRow(*w().fg1, 2, test().pid));
    const QString nextBill = w().txtNoNext->text();
    // The sample store's next bill number, read now so that its staying unchanged can be checked.
    ASSERT_EQ(nextBill, QStringLiteral("6"));
    StoreDump expected = store.dump();
    ChangeRows(expected, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), test().code, QStringLiteral("NoBy"), QStringLiteral("20240102")),
               {{QStringLiteral("NoNext"), test().stored}});
    AddAudit(expected, Audit(QStringLiteral("CK號修改"), QStringLiteral("下一張桌次序號改為->") + test().typed));
    w().fg1->setTextMatrix(1, 6, kSentinel);

    store.script().answerInput(test().typed);
    w().cmdResetNextSeqNo_Click();

    EXPECT_TRUE(store.script().boxes.empty()) << store.script().boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Prompts(store.script()), QStringList{QStringLiteral("請輸入新序號(數字):")});
    EXPECT_EQ(store.recorder().messages, QStringList{QStringLiteral("修改完成")});
    EXPECT_EQ(store.recorder().nextBillBox, QStringList{nextBill});
    EXPECT_EQ(w().txtNoNext->text(), nextBill);
    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_FALSE(ColumnTexts(*w().fg1, 6).contains(kSentinel));
    EXPECT_EQ(ErrorLog(), QString());
}

// From the cases: order T-7 uses code 0312, U-05 uses 9500 and W-1 uses 0100. TableZero also
// checks that 007 is stored as 7.
INSTANTIATE_TEST_SUITE_P(Corrections, NextOrderReset,
                         ::testing::Combine(kBackends, ::testing::Values(
                             TableResetCase{"Area3Table12", QStringLiteral("T-7"), QStringLiteral("30"), QStringLiteral("0312"), QStringLiteral("30")},
                             // U-05 is held, but the order number tested is U-5.
                             TableResetCase{"Area95SharesOneNumber", QStringLiteral("U-05"), QStringLiteral("5"), QStringLiteral("9500"), QStringLiteral("5")},
                             TableResetCase{"TableZero", QStringLiteral("W-1"), QStringLiteral("007"), QStringLiteral("0100"), QStringLiteral("7")})),
                         BackendCaseName<TableResetCase>);

// ---------------------------------------------------------------------------------------------
// A reset whose running number has no row on the day stores nothing, so it claims nothing: the
// update is undone, no audit row, no "修改完成", a refusal instead, and no reload.

struct MissingRowCase {
    std::string name;
    // True picks the order page and the table reset; false picks the bill page and the bill reset.
    bool orders;
    // The NoCode whose row for 20240102 is deleted before the command runs.
    QString code;
    // The text of the exclamation box expected instead of a success message.
    QString refusal;
};

class ResetWithoutRow : public WithStore<MissingRowCase> {};

// With the day's running-number row removed, the reset must leave the store as dumped and the
// marker in place. It must show only its refusal and use both scripted answers.
TEST_P(ResetWithoutRow, StoresNothingAuditsNothingAndSaysSo)
{
    // Removes the running number's row for the day, so the reset has no row to update.
    Exec(Statement(QStringLiteral("DELETE FROM xxNo WHERE NoBy = '20240102' AND NoCode = ")).text(test().code));
    if (test().orders) {
        store.showOrders();
        ASSERT_TRUE(StoreWindow::selectRow(*w().fg1, 2, QStringLiteral("T-7")));
    } else {
        w().ShowCheck();
        ASSERT_TRUE(StoreWindow::selectRow(*w().fgList, 1, QStringLiteral("A240102001")));
    }
    // The grid and the marker column follow the page: fg1 column 6 for orders, fgList column 2 for
    // bills.
    FlexGrid& grid = test().orders ? *w().fg1 : *w().fgList;
    grid.setTextMatrix(1, test().orders ? 6 : 2, kSentinel);
    const QString nextBill = w().txtNoNext->text();
    const StoreDump before = store.dump();
    store.forgetPrompts();

    // 98 passes the input checks, so the command reaches the missing row; OK answers the refusal
    // box.
    store.script().answerInput(QStringLiteral("98")).answerBox(MsgResult::OK);
    if (test().orders)
        w().cmdResetNextSeqNo_Click();
    else
        w().cmdReset_Click();

    EXPECT_EQ(Boxes(store.script()), (std::vector<std::tuple<QString, MsgIcon, MsgButtons>>{
                                         {test().refusal, MsgIcon::Exclamation, MsgButtons::OK}}));
    // Both answers were used, so the input was asked for and the refusal box shown.
    EXPECT_TRUE(store.script().allAnswersUsed());
    EXPECT_EQ(store.recorder().messages, QStringList{});
    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_EQ(grid.textMatrix(1, test().orders ? 6 : 2), kSentinel) << "the list was reloaded";
    EXPECT_EQ(w().txtNoNext->text(), nextBill);
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_FALSE(w().CommandRunning());
}

// DayWithoutCK deletes the bills' CK row. TableCodeWithoutRow deletes the 0312 row that order T-7
// resets.
INSTANTIATE_TEST_SUITE_P(Corrections, ResetWithoutRow,
                         ::testing::Combine(kBackends, ::testing::Values(
                             MissingRowCase{"DayWithoutCK", false, QStringLiteral("CK"), QStringLiteral("本日無帳單序號資料，未修改")},
                             MissingRowCase{"TableCodeWithoutRow", true, QStringLiteral("0312"), QStringLiteral("本桌無桌次序號資料，未修改")})),
                         BackendCaseName<MissingRowCase>);

// ---------------------------------------------------------------------------------------------
// Refusals: nothing changes, nothing is shown in the status line, no audit row.

enum class Command { Delete, Update, Reset, UpdateSeqNo, ResetNextSeqNo };
// Row selects a listed row. NoRow leaves only the header row. HeaderRow makes row 0 current.
enum class Pick { Row, NoRow, HeaderRow };

struct Refusal {
    const char* name;
    Pick pick;
    QString row;                     // bill number, or order number on the order page
    std::optional<QString> typed;    // the input box's answer (the empty text for Cancel)
    std::optional<MsgResult> answer; // the answer to a question
    // The boxes expected, in order. When answer is set, the first of them is the question it
    // answers.
    std::vector<std::tuple<QString, MsgIcon, MsgButtons>> boxes;
};

struct RefusalSet {
    std::string name;
    Command command;
    // The input box prompt expected whenever a case scripts typed.
    QString prompt;
    std::vector<Refusal> cases;
};

// Notice is a plain OK box without an icon, as used for a missing selection. Refused is an OK box
// with the exclamation icon, as used for rejected input.
std::tuple<QString, MsgIcon, MsgButtons> Notice(const QString& text) { return {text, MsgIcon::None, MsgButtons::OK}; }
std::tuple<QString, MsgIcon, MsgButtons> Refused(const QString& text) { return {text, MsgIcon::Exclamation, MsgButtons::OK}; }

// Refusal texts shared by several sets, named after the case they answer.
const QString kNoBill = QStringLiteral("請選擇一筆帳單");
const QString kNoOrder = QStringLiteral("請選擇桌次");
const QString kFormat = QStringLiteral("新單號格式錯誤");
const QString kDigits = QStringLiteral("請輸入數字");

// One set per command. Update takes three digits: Cancel, 12, 1234 and abcd fail the length check
// with kFormat, while abc, -12, 1.5 and " 12" have three characters that are not all digits and
// get kDigits. A number already held, today or on another day, is refused as a repeat. In Reset, 5
// and 005 both name A240102005, and 0990 names A240102990, each already existing.
const std::vector<RefusalSet> kRefusals = {
    {"Delete", Command::Delete, QString(), {
         {"NoBillListed", Pick::NoRow, {}, {}, {}, {Notice(kNoBill)}},
         {"HeaderRowCurrent", Pick::HeaderRow, {}, {}, {}, {Notice(kNoBill)}},
         {"AnsweredNo", Pick::Row, QStringLiteral("A240102960"), {}, MsgResult::No,
          {{QStringLiteral("刪除帳單號碼:A240102960\n點單 1 筆、明細 2 筆、發票 1 張"), MsgIcon::Question, MsgButtons::YesNo}}},
     }},
    {"Update", Command::Update, QStringLiteral("請輸入新單號(3碼):"), {
         {"NoBillListed", Pick::NoRow, {}, {}, {}, {Notice(kNoBill)}},
         {"Cancel", Pick::Row, QStringLiteral("A240102002"), QString(), {}, {Refused(kFormat)}},
         {"TwoDigits", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("12"), {}, {Refused(kFormat)}},
         {"FourDigits", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("1234"), {}, {Refused(kFormat)}},
         {"FourLetters", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("abcd"), {}, {Refused(kFormat)}},
         {"ThreeLetters", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("abc"), {}, {Refused(kDigits)}},
         {"Sign", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("-12"), {}, {Refused(kDigits)}},
         {"Point", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("1.5"), {}, {Refused(kDigits)}},
         {"Blank", Pick::Row, QStringLiteral("A240102002"), QStringLiteral(" 12"), {}, {Refused(kDigits)}},
         {"OwnSerial", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("002"), {}, {Refused(QStringLiteral("單號重覆"))}},
         {"AnotherBillOfTheDay", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("005"), {}, {Refused(QStringLiteral("單號重覆"))}},
         {"BillOfAnotherDay", Pick::Row, QStringLiteral("A240102002"), QStringLiteral("990"), {}, {Refused(QStringLiteral("單號重覆"))}},
     }},
    {"Reset", Command::Reset, QStringLiteral("請輸入新序號(數字):"), {
         {"NoBillListed", Pick::NoRow, {}, {}, {}, {Notice(kNoBill)}},
         {"HeaderRowCurrent", Pick::HeaderRow, {}, {}, {}, {Notice(kNoBill)}},
         {"Cancel", Pick::Row, QStringLiteral("A240102001"), QString(), {}, {Refused(kDigits)}},
         {"Letters", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("abc"), {}, {Refused(kDigits)}},
         {"Sign", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("+5"), {}, {Refused(kDigits)}},
         {"Minus", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("-5"), {}, {Refused(kDigits)}},
         {"Point", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("5.0"), {}, {Refused(kDigits)}},
         {"TrailingBlank", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("5 "), {}, {Refused(kDigits)}},
         {"Typed5", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("5"), {},
          {Refused(QStringLiteral("下一張序號帳單已存在A240102005"))}},
         {"Typed005", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("005"), {},
          {Refused(QStringLiteral("下一張序號帳單已存在A240102005"))}},
         {"BillOfAnotherDay", Pick::Row, QStringLiteral("A240102001"), QStringLiteral("0990"), {},
          {Refused(QStringLiteral("下一張序號帳單已存在A240102990"))}},
     }},
    {"UpdateSeqNo", Command::UpdateSeqNo, QStringLiteral("請輸入新番號(數字):"), {
         {"NoOrderListed", Pick::NoRow, {}, {}, {}, {Notice(kNoOrder)}},
         {"HeaderRowCurrent", Pick::HeaderRow, {}, {}, {}, {Notice(kNoOrder)}},
         {"Cancel", Pick::Row, QStringLiteral("T-7"), QString(), {}, {Refused(kDigits)}},
         {"Letters", Pick::Row, QStringLiteral("T-7"), QStringLiteral("x1"), {}, {Refused(kDigits)}},
         {"Minus", Pick::Row, QStringLiteral("T-7"), QStringLiteral("-3"), {}, {Refused(kDigits)}},
         {"NumberOfT5", Pick::Row, QStringLiteral("T-7"), QStringLiteral("5"), {}, {Refused(QStringLiteral("桌次番號重覆T-5"))}},
         {"OwnNumber", Pick::Row, QStringLiteral("T-7"), QStringLiteral("7"), {}, {Refused(QStringLiteral("桌次番號重覆T-7"))}},
     }},
    {"ResetNextSeqNo", Command::ResetNextSeqNo, QStringLiteral("請輸入新序號(數字):"), {
         {"NoOrderListed", Pick::NoRow, {}, {}, {}, {Notice(kNoOrder)}},
         {"Cancel", Pick::Row, QStringLiteral("T-7"), QString(), {}, {Refused(kDigits)}},
         {"Exponent", Pick::Row, QStringLiteral("T-7"), QStringLiteral("1e3"), {}, {Refused(kDigits)}},
         {"Typed5", Pick::Row, QStringLiteral("T-7"), QStringLiteral("5"), {}, {Refused(QStringLiteral("下一桌次號已存在:T-5"))}},
         // The number tested carries the value typed: 05 tests T-5.
         {"Typed05", Pick::Row, QStringLiteral("T-7"), QStringLiteral("05"), {}, {Refused(QStringLiteral("下一桌次號已存在:T-5"))}},
     }},
};

class Refusals : public WithStore<RefusalSet> {};

// Each command is one test that runs all its cases in turn on one store. After every case the
// store must equal the dump taken before the first.
TEST_P(Refusals, ChangeNothing)
{
    // UpdateSeqNo and ResetNextSeqNo work on the order page and its list fg1; the other commands
    // work on the bill list.
    const bool orders = test().command == Command::UpdateSeqNo || test().command == Command::ResetNextSeqNo;
    if (orders) store.showOrders();
    const StoreDump before = store.dump();
    for (const Refusal& r : test().cases) {
        SCOPED_TRACE(r.name);
        FlexGrid& grid = orders ? *w().fg1 : *w().fgList;
        // The page is shown again before each case, so a case does not start from the grid the
        // previous case left.
        if (orders) w().ShowOrder(); else w().ShowCheck();
        store.forgetPrompts();
        if (r.pick == Pick::NoRow) grid.setRows(1);
        if (r.pick == Pick::HeaderRow) grid.setRow(0);
        if (r.pick == Pick::Row) {
            // Orders are matched in column 2 of fg1, bills in column 1 of fgList.
            ASSERT_TRUE(StoreWindow::selectRow(grid, orders ? 2 : 1, r.row));
        }
        const int sentinelCol = orders ? 6 : 2;
        // With only the header row there is no cell for the marker, so the check below then tests
        // the row count instead.
        const bool listed = grid.rows() > 1;
        if (listed) grid.setTextMatrix(1, sentinelCol, kSentinel);
        if (r.typed) store.script().answerInput(*r.typed);
        if (r.answer) store.script().answerBox(*r.answer);
        // Each further expected box gets an OK. A question's own answer was queued just above, so
        // counting starts at 1 in that case.
        for (size_t i = r.answer ? 1 : 0; i < r.boxes.size(); ++i) store.script().answerBox(MsgResult::OK);

        switch (test().command) {
        case Command::Delete: w().cmdDelete_Click(); break;
        case Command::Update: w().cmdUpdate_Click(); break;
        case Command::Reset: w().cmdReset_Click(); break;
        case Command::UpdateSeqNo: w().cmdUpdateSeqNo_Click(); break;
        case Command::ResetNextSeqNo: w().cmdResetNextSeqNo_Click(); break;
        }

        EXPECT_EQ(Boxes(store.script()), r.boxes);
        // The prompt is expected once exactly when the case typed an answer.
        EXPECT_EQ(Prompts(store.script()), r.typed ? QStringList{test().prompt} : QStringList{});
        // An unused answer would mean the command stopped before a prompt the case expects.
        EXPECT_TRUE(store.script().allAnswersUsed());
        EXPECT_EQ(store.recorder().messages, QStringList{});
        if (listed)
            EXPECT_EQ(grid.textMatrix(1, sentinelCol), kSentinel) << "the list was reloaded";
        else
            EXPECT_EQ(grid.rows(), 1) << "the list was reloaded";
        EXPECT_TRUE(SameStore(before, store.dump()));
        EXPECT_FALSE(w().CommandRunning());
    }
    EXPECT_EQ(ErrorLog(), QString());
}

// Each set's cases run as one test named backend_set, e.g. SQLite_Update.
INSTANTIATE_TEST_SUITE_P(Corrections, Refusals, ::testing::Combine(kBackends, ::testing::ValuesIn(kRefusals)),
                         BackendCaseName<RefusalSet>);

// ---------------------------------------------------------------------------------------------
// One command at a time, also while the status line repaints in the middle of one.

struct OneCase {
    std::string name;
};
class OneCommandAtATime : public WithStore<OneCase> {};

// Deleting A240102960 is expected to pause four times while it runs. At each pause every command
// is started again, by handler and by click, and none of them may do anything.
TEST_P(OneCommandAtATime, NoSecondCommandStartsWhileOneRuns)
{
    ASSERT_TRUE(StoreWindow::selectRow(*w().fgList, 1, QStringLiteral("A240102960")));
    int pauses = 0;
    // Runs at each pause of the status line while the deletion is still in progress.
    store.recorder().onPause = [&] {
        ++pauses;
        EXPECT_TRUE(w().CommandRunning());
        // Nothing is scripted for these: a box or an input would fail the test.
        w().cmdDelete_Click();
        w().cmdUpdate_Click();
        w().cmdReset_Click();
        w().cmdUpdateSeqNo_Click();
        w().cmdResetNextSeqNo_Click();
        // Clicks the buttons as well as calling the handlers, so both ways in are covered.
        QTest::mouseClick(w().cmdUpdate, Qt::LeftButton);
        QTest::mouseClick(w().cmdReset, Qt::LeftButton);
    };
    // Only the deletion's own question is answered.
    store.script().answerBox(MsgResult::Yes);
    w().cmdDelete_Click();
    // Cleared so that later commands do not run the nested calls.
    store.recorder().onPause = nullptr;

    EXPECT_EQ(pauses, 4);
    // One box, four messages and one audit row: only the deletion ran.
    EXPECT_EQ(store.script().boxes.size(), 1u);
    EXPECT_EQ(store.recorder().messages.size(), 4);
    EXPECT_EQ(store.audit().size(), 1u);
    EXPECT_FALSE(w().CommandRunning());

    // The next command runs.
    store.forgetPrompts();
    // abc fails the digits check, so the update shows only its refusal. This shows that a command
    // starts again once the deletion has ended.
    store.script().answerInput(QStringLiteral("abc")).answerBox(MsgResult::OK);
    w().cmdUpdate_Click();
    EXPECT_EQ(store.script().boxTexts(), QStringList{kDigits});
}

INSTANTIATE_TEST_SUITE_P(Corrections, OneCommandAtATime,
                         ::testing::Combine(kBackends, ::testing::Values(OneCase{"DeletionRunning"})),
                         BackendCaseName<OneCase>);

}  // namespace
}  // namespace brevix::test
