// Code pages on Windows: the system's own conversions (MultiByteToWideChar, WideCharToMultiByte).
// "System" is the ANSI code page (GetACP); a code page named as on POSIX systems ("Big5",
// "CP950", "GBK", "windows-1252" ...) is converted by its number, so that no ICU is needed.
#include "platform/codePage.h"
#include "platform/codePageSystem.h"


#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace brevix::code_page {
namespace {

// The Windows code page of a name; 0 when there is none.
UINT codePageNumber(const QString& name)
{
    if (name == kSystem) return ::GetACP();
    QString n = name.toLower();
    n.remove(QLatin1Char('-'));
    n.remove(QLatin1Char('_'));
    struct Alias {
        const char* name;
        UINT number;
    };
    static const Alias aliases[] = {
        {"big5", 950},         {"big5hkscs", 950}, {"gbk", 936},      {"gb2312", 936},   {"shiftjis", 932},
        {"sjis", 932},         {"euckr", 949},     {"latin1", 28591}, {"iso88591", 28591}, {"usascii", 20127},
        {"ascii", 20127},      {"utf8", CP_UTF8},
    };
    for (const Alias& alias : aliases)
        if (n == QLatin1String(alias.name)) return alias.number;
    // "CP950", "windows-1252", "MS936": the number itself.
    for (const char* prefix : {"cp", "windows", "ms"}) {
        const QLatin1String p(prefix);
        if (!n.startsWith(p)) continue;
        bool ok = false;
        const uint number = n.mid(p.size()).toUInt(&ok);
        if (ok && number > 0 && ::IsValidCodePage(number)) return number;
    }
    return 0;
}

}  // namespace

QString SystemCodePageName() { return kSystem; }

bool Known(const QString& name) { return codePageNumber(name) != 0; }

QByteArray Encode(const QString& name, QStringView text)
{
    const UINT cp = codePageNumber(name);
    if (cp == 0 || cp == CP_UTF8) return text.toUtf8();
    if (text.isEmpty()) return {};
    // A character beyond the first 65536 (two UTF-16 units), which the stores' ANSI code pages
    // lack, becomes one "?" like any other missing character; the system gives one for each unit.
    QString units = text.toString();
    for (qsizetype i = 0; i + 1 < units.size(); ++i)
        if (units.at(i).isHighSurrogate() && units.at(i + 1).isLowSurrogate()) units.replace(i, 2, QLatin1Char('?'));
    const auto* wide = reinterpret_cast<const wchar_t*>(units.utf16());
    const int length = int(units.size());
    const int size = ::WideCharToMultiByte(cp, 0, wide, length, nullptr, 0, "?", nullptr);
    if (size <= 0) return {};
    QByteArray bytes(size, Qt::Uninitialized);
    ::WideCharToMultiByte(cp, 0, wide, length, bytes.data(), size, "?", nullptr);
    return bytes;
}

QString Decode(const QString& name, const QByteArray& bytes)
{
    const UINT cp = codePageNumber(name);
    if (cp == 0 || cp == CP_UTF8) return QString::fromUtf8(bytes);
    if (bytes.isEmpty()) return {};
    const int length = int(bytes.size());
    const int size = ::MultiByteToWideChar(cp, 0, bytes.constData(), length, nullptr, 0);
    if (size <= 0) return {};
    QString text(size, Qt::Uninitialized);
    ::MultiByteToWideChar(cp, 0, bytes.constData(), length, reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

}  // namespace brevix::code_page
