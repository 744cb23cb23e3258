// Connection strings: parsing never fails, the ODBC form parses back to the same pairs, and no
// password survives masking. It links the parser alone (db_connectionString): where a string leads
// depends on the files of the machine, which an input must not reach.
#include "db/connectionString.h"
#include "fuzzSupport.h"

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
    return 0;
}
