#include "platform/names.h"

#include "platform/codePage.h"

#include <QSysInfo>
#include <optional>
#include <utility>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace brevix {
namespace {
std::optional<QString> gUserOverride;
std::optional<QString> gHostOverride;
}  // namespace

QString GetLogonUserName()
{
    if (gUserOverride) return *gUserOverride;
#ifndef Q_OS_WIN
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return FromCodePage(QByteArray(pw->pw_name));
    for (const char* var : {"LOGNAME", "USER"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) return v;
    }
    return {};
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString GetWorkstationName()
{
    if (gHostOverride) return *gHostOverride;
    return QSysInfo::machineHostName();
}

std::optional<QString> SetLogonUserNameForTests(std::optional<QString> name)
{
    return std::exchange(gUserOverride, std::move(name));
}

std::optional<QString> SetWorkstationNameForTests(std::optional<QString> name)
{
    return std::exchange(gHostOverride, std::move(name));
}

void ClearNamesForTests()
{
    gUserOverride.reset();
    gHostOverride.reset();
}

}  // namespace brevix
