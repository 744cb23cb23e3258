// The batch key's decoding: HexDecode gives one character per pair, and Encrypt twice with the
// same key gives the text back.
#include "fuzzSupport.h"
#include "platform/textCipher.h"

using namespace brevix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString decoded = HexDecode(text);
    fuzz::require(decoded.size() == text.size() / 2);
    const QString key = text.left(4).isEmpty() ? QStringLiteral("MOLV") : text.left(4);
    fuzz::require(Encrypt(Encrypt(decoded, key), key) == decoded);
    return 0;
}
