#pragma once
// Where the program's files lie. It runs in one of two ways:
//  - portable: a settings file beside the executable, or a folder named on the command line.
//    Settings, logs, grid layout file, journal and message catalogue all lie in that one folder.
//  - installed: no settings file beside the executable. The settings come from the user's settings
//    folder ($XDG_CONFIG_HOME/brevix/brevix.ini), or else from the system's (/etc/brevix/brevix.ini);
//    names in them are taken relative to the folder of that file. What the program writes (logs,
//    grid layout file, journal) goes to the user's state folder ($XDG_STATE_HOME/brevix), and the
//    message catalogue defaults to the one installed with the program. Nothing is written beside
//    the executable. On Windows the user's settings folder is %APPDATA%\brevix, the state folder
//    %LOCALAPPDATA%\brevix, the system's settings file %ProgramData%\brevix\brevix.ini and the
//    catalogue the one beside the executable.
// What differs between the systems lies in programFolders_posix.cpp and programFolders_windows.cpp.
// Both ways use the same file names, formats and code page.
#include <QString>

namespace brevix {

struct ProgramFolders {
    bool installed = false;
    QString settingsFile;   // the settings file read
    QString dataFolder;     // the folder names in the settings are relative to
    QString stateFolder;    // logs, grid layout file, journal
    QString catalogue;      // the message catalogue when the settings name none
};

// The folders of a portable run in folder.
ProgramFolders PortableFolders(const QString& folder);

// The folders the program runs with: portable in folderOption when it is given, portable in the
// program folder when a settings file lies there, installed otherwise. configOption, when given,
// is the settings file instead of the one the mode would read (names in it are then relative to
// its folder). Reads the environment (XDG_CONFIG_HOME, XDG_STATE_HOME, HOME).
ProgramFolders ChooseProgramFolders(const QString& folderOption = QString(), const QString& configOption = QString());

// The settings file of every user of the system, and the message catalogue installed with the
// program (both under the installation's folders: /etc/brevix and /usr/share/brevix for a package).
QString SystemSettingsFile();
QString InstalledCatalogue();
// The user's own folders of an installed run: the one of the settings file and the state folder.
QString UserSettingsFolder();
QString UserStateFolder();

// The folders in force; before any are set, a portable run in the program folder.
ProgramFolders CurrentProgramFolders();
// Sets the folders in force; returns those it replaces (an empty value puts the default back).
ProgramFolders SetProgramFolders(const ProgramFolders& folders);

QString DataFolder();    // CurrentProgramFolders().dataFolder
QString StateFolder();   // CurrentProgramFolders().stateFolder

// Creates folder and any missing parent, each folder it creates readable by the user alone.
// True when the folder exists afterwards.
bool MakePrivateFolder(const QString& folder);

// True when a user other than the file's owner may read the file. POSIX: its group or other read
// bit is set and every folder on its path lets that user through. Windows: its access list lets
// everyone, the authenticated users, the local users or the guests read it.
bool ReadableByOthers(const QString& file);

}  // namespace brevix
