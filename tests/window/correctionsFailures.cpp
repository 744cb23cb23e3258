// A failure at any statement of a correction leaves the store exactly as it was: one report under
// the command's name, no audit row, no reload. A failed audit insert leaves the correction made.
#include "correctionsFixture.h"

#include "support/pgDatabase.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"

#include <QLineEdit>

namespace brevix::test {
namespace {

struct Failure {
    std::string name;
    void (fmBrevix::*command)();
    QString routine;
    bool orders;           // the command works on the order list
    QString row;           // bill number, or order number
    QString typed;         // input box answer (empty: the command asks none)
    bool asksYes;          // the deletion's question
    QString table, event;  // where the failure is injected
    int messagesBefore;    // status messages of the statements run before the failing one
};

Failure Delete(const char* name, const char* table, const char* event, int before)
{
    return {name, &fmBrevix::cmdDelete_Click, QStringLiteral("fmBrevix_cmdDelete_Click"), false,
            QStringLiteral("A240102960"), QString(), true, QLatin1String(table), QLatin1String(event), before};
}

Failure Update(const char* name, const char* table, int before)
{
    return {name, &fmBrevix::cmdUpdate_Click, QStringLiteral("fmBrevix_cmdUpdate_Click"), false,
            QStringLiteral("A240102960"), QStringLiteral("961"), false, QLatin1String(table), QStringLiteral("UPDATE"), before};
}

Failure OrderChange(const char* name, const char* table, int before)
{
    return {name, &fmBrevix::cmdUpdateSeqNo_Click, QStringLiteral("fmBrevix_cmdUpdateSeqNo_Click"), true,
            QStringLiteral("T-7"), QStringLiteral("11"), false, QLatin1String(table), QStringLiteral("UPDATE"), before};
}

const std::vector<Failure> kFailures = {
    Delete("DeleteAtOrders", "ORDERH", "DELETE", 0),
    Delete("DeleteAtItems", "ORDERI", "DELETE", 1),
    Delete("DeleteAtInvoices", "INVOICE", "UPDATE", 2),
    Delete("DeleteAtBill", "OCHECK", "DELETE", 3),
    Update("UpdateAtOrders", "ORDERH", 0),
    Update("UpdateAtItems", "ORDERI", 1),
    Update("UpdateAtInvoices", "INVOICE", 2),
    Update("UpdateAtBill", "OCHECK", 3),
    {"ResetAtNumber", &fmBrevix::cmdReset_Click, QStringLiteral("fmBrevix_cmdReset_Click"), false,
     QStringLiteral("A240102001"), QStringLiteral("7"), false, QStringLiteral("xxNo"), QStringLiteral("UPDATE"), 0},
    OrderChange("OrderChangeAtOrders", "ORDERH", 0),
    OrderChange("OrderChangeAtItems", "ORDERI", 1),
    {"TableResetAtNumber", &fmBrevix::cmdResetNextSeqNo_Click, QStringLiteral("fmBrevix_cmdResetNextSeqNo_Click"), true,
     QStringLiteral("T-7"), QStringLiteral("20"), false, QStringLiteral("xxNo"), QStringLiteral("UPDATE"), 0},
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
    FlexGrid& grid = f.orders ? *w().fg1 : *w().fgList;
    ASSERT_TRUE(StoreWindow::selectRow(grid, f.orders ? 2 : 1, f.row));
    const QString nextBill = w().txtNoNext->text();
    store.injectFailure(f.table, f.event);
    const StoreDump before = store.dump();
    const int sentinelCol = f.orders ? 6 : 2;
    grid.setTextMatrix(1, sentinelCol, QStringLiteral("<not reloaded>"));

    if (f.asksYes) store.script().answerBox(MsgResult::Yes);
    if (!f.typed.isEmpty()) store.script().answerInput(f.typed);
    store.script().answerBox(MsgResult::OK);   // the report
    (w().*f.command)();

    EXPECT_TRUE(SameStore(before, store.dump()));
    EXPECT_TRUE(store.audit().empty());
    ASSERT_EQ(store.script().boxes.size(), f.asksYes ? 2u : 1u);
    const BoxRecord& report = store.script().boxes.back();
    EXPECT_TRUE(report.text.contains(f.routine)) << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(QStringLiteral("injected"))) << report.text.toStdString();
    EXPECT_EQ(report.icon, MsgIcon::Exclamation);
    EXPECT_EQ(store.recorder().messages.size(), f.messagesBefore) << store.recorder().messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(grid.textMatrix(1, sentinelCol), QStringLiteral("<not reloaded>"));
    EXPECT_EQ(w().txtNoNext->text(), nextBill);
    EXPECT_TRUE(store.errorLog().contains(f.routine));
    EXPECT_FALSE(w().CommandRunning());
}

INSTANTIATE_TEST_SUITE_P(Corrections, FailureInjected,
                         ::testing::Combine(::testing::Values(Backend::SQLite, Backend::PostgreSQL), ::testing::ValuesIn(kFailures)),
                         [](const ::testing::TestParamInfo<std::tuple<Backend, Failure>>& info) {
                             return BackendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// The audit record follows the commit as a statement of its own: when it fails, the correction
// stays made, the failure is only logged, and the list is still reloaded.
class AuditFailure : public ::testing::TestWithParam<Backend> {};

TEST_P(AuditFailure, KeepsTheCorrectionAndLogsTheFailure)
{
    if (GetParam() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
    StoreWindow store;
    ASSERT_TRUE(store.open(GetParam()));
    fmBrevix& w = store.window();
    ASSERT_TRUE(StoreWindow::selectRow(*w.fgList, 1, QStringLiteral("A240102960")));
    store.injectFailure(QStringLiteral("xxAPLOG"), QStringLiteral("INSERT"));

    store.script().answerBox(MsgResult::Yes);
    w.cmdDelete_Click();

    EXPECT_EQ(store.script().boxes.size(), 1u);   // the question only
    EXPECT_EQ(store.recorder().messages.size(), 4);
    EXPECT_EQ(store.count(Statement(QStringLiteral("SELECT COUNT(*) FROM OCHECK WHERE CheckNo = ")).text(QStringLiteral("A240102960"))), 0);
    EXPECT_EQ(store.count(Statement(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE RefCheckNo = ")).text(QStringLiteral("A240102960"))), 0);
    EXPECT_TRUE(store.audit().empty());
    EXPECT_FALSE(StoreWindow::columnTexts(*w.fgList, 1).contains(QStringLiteral("A240102960")));
    const QString log = store.errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("WriteAPLog"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("fmBrevix_cmdDelete_Click"))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Corrections, AuditFailure, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

}  // namespace
}  // namespace brevix::test
