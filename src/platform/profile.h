#pragma once
// The private-profile (INI) reader. It reads as the Windows reader does: the section and the key
// are found regardless of letter case, blanks around the value are removed and a value enclosed
// in matching quotes loses them; nothing else is interpreted (no comma lists, no inline comments,
// no escapes). The file is text in the system's code page.
#include <QString>

namespace brevix {

// Full path of the settings file, set once by InitGlobal.
extern QString gIniFile;

// The value of key in section of file, cut to the longest beginning that fits in bufferSize - 1
// bytes of the code page without splitting a character. A missing file, section or key, and any
// failure, give defaultValue.
QString GetPrivateProfileText(const QString& section, const QString& key, const QString& defaultValue,
                              int bufferSize, const QString& file);

// The settings reader of the program: a 128-byte buffer and an empty default, so a value never
// exceeds 127 bytes. Never fails.
QString ReadIni(const QString& file, const QString& section, const QString& key);

}  // namespace brevix
