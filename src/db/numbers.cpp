/*
 * Drops a typed number's leading zeros, always keeping its last digit.
 */
#include "db/numbers.h"

namespace brevix {

QString NumericDigits(const QString& text)
{
    qsizetype first = 0;
    while (first + 1 < text.size() && text.at(first) == QLatin1Char('0')) ++first;
    return text.mid(first);
}

}  // namespace brevix
