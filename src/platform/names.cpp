#include "platform/names.h"

#include "platform/codePage.h"

#include <QSysInfo>
#include <optional>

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

void SetLogonUserNameForTests(const QString& name) { gUserOverride = name; }
void SetWorkstationNameForTests(const QString& name) { gHostOverride = name; }

void ClearNamesForTests()
{
    gUserOverride.reset();
    gHostOverride.reset();
}

}  // namespace brevix
