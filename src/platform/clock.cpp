/*
 * Serves the clock: whichever clock SetClockForTests last installed, or else the real one, which
 * reads the system time and blocks the thread.
 */
#include "platform/clock.h"

#include <QThread>

namespace brevix {
namespace {

class RealClock final : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    void sleep(int ms) override
    {
        // A zero or negative wait returns at once.
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    }
};

RealClock gRealClock;
Clock* gClock = nullptr;

}  // namespace

Clock& clock() { return gClock ? *gClock : gRealClock; }

Clock* SetClockForTests(Clock* c)
{
    Clock* old = gClock;
    gClock = c;
    return old;
}

}  // namespace brevix
