#pragma once
// Business dates as the user sees them: the display pattern and separator of the settings, the
// display text of a date and the reading back of such a text, and what reads as a date at all.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace brevix {

extern QString gCalendar;       // display pattern, default "YYYY/MM/DD" (set by InitGlobal)
extern QString gDateSep;        // display separator, default "/"

QString DBDateDisp(const QVariant& value);
QString DBDateSave(const QString& text);

// "Reads as a date": a date value, or a text in year, month, day order. On success *out gets it.
// Texts: a year of four digits (or of one or two, read within 1930-2029), "/", "-" or "." between
// year, month and day (the same both times), optionally followed by a time "h:mm" or "h:mm:ss"
// (fractions of a second allowed) after blanks or "T"; blanks around the whole are ignored.
// Digits alone, two-part dates, three-digit years and impossible days do not read as dates.
bool ReadsAsDate(const QVariant& value, QDateTime* out = nullptr);
// Formats with a date-format pattern ("YYYY", "YY", "MM", "DD", "HH"/"hh", "MM" after "HH:", "SS"/"ss").
QString FormatDatePattern(const QDateTime& value, const QString& pattern);
// Republic-of-China year text: year - 1911, at least two digits, minus sign below 1911.
QString RocYear(int westernYear);

}  // namespace brevix
