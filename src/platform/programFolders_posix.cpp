#include "platform/programFolders.h"

#include "platform/programInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace brevix {

namespace {

// A base folder of the XDG layout: the variable's value when it is an absolute path (a relative
// one is to be ignored), else the default under the home folder.
QString xdgFolder(const char* variable, const QString& underHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + underHome);
}

QString settingsName() { return ProgramFileName() + QStringLiteral(".ini"); }

}  // namespace

QString UserSettingsFolder() { return JoinPath(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")), ProgramFileName()); }

QString UserStateFolder() { return JoinPath(xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")), ProgramFileName()); }

QString SystemSettingsFile()
{
    return JoinPath(JoinPath(QStringLiteral(BREVIX_SYSCONFDIR), ProgramFileName()), settingsName());
}

QString InstalledCatalogue()
{
    return JoinPath(JoinPath(QStringLiteral(BREVIX_DATADIR), ProgramFileName()), QStringLiteral("KVMSG.MDB"));
}

bool MakePrivateFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir()) return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !MakePrivateFolder(parent)) return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && !QFileInfo(path).isDir()) return false;
    return QFileInfo(path).isDir();
}

bool ReadableByOthers(const QString& file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) return false;
    bool byOthers = (info.st_mode & S_IROTH) != 0;
    bool byGroup = (info.st_mode & S_IRGRP) != 0;
    // Others reach the file only through folders they may pass: a private folder (a home folder
    // of mode 0700, say) keeps them out whatever the file's own bits.
    QString folder = QFileInfo(file).absolutePath();
    while (byOthers || byGroup) {
        struct stat folderInfo {};
        if (::stat(QFile::encodeName(folder).constData(), &folderInfo) != 0) return false;
        byOthers = byOthers && (folderInfo.st_mode & S_IXOTH);
        byGroup = byGroup && (folderInfo.st_mode & (S_IXGRP | S_IXOTH));
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) break;
        folder = parent;
    }
    return byOthers || byGroup;
}

}  // namespace brevix
