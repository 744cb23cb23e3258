#pragma once
// brevix --check: the start-up without the window. It chooses the folders, reads the settings,
// opens the store and reads its business date and opens the message catalogue through the same
// routines as the start, and prints each step's outcome and the cause of the first failure (with
// every password masked) on the standard output.
#include "startup/commandLine.h"

#include <cstdio>

namespace brevix {

// Exit status of a check that failed.
inline constexpr int kExitCheckFailed = 1;

// Runs the check for the folders the command line chooses and prints it to out. A
// QCoreApplication must exist. Returns 0 when every step succeeded, kExitCheckFailed otherwise.
int RunStartupCheck(const CommandLine& line, std::FILE* out);

}  // namespace brevix
