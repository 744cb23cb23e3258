// The statement builder: fragments in order, values apart from the text.
#include "db/literals.h"
#include "db/statement.h"
#include "platform/runError.h"
#include "support/scriptedPrompts.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

TEST(Statement, KeepsFragmentsInOrderAndValuesOutOfTheText)
{
    test::ScriptedPrompts prompts;
    // literal() wraps dates in gSqlDateDelim, a global shared with every other test, so the test
    // sets it here and puts the single quote back at the end.
    gSqlDateDelim = QStringLiteral("'");
    Statement st;
    // The text value keeps its quote, semicolon and dashes but loses the blanks around them.
    st.sql(QStringLiteral("UPDATE OCHECK SET CheckNo = ")).text(QStringLiteral(" A'1;-- "))
        .sql(QStringLiteral(" WHERE CheckDate = ")).date(QStringLiteral("2024/01/02"))
        .sql(QStringLiteral(" AND Closed = ")).date(QString())
        .sql(QStringLiteral(" AND SerNo = ")).number(QStringLiteral("007"))
        .sql(QStringLiteral(" AND TableNo = ")).number(12);

    // Text and date values become "?" placeholders, while numbers are written into the text
    // itself: "007" becomes 7.
    EXPECT_EQ(st.preparedText(),
              QStringLiteral("UPDATE OCHECK SET CheckNo = ? WHERE CheckDate = ? AND Closed = ? AND SerNo = 7 AND TableNo = 12"));
    // literal() inlines every value: the quote in the text is doubled, a date given without a time
    // gets " 00:00:00", and an empty date becomes NULL.
    EXPECT_EQ(st.literal(),
              QStringLiteral("UPDATE OCHECK SET CheckNo = 'A''1;--' WHERE CheckDate = '2024/01/02 00:00:00' "
                             "AND Closed = NULL AND SerNo = 7 AND TableNo = 12"));
    // Only three values are bound, because the two numbers already stand in the text.
    ASSERT_EQ(st.values().size(), 3);
    EXPECT_EQ(st.values()[0].kind, Statement::Value::Text);
    EXPECT_EQ(st.values()[0].value.toString(), QStringLiteral("A'1;--"));   // trimmed, not doubled
    EXPECT_EQ(st.values()[1].kind, Statement::Value::Date);
    EXPECT_EQ(st.values()[1].value.toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    EXPECT_TRUE(st.values()[2].value.isNull());

    // literal() reads the delimiter each time it is called, so the same statement now renders
    // "#…#".
    gSqlDateDelim = QStringLiteral("#");
    EXPECT_TRUE(st.literal().contains(QStringLiteral("#2024/01/02 00:00:00#")));
    gSqlDateDelim = QStringLiteral("'");
}

TEST(Statement, AnAppendedStatementKeepsItsValuesInOrder)
{
    Statement where(QStringLiteral(" WHERE CheckNo = "));
    where.text(QStringLiteral("B1")).sql(QStringLiteral(" AND RNo = ")).number(3).sql(QStringLiteral(" AND VipNo = ")).text(QStringLiteral("V"));
    Statement st(QStringLiteral("UPDATE OCHECK SET PayType = "));
    // Appending carries the other statement's values after this one's, so the placeholders bind in
    // the order P, B1, V.
    st.text(QStringLiteral("P")).append(where);
    EXPECT_EQ(st.preparedText(), QStringLiteral("UPDATE OCHECK SET PayType = ? WHERE CheckNo = ? AND RNo = 3 AND VipNo = ?"));
    EXPECT_EQ(st.literal(), QStringLiteral("UPDATE OCHECK SET PayType = 'P' WHERE CheckNo = 'B1' AND RNo = 3 AND VipNo = 'V'"));
}

TEST(Statement, OnlyDigitsMayStandInTheTextAsANumber)
{
    // A sign, a decimal point, blanks or an empty text all throw, not only text that looks like
    // SQL.
    for (const QString& bad : {QStringLiteral("1 OR 1=1"), QStringLiteral("-1"), QStringLiteral(""), QStringLiteral("1.5")}) {
        Statement st(QStringLiteral("SELECT 1 WHERE x = "));
        EXPECT_THROW(st.number(bad), RunError) << bad.toStdString();
    }
}

}  // namespace
}  // namespace brevix
