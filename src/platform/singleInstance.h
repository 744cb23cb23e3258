#pragma once
// One copy of the program at a time. A copy claims a lock file named after the executable's
// path, in the user's runtime folder (or the temporary folder), and holds it until the process
// ends; a lock left by a copy that died is taken over.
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
