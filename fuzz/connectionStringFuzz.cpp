// Connection strings: parsing never fails, the ODBC form parses back to the same pairs, and no
// password survives masking.
#include "db/connectionString.h"
#include "fuzzSupport.h"
#include "platform/runError.h"

using namespace brevix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::inputText(data, size);
    const ConnectionString cs(text);
    const ConnectionString again(cs.toOdbc());
    fuzz::require(again.pairs().size() == cs.pairs().size());
    for (int i = 0; i < cs.pairs().size(); ++i)
        fuzz::require(again.value(cs.pairs()[i].key) == cs.value(cs.pairs()[i].key));

    const ConnectionString masked(MaskPasswords(text));
    for (const QString& key : {QStringLiteral("Password"), QStringLiteral("Pwd")}) {
        const QString secret = cs.value(key);
        if (secret.size() >= 4 && !QStringLiteral("***").contains(secret))
            fuzz::require(!masked.value(key).contains(secret));
    }
    try {
        (void)MapConnectionString(text);
    } catch (const RunError&) {
    }
    return 0;
}
