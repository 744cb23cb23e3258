#include "db/numbers.h"

namespace brevix {

bool IsNumericText(const QString& text)
{
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString NumericDigits(const QString& text)
{
    qsizetype first = 0;
    while (first + 1 < text.size() && text.at(first) == QLatin1Char('0')) ++first;
    return text.mid(first);
}

}  // namespace brevix
