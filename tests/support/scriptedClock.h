#pragma once
// Stand-ins for the clock and the end of the process in tests. Each installs itself when it is
// made and puts the previous one back when it goes.
#include "platform/clock.h"
#include "platform/processEnd.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <vector>

namespace brevix::test {

// A clock that tells the time it is set to (the real time until then) and records every pause
// instead of waiting.
class ScriptedClock final : public Clock {
public:
    ScriptedClock();
    ~ScriptedClock() override;
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;

    void setNow(const QDateTime& now) { now_ = now; }
    std::vector<int> sleeps;        // each pause, in milliseconds
    std::function<void()> onSleep;  // runs at each pause, after it is recorded

    QDateTime now() override { return now_.isValid() ? now_ : QDateTime::currentDateTime(); }
    void sleep(int ms) override;

private:
    Clock* previous_ = nullptr;
    QDateTime now_;
};

// Records the exit code the program ends with and returns, so that the test goes on.
class RecordedProcessEnd final : public ProcessEnd {
public:
    RecordedProcessEnd();
    ~RecordedProcessEnd() override;
    RecordedProcessEnd(const RecordedProcessEnd&) = delete;
    RecordedProcessEnd& operator=(const RecordedProcessEnd&) = delete;

    std::optional<int> endedWith;

    void endProcess(int exitCode) override { endedWith = exitCode; }

private:
    ProcessEnd* previous_ = nullptr;
};

}  // namespace brevix::test
