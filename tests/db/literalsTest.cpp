// SQL literals, business dates and numbers typed by the user.
#include "db/literals.h"
#include "db/numbers.h"
#include "support/savedGlobals.h"
#include "support/scriptedPrompts.h"

#include <QSize>
#include <gtest/gtest.h>

namespace brevix {
namespace {

// The display settings go back after each test.
class LiteralsTest : public ::testing::Test {
protected:
    // Declared before prompts, so it is constructed first and destroyed last, after the prompt
    // script has been checked.
    test::SavedGlobals saved;
    test::ScriptedPrompts prompts;   // no box may appear
};

// Only ordinary spaces are trimmed and each apostrophe is doubled before the text is wrapped. For
// example, "O'Brien " trims to O'Brien, doubles to O''Brien and becomes 'O''Brien'. A null
// QString, a null QVariant and a value with no text form all give the empty literal ''.
TEST_F(LiteralsTest, QuotStrDoublesApostrophesAndTrimsOnlyBlanks)
{
    const struct {
        QVariant value;
        QString literal;
    } cases[] = {
        {QStringLiteral("O'Brien "), QStringLiteral("'O''Brien'")},
        {QStringLiteral("   "), QStringLiteral("''")},
        {QString(), QStringLiteral("''")},
        {QVariant(), QStringLiteral("''")},
        {QStringLiteral("''"), QStringLiteral("''''''")},
        {QStringLiteral(" a b "), QStringLiteral("'a b'")},
        {QStringLiteral("\tx\t"), QStringLiteral("'\tx\t'")},                       // tabs stay
        {QString::fromUtf8("\u3000帳單\u3000"), QString::fromUtf8("'\u3000帳單\u3000'")},   // full-width blanks stay
        {QStringLiteral("x';DROP TABLE OCHECK;--"), QStringLiteral("'x'';DROP TABLE OCHECK;--'")},
        {QVariant(42), QStringLiteral("'42'")},
        {QVariant(QSize(1, 2)), QStringLiteral("''")},                           // no text: the empty literal
    };
    // QuotStr and QuotStrVar must agree on every case, so the QVariant form is a wrapper of the
    // same literal.
    for (const auto& c : cases) {
        EXPECT_EQ(QuotStr(c.value), c.literal) << c.value.toString().toStdString();
        EXPECT_EQ(QuotStrVar(c.value).toString(), c.literal);
    }
}

// Only year-month-day order is accepted, with a slash or a dash used the same way both times and
// an optional time. Blanks at either end are allowed. Two-digit years map to a century: 24 gives
// 2024 and 99 gives 1999. Compact digits, ROC three-digit years, mixed separators, an hour of 25,
// trailing characters and impossible days such as 2023/02/29 are all refused.
TEST_F(LiteralsTest, ReadsAsDateTakesYearMonthDayOnly)
{
    const struct {
        QString text;
        bool date;
        QDateTime value;
    } cases[] = {
        {QStringLiteral("2024/01/02"), true, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {QStringLiteral("2024-01-02"), true, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {QStringLiteral("2024/1/2"), true, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {QStringLiteral("2024/01/02 13:45:07"), true, QDateTime(QDate(2024, 1, 2), QTime(13, 45, 7))},
        {QStringLiteral("2024-01-02 13:45:07"), true, QDateTime(QDate(2024, 1, 2), QTime(13, 45, 7))},
        {QStringLiteral("2024-01-02T13:45:07.250"), true, QDateTime(QDate(2024, 1, 2), QTime(13, 45, 7, 250))},
        {QStringLiteral("2024/01/02 9:05"), true, QDateTime(QDate(2024, 1, 2), QTime(9, 5))},
        {QStringLiteral(" 2024/01/02 "), true, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {QStringLiteral("24/01/02"), true, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
        {QStringLiteral("99/12/31"), true, QDateTime(QDate(1999, 12, 31), QTime(0, 0))},
        {QStringLiteral("2024/02/29"), true, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {QStringLiteral("2023/02/29"), false, {}},
        {QStringLiteral("2024/02/30"), false, {}},
        {QStringLiteral("2024/13/01"), false, {}},
        {QStringLiteral("20240102"), false, {}},
        {QStringLiteral("1130102"), false, {}},
        {QStringLiteral("113/01/02"), false, {}},
        {QStringLiteral("2024/01"), false, {}},
        {QStringLiteral("2024/01-02"), false, {}},
        {QStringLiteral("2024/01/02 25:00:00"), false, {}},
        {QStringLiteral("2024/01/02x"), false, {}},
        {QStringLiteral(""), false, {}},
        {QStringLiteral("abc"), false, {}},
    };
    for (const auto& c : cases) {
        QDateTime out;
        EXPECT_EQ(ReadsAsDate(c.text, &out), c.date) << c.text.toStdString();
        // The output date is compared only for accepted texts, so nothing is assumed about what
        // out holds after a refusal.
        if (c.date) {
            EXPECT_EQ(out, c.value) << c.text.toStdString();
        }
    }
    // The QVariant overload accepts only a valid QDate or QDateTime. A null variant, a null typed
    // QDateTime, an invalid QDate and a plain number such as 45000 all fail, so numbers are never
    // read as serial dates.
    EXPECT_TRUE(ReadsAsDate(QDate(2024, 1, 2)));
    EXPECT_TRUE(ReadsAsDate(QDateTime(QDate(2024, 1, 2), QTime(5, 0))));
    EXPECT_FALSE(ReadsAsDate(QVariant()));
    EXPECT_FALSE(ReadsAsDate(QVariant(QMetaType::fromType<QDateTime>())));
    EXPECT_FALSE(ReadsAsDate(QDate()));
    EXPECT_FALSE(ReadsAsDate(45000));
}

// gSqlDateDelim selects the literal's form: "#" wraps the value in hashes, "TO_DATE" builds a
// TO_DATE call with a matching format mask, and "'" quotes it. The value is always written out as
// yyyy/MM/dd HH:mm:ss. Empty, null and unreadable input gives an unquoted NULL.
TEST_F(LiteralsTest, QuotDateByDatabaseType)
{
    const struct {
        QString delim;
        QVariant value;
        QString literal;
    } cases[] = {
        {QStringLiteral("#"), QDate(2024, 1, 2), QStringLiteral("#2024/01/02 00:00:00#")},
        {QStringLiteral("TO_DATE"), QDate(2024, 1, 2),
         QStringLiteral("TO_DATE('2024/01/02 00:00:00','YYYY/MM/DD HH24:MI:SS')")},
        {QStringLiteral("'"), QStringLiteral("2024/01/02"), QStringLiteral("'2024/01/02 00:00:00'")},
        {QStringLiteral("'"), QStringLiteral("2024-01-02 13:05:09"), QStringLiteral("'2024/01/02 13:05:09'")},
        {QStringLiteral("'"), QStringLiteral(""), QStringLiteral("NULL")},
        {QStringLiteral("#"), QVariant(), QStringLiteral("NULL")},
        {QStringLiteral("'"), QStringLiteral("113/01/02"), QStringLiteral("NULL")},   // ROC forms are DBDateSave's work
        {QStringLiteral("'"), QStringLiteral("2024/02/30"), QStringLiteral("NULL")},
    };
    // The display separator is set to a dash, yet every expected literal uses slashes, which shows
    // the two settings are independent.
    gDateSep = QStringLiteral("-");   // plays no part in SQL literals
    for (const auto& c : cases) {
        gSqlDateDelim = c.delim;
        EXPECT_EQ(QuotDate(c.value), c.literal) << c.value.toString().toStdString();
    }
}

// The ROC year is the year minus 1911, padded to at least two digits, with a minus sign before
// 1911. For example, 2024 gives 113, 1915 gives 4 and so "04", and 1910 gives -1 and so "-01".
TEST_F(LiteralsTest, RocYearHasAtLeastTwoDigitsAndASignBefore1911)
{
    EXPECT_EQ(RocYear(2000), QStringLiteral("89"));
    EXPECT_EQ(RocYear(2024), QStringLiteral("113"));
    EXPECT_EQ(RocYear(1915), QStringLiteral("04"));
    EXPECT_EQ(RocYear(1911), QStringLiteral("00"));
    EXPECT_EQ(RocYear(1910), QStringLiteral("-01"));
}

// The time letters are read in either case: in "HH:MM:SS", MM after the hour gives minutes (05),
// not the month. YY keeps the last two digits of the year, and YYYY pads to four, so year 987
// shows as 0987.
TEST_F(LiteralsTest, FormatDatePatternLetters)
{
    const QDateTime v(QDate(2024, 1, 2), QTime(13, 5, 9));
    EXPECT_EQ(FormatDatePattern(v, QStringLiteral("YYYY/MM/DD hh:mm:ss")), QStringLiteral("2024/01/02 13:05:09"));
    EXPECT_EQ(FormatDatePattern(v, QStringLiteral("YYYY/MM/DD HH:MM:SS")), QStringLiteral("2024/01/02 13:05:09"));
    EXPECT_EQ(FormatDatePattern(v, QStringLiteral("YYMMDD")), QStringLiteral("240102"));
    EXPECT_EQ(FormatDatePattern(v, QStringLiteral("DD.MM.YYYY")), QStringLiteral("02.01.2024"));
    EXPECT_EQ(FormatDatePattern(v, QStringLiteral("MM-DD")), QStringLiteral("01-02"));
    EXPECT_EQ(FormatDatePattern(QDateTime(QDate(987, 3, 4), QTime(0, 0)), QStringLiteral("YYYY")), QStringLiteral("0987"));
}

// Each case pairs a gCalendar pattern and a gDateSep with the date, the expected display form and
// the expected save form.
struct DateCase {
    const char* calendar;
    const char* sep;
    QDate date;
    const char* display;
    const char* saved;   // what DBDateSave makes of the display text
};

// Each case displays a date, saves that display and reads the saved text back to the same day.
// Most patterns save as YYYY/MM/DD: "113/01/02" under CC/MM/DD becomes 1911+113 = 2024, giving
// 2024/01/02. YYYY/MM/DD with a dash instead keeps its display form unchanged when saved.
TEST_F(LiteralsTest, DBDateDispAndDBDateSaveAreInverseForEveryNamedPattern)
{
    const DateCase cases[] = {
        {"YYYY/MM/DD", "/", QDate(2024, 1, 2), "2024/01/02", "2024/01/02"},
        {"YYYY/MM/DD", "-", QDate(2024, 1, 2), "2024-01-02", "2024-01-02"},
        {"YYYY/MM/DD", "/", QDate(999, 1, 2), "0999/01/02", "0999/01/02"},
        {"YY/MM/DD", "/", QDate(2024, 1, 2), "24/01/02", "2024/01/02"},
        {"YY/MM/DD", "/", QDate(2005, 11, 30), "05/11/30", "2005/11/30"},
        {"CC/MM/DD", "/", QDate(2000, 3, 1), "89/03/01", "2000/03/01"},
        {"CC/MM/DD", "/", QDate(2000, 12, 12), "89/12/12", "2000/12/12"},
        {"CC/MM/DD", "/", QDate(2011, 1, 1), "100/01/01", "2011/01/01"},
        {"CC/MM/DD", "/", QDate(2024, 1, 2), "113/01/02", "2024/01/02"},
        {"CC/MM/DD", "-", QDate(2024, 12, 31), "113-12-31", "2024/12/31"},
        {"CC/MM/DD", "/", QDate(1915, 7, 5), "04/07/05", "1915/07/05"},
        {"CC/MM/DD", "/", QDate(1910, 7, 5), "-01/07/05", "1910/07/05"},
        {"CCMMDD", "/", QDate(1915, 7, 5), "040705", "1915/07/05"},
        {"CCMMDD", "/", QDate(2000, 3, 1), "890301", "2000/03/01"},
        {"CCMMDD", "/", QDate(2024, 1, 2), "1130102", "2024/01/02"},
        {"YYMMDD", "/", QDate(2024, 1, 2), "240102", "2024/01/02"},
        {"YYMMDD", "/", QDate(2009, 10, 31), "091031", "2009/10/31"},
    };
    for (const auto& c : cases) {
        // Both settings are changed for each case; the saved globals restore them after the test.
        gCalendar = QString::fromLatin1(c.calendar);
        gDateSep = QString::fromLatin1(c.sep);
        SCOPED_TRACE(std::string(c.calendar) + " " + c.display);
        const QString display = DBDateDisp(c.date);
        EXPECT_EQ(display, QString::fromLatin1(c.display));
        EXPECT_EQ(DBDateDisp(QDateTime(c.date, QTime(23, 59, 59))), display);   // the time is dropped
        const QString saved = DBDateSave(display);
        EXPECT_EQ(saved, QString::fromLatin1(c.saved));
        QDateTime back;
        // ASSERT_TRUE returns from the whole test at the first saved text that does not read back,
        // so later cases are not reported.
        ASSERT_TRUE(ReadsAsDate(saved, &back));
        EXPECT_EQ(back.date(), c.date);
    }
}

// These patterns are outside the named list above. The display follows the pattern literally and
// ignores gDateSep, and the save step gives nothing for a pattern without a day.
TEST_F(LiteralsTest, DBDateDispOfOtherPatternsAndOfNoDate)
{
    gCalendar = QStringLiteral("YYYY/MM");
    gDateSep = QStringLiteral("-");
    EXPECT_EQ(DBDateDisp(QDate(2024, 1, 2)), QStringLiteral("2024/01"));   // the system separator
    EXPECT_EQ(DBDateSave(QStringLiteral("2024/01")), QString());          // carries no day
    gCalendar = QStringLiteral("DD.MM.YYYY");
    // A text input is first read as a date, then rearranged into the pattern's order.
    EXPECT_EQ(DBDateDisp(QStringLiteral("2024/01/02 10:00:00")), QStringLiteral("02.01.2024"));
    gCalendar = QStringLiteral("YYYY/MM/DD");
    EXPECT_EQ(DBDateDisp(QString()), QString());
    // Compact digits are not a readable date, so the display is empty, just as for an empty or
    // null value.
    EXPECT_EQ(DBDateDisp(QStringLiteral("20240102")), QString());
    EXPECT_EQ(DBDateDisp(QVariant()), QString());
}

// The fixed-width patterns require the exact display length and digits in each place: a padded
// month, an extra digit or a blank at either end is refused. A well-formed text with an impossible
// day, such as 02/30, is also refused.
TEST_F(LiteralsTest, DBDateSaveRefusesWhatIsNotTheDisplayForm)
{
    const struct {
        const char* calendar;
        QString text;
    } cases[] = {
        {"YYYY/MM/DD", QStringLiteral(" 2024/01/02")},     // a leading blank breaks the exact length
        {"YYYY/MM/DD", QStringLiteral("2024/1/2")},
        {"YYYY/MM/DD", QStringLiteral("2024/02/30")},
        {"YYYY/MM/DD", QStringLiteral("")},
        {"CC/MM/DD", QStringLiteral(" 89/12/12")},
        {"CC/MM/DD", QStringLiteral(" 89/12/1")},
        {"CC/MM/DD", QStringLiteral("89/12/12 ")},
        {"CC/MM/DD", QStringLiteral("89/02/30")},
        {"CC/MM/DD", QStringLiteral("ab/12/12")},
        {"CC/MM/DD", QStringLiteral("1130/1/02")},
        {"CC/MM/DD", QStringLiteral("2024/01/02")},
        {"CCMMDD", QStringLiteral(" 890301")},
        {"CCMMDD", QStringLiteral("89031")},
        {"CCMMDD", QStringLiteral("11301022")},
        {"CCMMDD", QStringLiteral("89/3/1")},
        {"YYMMDD", QStringLiteral("2401022")},
        {"YYMMDD", QStringLiteral(" 40102")},
        {"YYMMDD", QStringLiteral("240230")},
        {"YY/MM/DD", QStringLiteral("24/02/30")},
    };
    for (const auto& c : cases) {
        gCalendar = QString::fromLatin1(c.calendar);
        // Each case changes only gCalendar; its result is the same empty string whatever the
        // separator.
        EXPECT_EQ(DBDateSave(c.text), QString()) << c.calendar << " [" << c.text.toStdString() << "]";
    }
    gCalendar = QStringLiteral("YY/MM/DD");
    EXPECT_EQ(DBDateSave(QStringLiteral(" 24/01/02 ")), QStringLiteral("2024/01/02"));   // no length rule here
}

// AllDigits accepts only a non-empty run of ASCII 0-9, so signs, points, exponents, blanks, the &H
// prefix and non-ASCII digits all fail. NumericDigits drops leading zeros but keeps one "0", so
// "000" gives "0". It works on the text itself, so 30 digits, far beyond a 64-bit integer, keep
// their exact value.
TEST(Numbers, DigitsOnlyPassAndKeepTheirValueOfAnyLength)
{
    const struct {
        QString text;
        bool numeric;
        QString digits;
    } cases[] = {
        {QStringLiteral("0"), true, QStringLiteral("0")},
        {QStringLiteral("000"), true, QStringLiteral("0")},
        {QStringLiteral("0042"), true, QStringLiteral("42")},
        {QStringLiteral("123456789012345678901234567890"), true, QStringLiteral("123456789012345678901234567890")},
        {QStringLiteral("00123456789012345678901234567890"), true, QStringLiteral("123456789012345678901234567890")},
        {QStringLiteral(""), false, {}},
        {QStringLiteral("-1"), false, {}},
        {QStringLiteral("+1"), false, {}},
        {QStringLiteral("1.5"), false, {}},
        {QStringLiteral("1e3"), false, {}},
        {QStringLiteral(" 12"), false, {}},
        {QStringLiteral("12 "), false, {}},
        {QStringLiteral("&H10"), false, {}},
        {QString::fromUtf8("１２"), false, {}},   // full-width digits
        {QString::fromUtf8("١٢"), false, {}},     // other scripts' digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AllDigits(c.text), c.numeric) << c.text.toStdString();
        // NumericDigits is checked only for texts that AllDigits accepted; nothing is expected of
        // it otherwise.
        if (c.numeric) {
            EXPECT_EQ(NumericDigits(c.text), c.digits);
        }
    }
}

}  // namespace
}  // namespace brevix
