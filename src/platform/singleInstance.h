#pragma once
// One copy of the program at a time. A copy takes an exclusive lock on a file named after the
// executable's path, in the user's runtime folder (or the temporary folder), and holds it until the
// process ends. On POSIX systems it is flock's lock, which the kernel drops when the process ends,
// however it ends, and which costs no write to disk; elsewhere Qt's lock file, whose lock left by a
// copy that died is taken over.
#include "platform/programInfo.h"

#include <QString>

namespace brevix {

// True when no other copy of the program at programPath runs; this process then holds the claim
// until it ends. False when another copy holds it.
bool ClaimSingleInstance(const QString& programPath = ProgramFilePath());

// True when another copy of the running program runs (the claim is taken otherwise).
inline bool AnotherInstanceRunning() { return !ClaimSingleInstance(); }

// Path of the lock file for the program at programPath.
QString SingleInstanceLockPath(const QString& programPath);

// Gives up the claims this process holds (for tests).
void ReleaseSingleInstanceForTests();

}  // namespace brevix
