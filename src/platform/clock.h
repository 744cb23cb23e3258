#pragma once
// The seam through which the program reads the clock and pauses: the real clock, unless a test
// installs a stand-in of its own (tests/support/scriptedClock.h).
#include <QDateTime>

namespace brevix {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
    // Blocks the calling thread for ms milliseconds without handling window messages.
    virtual void sleep(int ms) = 0;
};

// The installed clock; the real one while none is installed.
Clock& clock();
// Installs c (not owned; nullptr restores the real clock). Returns the previous one. Only tests and
// benchmarks install a clock of their own.
Clock* SetClockForTests(Clock* c);

inline QDateTime Now() { return clock().now(); }

}  // namespace brevix
