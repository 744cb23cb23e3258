#pragma once
// The seam through which the program ends its process: at once, unless a test installs a
// stand-in that records the call and returns (tests/support/scriptedClock.h).

namespace brevix {

class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    virtual void endProcess(int exitCode) = 0;
};

// The installed process end; the real one while none is installed.
ProcessEnd& processEnd();
// Installs p (not owned; nullptr restores the real one). Returns the previous one. Only tests
// install a process end of their own.
ProcessEnd* SetProcessEndForTests(ProcessEnd* p);

// Ends the process with exitCode, without running exit handlers or destructors, after flushing
// the C streams. In a build with AddressSanitizer the leak check that would run at a normal exit
// runs first (a leak ends the process with the sanitizer's report instead).
inline void EndProcess(int exitCode) { processEnd().endProcess(exitCode); }

}  // namespace brevix
