#pragma once
// Layouts of the store's numbers, each in one place: bill numbers (prefix and serial), order
// numbers, the table code of a table's running number, and the business day of a running number.
#include <QDate>
#include <QString>

namespace brevix {

// xxNo.NoCode of the day's bill serials.
inline const QString kBillNoCode = QStringLiteral("CK");
// Length of a bill number's prefix; the characters after it are the bill's serial.
inline constexpr int kBillPrefixLength = 7;
// Fewest digits of a bill serial ("001").
inline constexpr int kBillSerialDigits = 3;

// The number a text begins with, as the store's number fields are read: blanks before it are
// skipped, then an optional sign, digits, an optional decimal point with digits and an optional
// exponent. A text that begins with no number gives 0.
double LeadingNumber(const QString& text);

// The first seven characters of a bill number; a shorter number is its own prefix.
QString BillPrefix(const QString& checkNo);
// The characters after the prefix (empty for a number of seven characters or fewer).
QString BillSerial(const QString& checkNo);
// The prefix of checkNo followed by serial as given.
QString BillNumber(const QString& checkNo, const QString& serial);
// A serial of digits (any length, no sign) written with at least three digits: "5" -> "005".
QString BillSerialDigits(const QString& digits);

// Order number: the table name without its trailing blanks, "-", the serial.
QString OrderNumber(const QString& tblName, const QString& serial);

// Table code of a table's running number (xxNo.NoCode), from the texts of AreaNo and TblNo, each
// read as the number it begins with: table 0 gives "0100" in any area; an area of 90 or more gives
// the area with two digits and "00" (its tables share one running number); otherwise the area and
// the table, two digits each.
QString TableCode(const QString& areaNo, const QString& tblNo);
QString TableCode(double areaNo, double tblNo);

// xxNo.NoBy of a business day: "YYYYMMDD" (empty for an invalid date).
QString NoBy(const QDate& day);

}  // namespace brevix
