/*
 * Builds a file's identity from its canonical path plus the device and inode numbers from stat.
 * Any name of the file gives the same text, and a missing file gives an empty one.
 */
#include "platform/fileIdentity.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace brevix {

QString FileIdentity(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return QString();
    struct stat st {};
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0) return QString();
    return QStringLiteral("%1|%2:%3")
        .arg(canonical)
        .arg(static_cast<qulonglong>(st.st_dev))
        .arg(static_cast<qulonglong>(st.st_ino));
}

}  // namespace brevix
