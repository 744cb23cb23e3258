/*
 * Turns the store's raw values into its number layouts: LeadingNumber reads a number field's text,
 * TableCode rounds area and table through twoDigits, and the bill functions split a bill number at
 * a fixed prefix length.
 */
#include "db/tables.h"

#include "platform/text.h"

#include <cmath>

namespace brevix {

namespace {

// A whole number with at least two digits, rounded half away from zero ("00" pattern).
QString twoDigits(double value)
{
    // A NaN or infinite value has no digits to give, so it is written as "00".
    if (!std::isfinite(value)) return QStringLiteral("00");
    const double rounded = std::round(value);
    // Past 1e18 the cast to long long could overflow, so such values are written by
    // QString::number without padding.
    if (std::fabs(rounded) >= 1e18) return QString::number(rounded, 'f', 0);
    const long long whole = static_cast<long long>(rounded);
    // The sign is taken off before padding so that the two digits leave the sign out: -4 gives
    // "-04", not "-4".
    QString digits = QString::number(whole < 0 ? -whole : whole).rightJustified(2, QLatin1Char('0'));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

double LeadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && IsAsciiDigit(text[i])) { ++i; ++digits; }
    if (i < n && text[i] == QLatin1Char('.')) {
        int j = i + 1;
        int fraction = 0;
        while (j < n && IsAsciiDigit(text[j])) { ++j; ++fraction; }
        // The "." counts only when there are digits on at least one side of it: ".5" reads as 0.5,
        // but "." alone leaves digits at 0 and gives 0.
        if (digits + fraction > 0) { i = j; digits += fraction; }
    }
    if (digits == 0) return 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) ++j;
        const int expStart = j;
        while (j < n && IsAsciiDigit(text[j])) ++j;
        // An exponent without digits is left out: in "7e" or "7e+" only "7" is converted.
        if (j > expStart) i = j;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    // A conversion that fails or overflows to infinity gives 0, as a text with no number does; "
    // -12.5e3kg" gives -12500.
    return ok && std::isfinite(value) ? value : 0;
}

QString BillPrefix(const QString& checkNo) { return checkNo.left(kBillPrefixLength); }

QString BillSerial(const QString& checkNo) { return checkNo.mid(kBillPrefixLength); }

QString BillNumber(const QString& checkNo, const QString& serial) { return BillPrefix(checkNo) + serial; }

QString BillSerialDigits(const QString& digits)
{
    return digits.rightJustified(kBillSerialDigits, QLatin1Char('0'));
}

QString OrderNumber(const QString& tblName, const QString& serial)
{
    // A fixed-width TblName (CHAR(n)) comes back padded with blanks, which are no part of the name.
    return TrimTrailingBlanks(tblName) + QLatin1Char('-') + serial;
}

QString TableCode(double areaNo, double tblNo)
{
    // Table 0 is tested before the area, so "0100" wins even in an area of 90 or more; otherwise
    // area 3, table 7 gives "0307" and area 95, table 4 gives "9500".
    if (tblNo == 0) return QStringLiteral("0100");
    if (areaNo >= 90) return twoDigits(areaNo) + QStringLiteral("00");
    return twoDigits(areaNo) + twoDigits(tblNo);
}

QString TableCode(const QString& areaNo, const QString& tblNo)
{
    return TableCode(LeadingNumber(areaNo), LeadingNumber(tblNo));
}

QString NoBy(const QDate& day) { return day.isValid() ? day.toString(QStringLiteral("yyyyMMdd")) : QString(); }

}  // namespace brevix
