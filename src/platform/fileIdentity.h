#pragma once
// What makes a file the one it is: its canonical path and the identity the file system gives it
// (device and inode on POSIX systems, volume serial number and file index on Windows). Two names
// of one file give the same identity; two files never do while both exist.
#include <QString>

namespace brevix {

// "<canonical path>|<identity>", or an empty text when the file does not exist or cannot be asked.
QString FileIdentity(const QString& path);

}  // namespace brevix
