#include "platform/programFolders.h"

#include "platform/programInfo.h"

#include <QDir>
#include <QFileInfo>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>

namespace brevix {

namespace {

// A folder the environment names (APPDATA, LOCALAPPDATA, ProgramData), the program's own folder
// beneath it; under the user's profile when the variable is missing or not absolute.
QString knownFolder(const char* variable, const QString& underProfile)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QLatin1Char('/') + underProfile;
    return JoinPath(QDir::toNativeSeparators(QDir::cleanPath(base)), ProgramFileName());
}

// True when the access mask lets its holder read the file's contents.
bool grantsRead(ACCESS_MASK mask) { return (mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL)) != 0; }

// The accounts that stand for "anyone else" on a workstation.
bool isBroadAccount(PSID sid)
{
    for (WELL_KNOWN_SID_TYPE type : {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid, WinBuiltinGuestsSid}) {
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof buffer;
        if (::CreateWellKnownSid(type, nullptr, buffer, &size) && ::EqualSid(sid, buffer)) return true;
    }
    return false;
}

}  // namespace

QString UserSettingsFolder() { return knownFolder("APPDATA", QStringLiteral("AppData/Roaming")); }

QString UserStateFolder() { return knownFolder("LOCALAPPDATA", QStringLiteral("AppData/Local")); }

QString SystemSettingsFile()
{
    QString base = qEnvironmentVariable("ProgramData");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QStringLiteral("C:\\ProgramData");
    return JoinPath(JoinPath(QDir::toNativeSeparators(QDir::cleanPath(base)), ProgramFileName()),
                    ProgramFileName() + QStringLiteral(".ini"));
}

// Installed beside the executable (Program Files\Brevix).
QString InstalledCatalogue() { return JoinPath(ProgramFolder(), QStringLiteral("KVMSG.MDB")); }

// A folder made under the user's profile takes the profile's access list, which lets the user,
// the system and the administrators in and nobody else.
bool MakePrivateFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir()) return true;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool ReadableByOthers(const QString& file)
{
    if (!QFileInfo(file).isFile()) return false;
    const std::wstring path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdWString();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    // No access list at all lets everyone in.
    bool readable = dacl == nullptr;
    for (DWORD i = 0; dacl && !readable && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        readable = grantsRead(allowed->Mask) && isBroadAccount(&allowed->SidStart);
    }
    ::LocalFree(descriptor);
    return readable;
}

}  // namespace brevix
