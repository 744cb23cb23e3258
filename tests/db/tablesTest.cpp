// Number layouts of the store tables: table codes, bill prefixes and serials, order numbers, NoBy.
#include "db/tables.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

TEST(Tables, TableCodeFromAreaAndTableTexts)
{
    struct Case {
        const char* area;
        const char* table;
        const char* code;
    };
    // Area and table are read as numbers and each written with two digits. Some examples: an area
    // of 90 or above zeroes the table ("95","3" → "9500"); a zero, empty or non-numeric table
    // gives "0100"; "2.6" reads as 3; "-3" gives "-0305"; "x95" reads as 0; and wider numbers keep
    // all their digits ("100","1" → "10000").
    const Case cases[] = {
        {"3", "12", "0312"},    {"03", "12", "0312"},  {"1", "1", "0101"},
        {"95", "3", "9500"},    {"90", "7", "9000"},   {"89", "7", "8907"},
        {"5", "0", "0100"},     {"95", "0", "0100"},   {"01", "00", "0100"},
        {"7", "", "0100"},      {"7", "abc", "0100"},  {"", "4", "0004"},
        {"3A", " 12", "0312"},  {"100", "1", "10000"}, {"5", "123", "05123"},
        {"2.6", "4", "0304"},   {"-3", "5", "-0305"},  {"x95", "3", "0003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableCode(QString::fromUtf8(c.area), QString::fromUtf8(c.table)), QString::fromUtf8(c.code))
            << "area '" << c.area << "' table '" << c.table << "'";
}

TEST(Tables, LeadingNumberReadsTheNumberATextBeginsWith)
{
    struct Case {
        const char* text;
        double value;
    };
    // The number is read from the start of the text after leading blanks or tabs, and stops at the
    // first character that cannot continue it. For example, "2e" is 2 and "1 2" is 1, while "-"
    // and "." have no digits and give 0.
    const Case cases[] = {
        {"14", 14},    {"  14pt", 14}, {"abc", 0},     {"", 0},       {"-5", -5},   {"+7", 7},
        {"1.5x", 1.5}, {".5", 0.5},    {"1e3", 1000},  {"2e", 2},     {"-", 0},     {".", 0},
        {"007", 7},    {"1 2", 1},     {"\t3", 3},     {"4.", 4},     {"1e+2", 100},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Tables, BillNumberPrefixAndSerial)
{
    // The prefix is the first seven characters and the serial is the rest, whatever its length.
    EXPECT_EQ(BillPrefix(QStringLiteral("A241212007")), QStringLiteral("A241212"));
    EXPECT_EQ(BillSerial(QStringLiteral("A241212007")), QStringLiteral("007"));
    EXPECT_EQ(BillSerial(QStringLiteral("A2412121000")), QStringLiteral("1000"));
    // A number of seven characters or fewer is its own prefix, with no serial.
    EXPECT_EQ(BillPrefix(QStringLiteral("A24")), QStringLiteral("A24"));
    EXPECT_EQ(BillSerial(QStringLiteral("A24")), QString());
    EXPECT_EQ(BillPrefix(QString()), QString());

    EXPECT_EQ(BillNumber(QStringLiteral("A241212007"), QStringLiteral("015")), QStringLiteral("A241212015"));
    // A short number is its own prefix, so the serial is simply appended.
    EXPECT_EQ(BillNumber(QStringLiteral("X1"), QStringLiteral("015")), QStringLiteral("X1015"));

    // A serial is padded with zeros to at least three digits, and longer ones are kept whole.
    const char* const serials[][2] = {{"5", "005"}, {"0", "000"}, {"42", "042"}, {"123", "123"}, {"12345", "12345"}};
    for (const auto& s : serials)
        EXPECT_EQ(BillSerialDigits(QString::fromLatin1(s[0])), QString::fromLatin1(s[1])) << s[0];
}

TEST(Tables, OrderNumberAndNoBy)
{
    // The table name and the number are joined with "-".
    EXPECT_EQ(OrderNumber(QStringLiteral("A01"), QStringLiteral("05")), QStringLiteral("A01-05"));
    EXPECT_EQ(OrderNumber(QStringLiteral("外帶"), QStringLiteral("12")), QStringLiteral("外帶-12"));
    // A CHAR(10) table name comes back padded; a blank or tab inside or in front is part of it.
    EXPECT_EQ(OrderNumber(QStringLiteral("Bar       "), QStringLiteral("06")), QStringLiteral("Bar-06"));
    // Only trailing blanks are dropped, so the leading blank and the tab before the trailing blank
    // stay.
    EXPECT_EQ(OrderNumber(QStringLiteral(" B a\t "), QStringLiteral("1")), QStringLiteral(" B a\t-1"));
    // NoBy writes the date as yyyyMMdd, and an invalid date gives an empty text.
    EXPECT_EQ(NoBy(QDate(2024, 1, 5)), QStringLiteral("20240105"));
    EXPECT_EQ(NoBy(QDate(2024, 12, 31)), QStringLiteral("20241231"));
    EXPECT_EQ(NoBy(QDate()), QString());
}

}  // namespace
}  // namespace brevix
