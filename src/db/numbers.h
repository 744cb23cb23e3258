#pragma once
// Numbers typed by the user: a whole number written with digits only.
#include "platform/text.h"

#include <QString>

namespace brevix {

// The numeric value as a plain decimal without leading zeros, of any length ("005" -> "5",
// "000" -> "0"). Only for texts that pass AllDigits
// (platform/text.h): a typed number is a non-empty text of ASCII digits, no sign, point or blank.
QString NumericDigits(const QString& text);

}  // namespace brevix
