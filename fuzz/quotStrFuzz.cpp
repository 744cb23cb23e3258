// String literals: enclosed in apostrophes, every inner apostrophe doubled, no blank at either end
// of the content.
#include "db/literals.h"
#include "fuzzSupport.h"

using namespace brevix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::inputText(data, size);
    const QString lit = QuotStr(text);
    fuzz::require(lit.size() >= 2 && lit.front() == QLatin1Char('\'') && lit.back() == QLatin1Char('\''));
    const QString inner = lit.mid(1, lit.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] != QLatin1Char('\'')) continue;
        fuzz::require(i + 1 < inner.size() && inner[i + 1] == QLatin1Char('\''));
        ++i;
    }
    QString undoubled = inner;
    undoubled.replace(QStringLiteral("''"), QStringLiteral("'"));
    fuzz::require(text.contains(undoubled));
    return 0;
}
