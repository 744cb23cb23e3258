#include "support/scriptedClock.h"

namespace brevix::test {

ScriptedClock::ScriptedClock() { previous_ = setClock(this); }
ScriptedClock::~ScriptedClock() { setClock(previous_); }

void ScriptedClock::sleep(int ms)
{
    sleeps.push_back(ms);
    if (onSleep) onSleep();
}

RecordedProcessEnd::RecordedProcessEnd() { previous_ = setProcessEnd(this); }
RecordedProcessEnd::~RecordedProcessEnd() { setProcessEnd(previous_); }

}  // namespace brevix::test
