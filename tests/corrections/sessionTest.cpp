// What the session's face decides before a correction runs: which typed numbers are taken, and
// the lists and the next bill number the window shows, on SQLite and on the PostgreSQL test server.
#include "correctionStore.h"

#include "support/pgDatabase.h"

#include "corrections/session.h"
#include "db/connection.h"

#include <algorithm>
#include <optional>

namespace brevix::test {
namespace {

// A bill serial must be three characters (that test comes first), any number ASCII digits only.
TEST(TypedNumbers, AreTakenOnlyAsDigitsAndASerialOnlyAsThree)
{
    const QString format = QStringLiteral("新單號格式錯誤");
    const QString digits = QStringLiteral("請輸入數字");
    const struct {
        const char* typed;
        bool serial;
        std::optional<QString> refusal;
    } cases[] = {
        {"961", true, std::nullopt},   {"007", true, std::nullopt},  {"96", true, format},       {"9610", true, format},
        {"", true, format},            {"9a1", true, digits},        {" 96", true, digits},      {"7", false, std::nullopt},
        {"0020", false, std::nullopt}, {"", false, digits},          {"-1", false, digits},      {"1.5", false, digits},
        {"12 ", false, digits},        {"1e3", false, digits},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedNumberRefusal(QString::fromUtf8(c.typed), c.serial), c.refusal) << c.typed << " serial " << c.serial;
    // Digits of other scripts are no digits here: full-width and Arabic-Indic.
    EXPECT_EQ(TypedNumberRefusal(QStringLiteral("１２")), digits);
    EXPECT_EQ(TypedNumberRefusal(QStringLiteral("٣٤٥"), true), digits);
}

class Lists : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
        ASSERT_TRUE(store.open(GetParam()));
    }
    CorrectionStore store;
};

// The day's bills in number order, its table orders by area and table, and its next bill number;
// another day has its own, a day without a number row none.
TEST_P(Lists, ShowTheOperationDaysRowsAndNextBillNumber)
{
    QStringList numbers;
    Recordset rs = gCNT->execute(BillList(kDay));
    for (; !rs.eof(); rs.moveNext()) numbers << rs.text(1);
    rs.close();
    EXPECT_EQ(numbers.size(), Count(Statement(QStringLiteral("SELECT COUNT(*) FROM OCHECK WHERE CheckDate = "))
                                        .date(QDateTime(kDay, QTime(0, 0)))));
    EXPECT_TRUE(numbers.contains(QStringLiteral("A240102960")));
    EXPECT_FALSE(numbers.contains(QStringLiteral("A240102990"))) << "another day's bill";
    QStringList sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(numbers, sorted);

    QStringList orders;
    rs = gCNT->execute(OrderList(kDay));
    for (; !rs.eof(); rs.moveNext()) orders << rs.text(1) + QLatin1Char('|') + rs.text(2);
    rs.close();
    EXPECT_TRUE(orders.contains(QStringLiteral("T|T-7")));
    EXPECT_FALSE(orders.contains(QStringLiteral("T|T-9"))) << "another day's order";

    EXPECT_EQ(store.session().NextBillNumber(kDay), QStringLiteral("6"));
    Exec(QStringLiteral("DELETE FROM xxNo WHERE NoCode = 'CK'"));
    EXPECT_EQ(store.session().NextBillNumber(kDay), QString());
}

INSTANTIATE_TEST_SUITE_P(Session, Lists, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendParamName);

}  // namespace
}  // namespace brevix::test
