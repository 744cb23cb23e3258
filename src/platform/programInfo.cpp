#include "platform/programInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brevix {
namespace {
QString gFolderOverride;
QString gNameOverride;
}  // namespace

QString ProgramFilePath()
{
    if (!gFolderOverride.isEmpty()) return JoinPath(gFolderOverride, gNameOverride);
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

QString ProgramFolder()
{
    if (!gFolderOverride.isEmpty()) return gFolderOverride;
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString ProgramFileName()
{
    if (!gFolderOverride.isEmpty()) return gNameOverride;
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

int VersionMajor() { return BREVIX_VERSION_MAJOR; }
int VersionMinor() { return BREVIX_VERSION_MINOR; }
int VersionRevision() { return BREVIX_VERSION_PATCH; }

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator())) return folder + name;
    // A folder written with Qt's "/" (as Qt gives every path on Windows too) goes on with it; one in
    // the system's own form goes on with the system's separator.
    const QChar separator = folder.contains(QLatin1Char('/')) ? QLatin1Char('/') : QDir::separator();
    return folder + separator + name;
}

ProgramLocation SetProgramLocationForTests(const QString& folder, const QString& fileName)
{
    ProgramLocation previous{gFolderOverride, gNameOverride};
    gFolderOverride = QDir::toNativeSeparators(folder);
    gNameOverride = fileName;
    return previous;
}

}  // namespace brevix
