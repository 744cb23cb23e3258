/*
 * Builds a file's identity from its canonical path in lower case, plus the volume serial number
 * and 64-bit file index read through a handle to the file. A missing or unreadable file gives an
 * empty text.
 */
#include "platform/fileIdentity.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace brevix {

QString FileIdentity(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return QString();
    const std::wstring name = QDir::toNativeSeparators(canonical).toStdWString();
    // Opens with no access rights and with full sharing, so a file that others hold open can still
    // be queried. Backup semantics let folders open as well.
    HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return QString();
    BY_HANDLE_FILE_INFORMATION info {};
    const BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return QString();
    const qulonglong index = (static_cast<qulonglong>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // Windows compares names without regard to letter case.
    return QStringLiteral("%1|%2:%3").arg(canonical.toLower()).arg(info.dwVolumeSerialNumber).arg(index);
}

}  // namespace brevix
