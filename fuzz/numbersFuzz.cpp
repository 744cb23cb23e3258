// The numeric test and value: a passing text is digits only, its value has no leading zeros and
// names the same number.
#include "db/numbers.h"
#include "fuzzSupport.h"

using namespace brevix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::inputText(data, size);
    if (!AllDigits(text)) return 0;
    for (QChar c : text) fuzz::require(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    const QString digits = NumericDigits(text);
    fuzz::require(!digits.isEmpty());
    fuzz::require(digits == QStringLiteral("0") || digits.front() != QLatin1Char('0'));
    fuzz::require(text.endsWith(digits));
    for (qsizetype i = 0; i < text.size() - digits.size(); ++i) fuzz::require(text[i] == QLatin1Char('0'));
    return 0;
}
