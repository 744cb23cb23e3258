/*
 * Each constructor installs its object through the setter and keeps the one it replaced. Its
 * destructor puts that one back, so objects made inside one another unwind in reverse.
 */
#include "support/scriptedClock.h"

namespace brevix::test {

ScriptedClock::ScriptedClock() { previous_ = SetClockForTests(this); }
ScriptedClock::~ScriptedClock() { SetClockForTests(previous_); }

void ScriptedClock::sleep(int ms)
{
    sleeps.push_back(ms);
    if (onSleep) onSleep();
}

RecordedProcessEnd::RecordedProcessEnd() { previous_ = SetProcessEndForTests(this); }
RecordedProcessEnd::~RecordedProcessEnd() { SetProcessEndForTests(previous_); }

}  // namespace brevix::test
