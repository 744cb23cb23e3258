#include "platform/names.h"

#include "platform/codePage.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace brevix {

// Both names come in the ANSI code page, as the program's files keep them.

QString SystemLogonUserName()
{
    // UNLEN (256) characters and the terminating zero.
    char name[257] = {};
    DWORD size = sizeof name;
    if (!::GetUserNameA(name, &size)) return qEnvironmentVariable("USERNAME");
    return FromCodePage(QByteArray(name));
}

QString SystemWorkstationName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) return qEnvironmentVariable("COMPUTERNAME");
    return FromCodePage(QByteArray(name, int(size)));
}

}  // namespace brevix
