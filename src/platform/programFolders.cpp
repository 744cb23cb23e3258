/*
 * Decides where the program reads its settings and writes its files, and keeps that choice in
 * force. ChooseProgramFolders picks portable mode from an explicit folder or from a settings file
 * beside the executable, or installed mode otherwise, and then lets a config option replace the
 * settings file. SetProgramFolders stores the result, which CurrentProgramFolders, DataFolder and
 * StateFolder read.
 */
#include "platform/programFolders.h"

#include "platform/programInfo.h"

#include <QDir>
#include <QFileInfo>

namespace brevix {

namespace {

// An empty settingsFile here means nothing has been set yet.
ProgramFolders gFolders;

QString settingsName() { return ProgramFileName() + QStringLiteral(".ini"); }

QString folderOf(const QString& file) { return QDir::toNativeSeparators(QFileInfo(file).absolutePath()); }

}  // namespace

ProgramFolders PortableFolders(const QString& folder)
{
    ProgramFolders folders;
    folders.settingsFile = JoinPath(folder, settingsName());
    folders.dataFolder = folder;
    folders.stateFolder = folder;
    folders.catalogue = JoinPath(folder, QStringLiteral("KVMSG.MDB"));
    return folders;
}

ProgramFolders ChooseProgramFolders(const QString& folderOption, const QString& configOption)
{
    ProgramFolders folders;
    if (!folderOption.isEmpty()) {
        // The option is made absolute and cleaned, so a relative "data/../x" becomes a full path.
        folders = PortableFolders(QDir::toNativeSeparators(QDir::cleanPath(QDir(folderOption).absolutePath())));
    } else if (QFileInfo(JoinPath(ProgramFolder(), settingsName())).isFile()) {
        folders = PortableFolders(ProgramFolder());
    } else {
        const QString user = JoinPath(UserSettingsFolder(), settingsName());
        const QString system = SystemSettingsFile();
        folders.installed = true;
        // The user's file wins when it exists; otherwise the system path is used even when that
        // file is missing.
        folders.settingsFile = QFileInfo(user).isFile() ? user : system;
        folders.dataFolder = folderOf(folders.settingsFile);
        folders.stateFolder = UserStateFolder();
        folders.catalogue = InstalledCatalogue();
    }
    // Only the settings file and data folder change; the state folder, catalogue and mode keep the
    // values chosen above.
    if (!configOption.isEmpty()) {
        folders.settingsFile = QDir::toNativeSeparators(QFileInfo(configOption).absoluteFilePath());
        folders.dataFolder = folderOf(folders.settingsFile);
    }
    return folders;
}

ProgramFolders CurrentProgramFolders()
{
    // This makes SetProgramFolders with an empty value restore the default portable run.
    if (gFolders.settingsFile.isEmpty()) return PortableFolders(ProgramFolder());
    return gFolders;
}

ProgramFolders SetProgramFolders(const ProgramFolders& folders)
{
    ProgramFolders previous = gFolders;
    gFolders = folders;
    return previous;
}

QString DataFolder() { return CurrentProgramFolders().dataFolder; }
QString StateFolder() { return CurrentProgramFolders().stateFolder; }

}  // namespace brevix
