#pragma once
// The system's ANSI code page: the charset every file this program reads or writes is kept in.
// On Windows it is the ANSI code page of the system; elsewhere it is the charset that the locale
// environment names (LC_ALL, then LC_CTYPE, then LANG: "zh_TW.Big5" gives Big5). No locale, "C"
// or "POSIX" gives UTF-8, so that Chinese texts survive.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace brevix {

// Name of the code page in use ("Big5", "UTF-8", ...; "System" on Windows), as the converters know it.
QString CodePageName();
// The charset named by a locale name such as "zh_TW.Big5", "C" or "en_US.UTF-8".
QString CodePageForLocale(const QString& locale);

// Text to the code page's bytes; characters the code page lacks become "?".
QByteArray ToCodePage(const QString& text);
// Code page bytes to text.
QString FromCodePage(const QByteArray& bytes);

// The longest beginning of text whose code-page form fits in maxBytes bytes; a character is never
// split, so a double-byte character that would straddle the limit is left out whole.
QString CutToCodePageBytes(const QString& text, int maxBytes);

// One named code page ("Big5", "cp950", "UTF-8"), checked once for many texts: the texts of a store
// kept in another code page than the system's, converted by the system's converters (ASCII bytes
// that the code page keeps as they are skip them).
class NamedCodePage {
public:
    // Invalid when no converter knows the name.
    explicit NamedCodePage(const QString& name);
    bool isValid() const { return valid_; }
    QString name() const { return name_; }
    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;
    // True when the bytes read as a text that is written back as the same bytes (bytes that are no
    // character of the code page, or one of two codes of the same character, are not).
    bool keeps(QByteArrayView bytes) const;
    // True when the code page has every character of text.
    bool keeps(QStringView text) const;

private:
    QString name_;
    bool utf8_ = false;
    bool valid_ = false;
    bool asciiKept_ = false;   // ASCII bytes are the same characters (Big5, UTF-8, ...): no converter for them
};

// Forces the code page (for tests); the empty name returns to the system's. Returns the name it
// replaces.
QString SetCodePageForTests(const QString& name);

}  // namespace brevix
