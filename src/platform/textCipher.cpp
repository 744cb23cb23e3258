/*
 * Turns hexadecimal digit pairs into characters, and scrambles text with a repeating key by
 * exclusive or. Encrypt does its work inside Reported and assigns the result only after the loop,
 * so an empty key's throw leaves the result empty.
 */
#include "platform/textCipher.h"

#include "platform/errorLog.h"
#include "platform/runError.h"

namespace brevix {

namespace {

// Gives -1 for anything but 0-9, A-F or a-f; HexDecode stops reading a pair there.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

}  // namespace

QString HexDecode(const QString& text)
{
    // Integer division drops an odd last digit: 5 characters give 2 pairs.
    const qsizetype count = text.size() / 2;
    QString result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // A pair is read as far as it holds hexadecimal digits ("4G" is 4, "G4" is 0).
        int code = 0;
        for (qsizetype k = 0; k < 2; ++k) {
            const int digit = hexDigit(text[2 * i + k]);
            if (digit < 0) break;
            code = code * 16 + digit;
        }
        result += QChar(static_cast<char16_t>(code));
    }
    return result;
}

QString Encrypt(const QString& text, const QString& key)
{
    QString result;
    Reported(QStringLiteral("Encrypt"), [&] {
        if (key.isEmpty()) throw RunError(kGeneralFailure, QStringLiteral("Invalid procedure call or argument"));
        QString out = text;
        qsizetype j = 0;
        for (qsizetype i = 0; i < out.size(); ++i) {
            out[i] = QChar(static_cast<char16_t>(out[i].unicode() ^ key[j].unicode()));
            // Wraps to 0 after the key's last character: with a 3-character key, text positions 0,
            // 3 and 6 use key[0].
            j = (j + 1) % key.size();
        }
        result = out;
    });
    return result;
}

}  // namespace brevix
