// A failure at any statement of a correction leaves the store exactly as it was: one report under
// the command's name, no audit row, no reload, and the status line as it was (its counts are shown
// only after a commit). A failed audit insert leaves the correction made.
#include "correctionsFixture.h"

#include "support/pgDatabase.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "db/connection.h"

#include <QLineEdit>
#include <ostream>

namespace brevix::test {
namespace {

// Test output names a case by its name, not by its bytes.
template <class Case>
    requires requires(const Case& c, std::ostream& os) { os << c.name; }
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Failure : CommandInput {
    std::string name;
    QString table, event;  // where the failure is injected
};

Failure At(const char* name, const CommandInput& command, const char* table, const char* event = "UPDATE")
{
    return {command, name, QLatin1String(table), QLatin1String(event)};
}

const std::vector<Failure> kFailures = {
    At("DeleteAtOrders", kDeleteBill, "ORDERH", "DELETE"),
    At("DeleteAtItems", kDeleteBill, "ORDERI", "DELETE"),
    At("DeleteAtInvoices", kDeleteBill, "INVOICE"),
    At("DeleteAtBill", kDeleteBill, "OCHECK", "DELETE"),
    At("UpdateAtOrders", kChangeBill, "ORDERH"),
    At("UpdateAtItems", kChangeBill, "ORDERI"),
    At("UpdateAtInvoices", kChangeBill, "INVOICE"),
    At("UpdateAtBill", kChangeBill, "OCHECK"),
    At("ResetAtNumber", kResetNextBill, "xxNo"),
    At("OrderChangeAtOrders", kChangeOrder, "ORDERH"),
    At("OrderChangeAtItems", kChangeOrder, "ORDERI"),
    At("TableResetAtNumber", kResetNextOrder, "xxNo"),
};

class FailureInjected : public ::testing::TestWithParam<std::tuple<Backend, Failure>> {
protected:
    void SetUp() override
    {
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(std::get<0>(GetParam())));
    }
    const Failure& test() const { return std::get<1>(GetParam()); }
    fmBrevix& w() { return store.window(); }
    StoreWindow store;
};

TEST_P(FailureInjected, LeavesEveryTableAsItWas)
{
    const Failure& f = test();
    if (f.orders) store.showOrders();
    FlexGrid& grid = f.list(w());
    ASSERT_TRUE(StoreWindow::selectRow(grid, f.keyColumn(), f.row));
    const QString nextBill = w().txtNoNext->text();
    store.injectFailure(f.table, f.event);
    const StoreDump before = store.dump();
    const int sentinelCol = f.orders ? 6 : 2;
    grid.setTextMatrix(1, sentinelCol, QStringLiteral("<not reloaded>"));
    w().elaMsg->setCaption(QStringLiteral("an earlier message"));

    f.answer(store.script());
    store.script().answerBox(MsgResult::OK);   // the report
    (w().*f.command)();

    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_TRUE(store.audit().empty());
    ASSERT_EQ(store.script().boxes.size(), f.asksYes ? 2u : 1u);
    const BoxRecord& report = store.script().boxes.back();
    EXPECT_TRUE(report.text.contains(f.routine)) << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(QStringLiteral("injected"))) << report.text.toStdString();
    EXPECT_EQ(report.icon, MsgIcon::Exclamation);
    EXPECT_EQ(store.recorder().messages, QStringList{});
    EXPECT_EQ(w().elaMsg->caption(), QStringLiteral("an earlier message")) << "the panel stays as it was";
    EXPECT_EQ(grid.textMatrix(1, sentinelCol), QStringLiteral("<not reloaded>"));
    EXPECT_EQ(w().txtNoNext->text(), nextBill);
    EXPECT_TRUE(ErrorLog().contains(f.routine));
    EXPECT_FALSE(w().CommandRunning());
}

INSTANTIATE_TEST_SUITE_P(Corrections, FailureInjected,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL), ::testing::ValuesIn(kFailures)),
                         BackendCaseName<Failure>);

// The audit row is written inside the correction's transaction, behind a savepoint. When its
// insert fails, the insert alone is undone and logged once under "WriteAPLog": the correction
// commits whole, its counts are shown and the list is reloaded. On PostgreSQL this holds because
// the driver leaves the rollback after a failed statement to the program.
class AuditFailure : public ::testing::TestWithParam<std::tuple<Backend, CorrectionCase>> {
protected:
    void SetUp() override
    {
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(std::get<0>(GetParam())));
    }
    const CorrectionCase& test() const { return std::get<1>(GetParam()); }
    StoreWindow store;
};

TEST_P(AuditFailure, CommitsTheCorrectionWithoutItsRowAndLogsOnce)
{
    const CorrectionCase& c = test();
    EXPECT_TRUE(StoreConnection().savepoints().any()) << "the store's dialect has savepoints";
    store.injectFailure(QStringLiteral("xxAPLOG"), QStringLiteral("INSERT"));
    StoreDump expected = store.dump();
    c.change(expected);
    if (c.orders) store.showOrders();
    FlexGrid& grid = c.orders ? *store.window().fg1 : *store.window().fgList;
    grid.setTextMatrix(1, c.orders ? 6 : 2, QStringLiteral("<not reloaded>"));

    store.run(c);

    EXPECT_TRUE(SameStore(expected, store.dump()));
    EXPECT_TRUE(store.audit().empty());
    EXPECT_EQ(store.script().boxes.size(), c.asksYes ? 1u : 0u) << store.script().boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(store.recorder().messages, c.messages);
    const QString log = ErrorLog();
    EXPECT_EQ(ErrorRecords(ErrorLog()), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WriteAPLog"))) << log.toStdString();
    EXPECT_FALSE(log.contains(c.routine)) << log.toStdString();
    EXPECT_FALSE(ColumnTexts(grid, c.orders ? 6 : 2).contains(QStringLiteral("<not reloaded>")));
}

// A failure at the commit itself (a check the store defers to the commit, set off by the audit
// row) leaves neither the correction nor its audit row: one report, nothing shown, no reload.
class CommitFailure : public AuditFailure {};

TEST_P(CommitFailure, LeavesNeitherTheCorrectionNorItsRow)
{
    const CorrectionCase& c = test();
    store.injectCommitFailure();
    const StoreDump before = store.dump();
    FlexGrid& grid = c.orders ? *store.window().fg1 : *store.window().fgList;
    if (c.orders) store.showOrders();
    grid.setTextMatrix(1, c.orders ? 6 : 2, QStringLiteral("<not reloaded>"));
    const QString shown = store.window().elaMsg->caption();

    store.run(c, /*reportExpected=*/true);

    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_TRUE(store.audit().empty());
    ASSERT_EQ(store.script().boxes.size(), c.asksYes ? 2u : 1u);
    const BoxRecord& report = store.script().boxes.back();
    EXPECT_TRUE(report.text.contains(c.routine)) << report.text.toStdString();
    EXPECT_EQ(report.icon, MsgIcon::Exclamation);
    EXPECT_EQ(store.recorder().messages, QStringList{});
    EXPECT_EQ(store.window().elaMsg->caption(), shown) << "the panel stays as it was";
    EXPECT_EQ(grid.textMatrix(1, c.orders ? 6 : 2), QStringLiteral("<not reloaded>"));
    EXPECT_EQ(ErrorRecords(ErrorLog()), 1);
    EXPECT_FALSE(ErrorLog().contains(QStringLiteral("WriteAPLog")));
}

INSTANTIATE_TEST_SUITE_P(Corrections, AuditFailure,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(FiveCorrections())),
                         BackendCaseName<CorrectionCase>);
INSTANTIATE_TEST_SUITE_P(Corrections, CommitFailure,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                            ::testing::ValuesIn(FiveCorrections())),
                         BackendCaseName<CorrectionCase>);

}  // namespace
}  // namespace brevix::test
