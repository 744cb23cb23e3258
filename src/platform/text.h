#pragma once
// Small text tests and trims that several areas share.
#include <QString>
#include <QStringView>

namespace brevix {

// An ASCII digit, 0 to 9 (QChar::isDigit would also take other scripts' digits).
inline bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A non-empty text of ASCII digits only: no sign, point, exponent or blank.
inline bool AllDigits(QStringView text)
{
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (!IsAsciiDigit(c)) return false;
    return true;
}

// The text without leading and trailing blanks: the space character only; tabs and full-width
// spaces stay, as the settings and SQL literals have always trimmed.
inline QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// The text without trailing blanks: a key or name read from a fixed-width (CHAR) column comes
// back padded with them, and they are no part of it.
inline QString TrimTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.left(end);
}

}  // namespace brevix
