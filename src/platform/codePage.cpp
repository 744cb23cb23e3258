/*
 * Converts between text and the bytes of a code page. The name that tests force wins; otherwise
 * the system's code page is used. Every spelling of UTF-8 is converted by Qt directly, and other
 * names go to the system converters. CutToCodePageBytes measures the encoded size of one character
 * at a time. NamedCodePage fixes one name, checks it once, and then reuses that check for many
 * conversions.
 */
#include "platform/codePage.h"

#include "platform/codePageSystem.h"

#include <utility>

namespace brevix {
namespace {

QString gForcedCodePage;

const QString kUtf8 = QStringLiteral("UTF-8");

// Ignores case, hyphens and underscores, so "utf-8", "UTF_8" and "Utf8" all match.
bool isUtf8Name(const QString& name)
{
    QString n = name.toLower();
    n.remove(QLatin1Char('-'));
    n.remove(QLatin1Char('_'));
    return n == QLatin1String("utf8");
}

QByteArray encode(const QString& name, QStringView text)
{
    if (isUtf8Name(name)) return text.toUtf8();
    return code_page::Encode(name, text);
}

}  // namespace

QString CodePageForLocale(const QString& locale)
{
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX")) return kUtf8;
    QString name = locale;
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    // A modifier is dropped before the charset is looked for: "de_DE.ISO-8859-1@euro" becomes
    // "de_DE.ISO-8859-1", whose charset is "ISO-8859-1".
    if (at >= 0) name.truncate(at);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        // A locale without a charset: the Chinese locales of Taiwan and Hong Kong keep Big5, as the
        // C library's own defaults for them do; every other one is read as UTF-8.
        if (name.compare(QLatin1String("zh_TW"), Qt::CaseInsensitive) == 0) return QStringLiteral("Big5");
        if (name.compare(QLatin1String("zh_HK"), Qt::CaseInsensitive) == 0) return QStringLiteral("Big5-HKSCS");
        return kUtf8;
    }
    QString charset = name.mid(dot + 1);
    if (charset.isEmpty() || isUtf8Name(charset)) return kUtf8;
    // A charset that no converter knows falls back to UTF-8 instead of being handed on.
    if (!code_page::Known(charset)) return kUtf8;
    return charset;
}

QString CodePageName()
{
    // A name forced by SetCodePageForTests overrides the system's code page until it is set back
    // to empty.
    if (!gForcedCodePage.isEmpty()) return gForcedCodePage;
    return code_page::SystemCodePageName();
}

QByteArray ToCodePage(const QString& text) { return encode(CodePageName(), text); }

QString FromCodePage(const QByteArray& bytes)
{
    const QString name = CodePageName();
    if (isUtf8Name(name)) return QString::fromUtf8(bytes);
    return code_page::Decode(name, bytes);
}

QString CutToCodePageBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0) return {};
    const QString name = CodePageName();
    qsizetype total = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // One character: a surrogate pair stays together.
        qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        // Each character is encoded on its own and its bytes are added to the total. With maxBytes
        // 3 and two double-byte characters, the first character brings the total to 2. The second
        // would make it 4, so only the first is kept.
        const qsizetype bytes = encode(name, QStringView(text).mid(i, len)).size();
        if (total + bytes > maxBytes) break;
        total += bytes;
        i += len;
    }
    return text.left(i);
}

NamedCodePage::NamedCodePage(const QString& name)
    : name_(name), utf8_(isUtf8Name(name))
{
    // The system's converters fall back on UTF-8 for a name they do not know; a store's code page
    // must be known.
    valid_ = utf8_ || name == code_page::kSystem || (!name.isEmpty() && code_page::Known(name));
    QByteArray ascii;
    // Bytes 1 to 126 are decoded. If they come back as the same Latin-1 characters, later input
    // that is pure ASCII skips the converter.
    for (char c = 1; c < 0x7f; ++c) ascii += c;
    asciiKept_ = valid_ && decode(ascii) == QString::fromLatin1(ascii);
}

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

QString NamedCodePage::decode(QByteArrayView bytes) const
{
    if (asciiKept_ && isAscii(bytes)) return QString::fromLatin1(bytes);
    if (utf8_) return QString::fromUtf8(bytes);
    return code_page::Decode(name_, bytes.toByteArray());
}

QByteArray NamedCodePage::encode(QStringView text) const
{
    if (utf8_) return text.toUtf8();
    return code_page::Encode(name_, text);
}

bool NamedCodePage::keeps(QByteArrayView bytes) const
{
    if (asciiKept_ && isAscii(bytes)) return true;
    // The bytes are kept only when decoding and then re-encoding them gives back exactly the same
    // bytes.
    const QByteArray back = encode(decode(bytes));
    return QByteArrayView(back) == bytes;
}

bool NamedCodePage::keeps(QStringView text) const
{
    return decode(encode(text)) == text;
}

// Returns the name that was forced before; an empty one means the system's code page was in use.
QString SetCodePageForTests(const QString& name) { return std::exchange(gForcedCodePage, name); }

}  // namespace brevix
