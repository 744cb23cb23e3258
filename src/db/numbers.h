#pragma once
// Numbers typed by the user: a whole number written with digits only.
#include "platform/text.h"

#include <QString>

namespace brevix {

// The numeric test of a typed number: a non-empty text of ASCII digits only (no sign, point,
// exponent or blank).
inline bool IsNumericText(const QString& text) { return AllDigits(text); }
// The numeric value as a plain decimal without leading zeros, of any length ("005" -> "5",
// "000" -> "0"). Only for texts that pass IsNumericText.
QString NumericDigits(const QString& text);

}  // namespace brevix
