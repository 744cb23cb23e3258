/*
 * Takes the user name from the password entry of the effective user, decoded from the code page,
 * or else from LOGNAME or USER. The host name comes from Qt.
 */
#include "platform/names.h"

#include "platform/codePage.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace brevix {

QString SystemLogonUserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return FromCodePage(QByteArray(pw->pw_name));
    for (const char* var : {"LOGNAME", "USER"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) return v;
    }
    return {};
}

QString SystemWorkstationName() { return QSysInfo::machineHostName(); }

}  // namespace brevix
