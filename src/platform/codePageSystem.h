#pragma once
// The converters under codePage.cpp, one file per system: Qt's named converters on POSIX systems
// (codePage_posix.cpp), the system's own code pages on Windows (codePage_windows.cpp), where Qt
// has no converter by name without ICU. UTF-8 never reaches them.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace brevix::code_page {

// Name of the "System" code page: the system's ANSI code page on Windows.
inline const QString kSystem = QStringLiteral("System");

// The code page in use when no test forces one.
QString SystemCodePageName();
// True when name is a code page this system converts.
bool Known(const QString& name);
// Text to the code page's bytes, "?" for characters it lacks; bytes to text.
QByteArray Encode(const QString& name, QStringView text);
QString Decode(const QString& name, const QByteArray& bytes);

}  // namespace brevix::code_page
