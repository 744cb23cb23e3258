#pragma once
// One copy of the program at a time. A copy takes an exclusive lock on a file named after the
// executable's path, in the user's runtime folder (or the temporary folder), and holds it until the
// process ends. On POSIX systems it is flock's lock, which the kernel drops when the process ends,
// however it ends, and which costs no write to disk; on Windows a named mutex of the user's
// session named as the lock file, which the system drops with the process.
//
// A later start does not end unnoticed: the copy that holds the claim listens on a local socket
// beside the lock file (on Windows a named pipe of the same name), and a later start calls it
// there before it ends, so that the running copy can bring its window to the front.
#include "platform/programInfo.h"

#include <QString>
#include <functional>

namespace brevix {

// True when no other copy of the program at programPath runs; this process then holds the claim
// until it ends. False when another copy holds it.
bool ClaimSingleInstance(const QString& programPath = ProgramFilePath());

// True when another copy of the running program runs (the claim is taken otherwise).
inline bool AnotherInstanceRunning() { return !ClaimSingleInstance(); }

// Path of the lock file for the program at programPath.
QString SingleInstanceLockPath(const QString& programPath);

// Lets later starts reach this copy: each call of CallRunningInstance runs onCall in this copy's
// event loop. Call it once the claim is taken. False when it cannot listen (the program then runs
// on, unreachable).
bool AnswerLaterStarts(std::function<void()> onCall, const QString& programPath = ProgramFilePath());

// Tells the copy that holds the claim that the program was started again. True when it took the
// call; false when no copy answers (it may not be listening yet).
bool CallRunningInstance(const QString& programPath = ProgramFilePath());

// Path of the local socket on which the copy at programPath answers later starts.
QString SingleInstanceSocketPath(const QString& programPath);

// Gives up the claims this process holds and stops answering (for tests).
void ReleaseSingleInstanceForTests();

}  // namespace brevix
