#pragma once
// SQL literals and the display forms of business dates.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace brevix {

extern QString gCalendar;       // display pattern, default "YYYY/MM/DD" (set by InitGlobal)
extern QString gDateSep;        // display separator, default "/"
extern QString gSqlDateDelim;   // "'", "#" or "TO_DATE"
extern QString gOpDate;         // the store's business date "YYYY/MM/DD" (set at start)

QString QuotStr(const QVariant& value);
QVariant QuotStrVar(const QVariant& value);
QString QuotDate(const QVariant& value);
QString DBDateDisp(const QVariant& value);
QString DBDateSave(const QString& text);

// "Reads as a date": a date value, or a text in year, month, day order. On success *out gets it.
bool ReadsAsDate(const QVariant& value, QDateTime* out = nullptr);
// Formats with a date-format pattern ("YYYY", "YY", "MM", "DD", "HH"/"hh", "MM" after "HH:", "SS"/"ss").
QString FormatDatePattern(const QDateTime& value, const QString& pattern);
// Republic-of-China year text: year - 1911, at least two digits, minus sign below 1911.
QString RocYear(int westernYear);

}  // namespace brevix
