#pragma once
// The system's ANSI code page: the charset every file this program reads or writes is kept in.
// On Windows it is the ANSI code page of the system; elsewhere it is the charset that the locale
// environment names (LC_ALL, then LC_CTYPE, then LANG: "zh_TW.Big5" gives Big5). No locale, "C"
// or "POSIX" gives UTF-8, so that Chinese texts survive.
#include <QByteArray>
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

// Forces the code page (for tests); the empty name returns to the system's. Returns the name it
// replaces.
QString SetCodePageForTests(const QString& name);

}  // namespace brevix
