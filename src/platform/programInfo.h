#pragma once
// Facts about the running program: its folder, its file name, its version.
#include <QString>

namespace brevix {

QString ProgramFolder();     // folder of the running executable, without a trailing separator
QString ProgramFileName();   // executable's file name without extension ("brevix")
QString ProgramFilePath();   // full path of the executable
int VersionMajor();
int VersionMinor();
int VersionRevision();

// Joins a folder and a name with the separator the folder is written with: "/" when it has one
// (always on POSIX systems), the system's own otherwise.
QString JoinPath(const QString& folder, const QString& name);

// Overrides for tests that stand in for a program folder (an empty folder restores the real
// values). Returns the override it replaces, so that it can be put back.
struct ProgramLocation {
    QString folder, fileName;
};
ProgramLocation SetProgramLocationForTests(const QString& folder, const QString& fileName);

}  // namespace brevix
