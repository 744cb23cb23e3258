// Hostile texts stored in the store: a bill number, a table name and an order number that hold
// quotes, statement breaks, comment markers, SQL keywords, placeholders, backslashes, control
// characters, tabs and line breaks (which once split a row's cells), NUL, very long texts and CJK
// text. They are listed, corrected and audited exactly as
// stored, and never executed: every other row of every table stays as it was.
#include "correctionsFixture.h"
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"

namespace brevix::test::faults {
namespace {

struct Hostile {
    std::string name;
    QString value;   // bill number and table name; the order number is value + "-3"
};

void PrintTo(const Hostile& value, std::ostream* os) { *os << value.name; }

QString WithControls()
{
    return QStringLiteral("C") + QChar(0x01) + QStringLiteral("\x1b[31m\r\nZ") + QChar(0x7f) + QChar(0x08);
}

const std::vector<Hostile>& HostileValues()
{
    static const std::vector<Hostile> values = {
        {"Quotes", QStringLiteral("O'Brien''s \"x\" `y`")},
        {"StatementBreak", QStringLiteral("X'); DROP TABLE OCHECK; --")},
        {"Comments", QStringLiteral("A/*x*/--#x */")},
        {"Keywords", QStringLiteral("' OR '1'='1' UNION SELECT NoNext FROM xxNo WHERE ''='")},
        {"Placeholders", QStringLiteral("?1 :id @p $1 %s %_ {0} ?")},
        {"Backslashes", QStringLiteral("\\'; DELETE FROM ORDERI; --\\")},
        {"ControlCharacters", WithControls()},
        {"Tab", QStringLiteral("T\tA\tB")},
        {"CarriageReturn", QStringLiteral("C\rR")},
        {"LineFeed", QStringLiteral("L\nF\n")},
        {"Nul", QStringLiteral("N") + QChar(0) + QStringLiteral("UL'--")},
        {"Long", QStringLiteral("L'; DELETE FROM xxNo; --帳單").repeated(150)},
        {"Big5", QStringLiteral("許功蓋帳單（測試）：餐廳")},
        {"BeyondBig5", QStringLiteral("𠀀𡃁😀한국어Ω\u202Eevil\u200B")},
    };
    return values;
}

class HostileData : public ::testing::TestWithParam<std::tuple<Backend, Hostile>> {
protected:
    void SetUp() override
    {
        const Backend backend = std::get<0>(GetParam());
        ASSERT_TRUE(store.open(backend));
        if (backend == Backend::PostgreSQL) {
            // Room for the long texts: the SQLite store keeps any length; on the server the
            // columns that hold them become unbounded text.
            const char* columns[][2] = {{"OCHECK", "CheckNo"},    {"ORDERH", "CheckNo"}, {"ORDERH", "OrderPID"},
                                        {"ORDERH", "TblName"},    {"ORDERI", "RefCheckNo"},
                                        {"ORDERI", "OrderPID"},   {"INVOICE", "CheckNo"}, {"xxAPLOG", "LogMsg"}};
            for (const auto& [table, column] : columns)
                Exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE text").arg(QLatin1String(table), QLatin1String(column)));
        }
    }
    const QString& value() const { return std::get<1>(GetParam()).value; }

    StoreWindow store;
};

AuditRow Audit(const QString& action, const QString& message)
{
    return {QStringLiteral("mgr"), QStringLiteral("WS01"), QStringLiteral("brevix"), action, message, true};
}

TEST_P(HostileData, ListedCorrectedAndAuditedExactly)
{
    fmBrevix& w = store.window();
    const QString bill = value();
    const QString table = value();
    const QString order = table + QStringLiteral("-3");
    Exec(InsertBill(bill, kDay, 980));
    Exec(InsertOrder(order, 3, table, QStringLiteral("03"), QStringLiteral("12"), bill, kDay, 981));
    Exec(InsertItem(bill, order, 3, 1, kDay));
    Exec(InsertItem(bill, order, 3, 2, kDay));
    Exec(InsertInvoice(QStringLiteral("HX00000001"), bill, kDay));
    w.ShowCheck();
    store.showOrders();

    // Listed exactly.
    EXPECT_TRUE(ColumnTexts(*w.fgList, 1).contains(bill));
    ASSERT_TRUE(StoreWindow::selectRow(*w.fg1, 2, order));
    EXPECT_EQ(w.fg1->textMatrix(w.fg1->row(), 1), table);
    EXPECT_EQ(w.fg1->textMatrix(w.fg1->row(), 3), bill);
    StoreDump expected = store.dump();

    // The order gets a new number at its table.
    const QString newOrder = table + QStringLiteral("-77");
    store.script().answerInput(QStringLiteral("77"));
    w.cmdUpdateSeqNo_Click();
    for (const QString& t : {QStringLiteral("ORDERH"), QStringLiteral("ORDERI")})
        ChangeRows(expected, t, Where(QStringLiteral("OrderPID"), order),
                   {{QStringLiteral("OrderPID"), newOrder}, {QStringLiteral("TblSeq"), QStringLiteral("77")}});
    AddAudit(expected, Audit(QStringLiteral("桌次修改"), QStringLiteral("桌次:") + order + QStringLiteral("->") + newOrder));
    EXPECT_TRUE(ColumnTexts(*w.fg1, 2).contains(newOrder));

    // Its table's next order number is set (the look-up for table + "-50" finds nothing).
    ASSERT_TRUE(StoreWindow::selectRow(*w.fg1, 2, newOrder));
    store.script().answerInput(QStringLiteral("50"));
    w.cmdResetNextSeqNo_Click();
    ChangeRows(expected, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), QStringLiteral("0312"), QStringLiteral("NoBy"), QStringLiteral("20240102")),
               {{QStringLiteral("NoNext"), QStringLiteral("50")}});
    AddAudit(expected, Audit(QStringLiteral("CK號修改"), QStringLiteral("下一張桌次序號改為->50")));

    // The day's next bill number is set (the look-up for the bill's prefix and 007 finds nothing).
    w.tabPage->setCurrentIndex(0);
    ASSERT_TRUE(StoreWindow::selectRow(*w.fgList, 1, bill));
    store.script().answerInput(QStringLiteral("7"));
    w.cmdReset_Click();
    ChangeRows(expected, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), QStringLiteral("CK"), QStringLiteral("NoBy"), QStringLiteral("20240102")),
               {{QStringLiteral("NoNext"), QStringLiteral("7")}});
    AddAudit(expected, Audit(QStringLiteral("CK號修改"), QStringLiteral("下一張帳單序號改為->7")));

    // The bill gets a new serial: its first seven characters and the typed one.
    const QString newBill = bill.left(7) + QStringLiteral("961");
    ASSERT_TRUE(StoreWindow::selectRow(*w.fgList, 1, bill));
    store.script().answerInput(QStringLiteral("961"));
    w.cmdUpdate_Click();
    ChangeRows(expected, QStringLiteral("OCHECK"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), newBill}});
    ChangeRows(expected, QStringLiteral("ORDERH"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), newBill}});
    ChangeRows(expected, QStringLiteral("ORDERI"), Where(QStringLiteral("RefCheckNo"), bill),
               {{QStringLiteral("RefCheckNo"), newBill}});
    ChangeRows(expected, QStringLiteral("INVOICE"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), newBill}});
    AddAudit(expected, Audit(QStringLiteral("帳單修改"), QStringLiteral("單號:") + bill + QStringLiteral("->") + newBill));

    // And is deleted with its orders and items; its invoice is detached.
    ASSERT_TRUE(StoreWindow::selectRow(*w.fgList, 1, newBill));
    store.script().answerBox(MsgResult::Yes);
    w.cmdDelete_Click();
    RemoveRows(expected, QStringLiteral("OCHECK"), Where(QStringLiteral("CheckNo"), newBill));
    RemoveRows(expected, QStringLiteral("ORDERH"), Where(QStringLiteral("CheckNo"), newBill));
    RemoveRows(expected, QStringLiteral("ORDERI"), Where(QStringLiteral("RefCheckNo"), newBill));
    ChangeRows(expected, QStringLiteral("INVOICE"), Where(QStringLiteral("CheckNo"), newBill), {{QStringLiteral("CheckNo"), QString()}});
    AddAudit(expected, Audit(QStringLiteral("帳單刪除"), QStringLiteral("單號:") + newBill));

    EXPECT_TRUE(SameStore(expected, store.dump()));
    ASSERT_EQ(store.script().boxes.size(), 1u);   // the deletion's question, and no report
    EXPECT_EQ(store.script().boxes.front().text,
              QStringLiteral("刪除帳單號碼:") + newBill + QStringLiteral("\n點單 1 筆、明細 2 筆、發票 1 張"));
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_FALSE(ColumnTexts(*w.fgList, 1).contains(newBill));
}

// Every value on both stores, but NUL on PostgreSQL, whose text cannot hold it at all.
std::vector<std::tuple<Backend, Hostile>> HostileCases()
{
    std::vector<std::tuple<Backend, Hostile>> cases;
    for (const Backend backend : {Backend::SQLite, Backend::PostgreSQL})
        for (const Hostile& value : HostileValues())
            if (backend == Backend::SQLite || !value.value.contains(QChar(0))) cases.emplace_back(backend, value);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileData, ::testing::ValuesIn(HostileCases()),
                         BackendCaseName<Hostile>);

}  // namespace
}  // namespace brevix::test::faults
