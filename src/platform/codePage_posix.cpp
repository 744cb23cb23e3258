// Code pages on POSIX systems: Qt's converters by name (ICU's), the locale environment naming the
// code page in use.
#include "platform/codePage.h"
#include "platform/codePageSystem.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace brevix::code_page {
namespace {

// The converters are made afresh for each call: they carry state between chunks. A name that no
// converter knows is read as UTF-8.
QStringEncoder makeEncoder(const QString& name)
{
    if (name == kSystem) return QStringEncoder(QStringConverter::System);
    QStringEncoder e(name.toLatin1().constData());
    if (!e.isValid()) return QStringEncoder(QStringConverter::Utf8);
    return e;
}

QStringDecoder makeDecoder(const QString& name)
{
    if (name == kSystem) return QStringDecoder(QStringConverter::System);
    QStringDecoder d(name.toLatin1().constData());
    if (!d.isValid()) return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return d;
}

QString localeFromEnvironment()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) return v;
    }
    return {};
}

}  // namespace

QString SystemCodePageName() { return CodePageForLocale(localeFromEnvironment()); }

bool Known(const QString& name) { return QStringEncoder(name.toLatin1().constData()).isValid(); }

QByteArray Encode(const QString& name, QStringView text)
{
    auto e = makeEncoder(name);
    return e.encode(text);
}

QString Decode(const QString& name, const QByteArray& bytes)
{
    auto d = makeDecoder(name);
    return d.decode(bytes);
}

}  // namespace brevix::code_page
