#pragma once
// The customer display's ports in the start-up tests: a stand-in for the devices and the system's
// line command, and what this system calls a port's device and its line reset
// (portsOnThisSystem_posix.cpp, portsOnThisSystem_windows.cpp).
#include "platform/commandRunner.h"
#include "platform/serialPort.h"

#include <QList>
#include <QStringList>

namespace brevix::test {

// The device PortCanOpen tries for a port name such as "COM1".
QString PortDevice(const QString& port);
// The command line (program, then arguments) that resets the port's line to 9600,n,8,1.
QStringList PortResetCommand(const QString& port);

// Stands in for the serial devices and the system's line command.
class FakePorts final : public PortOpener, public CommandRunner {
public:
    FakePorts()
    {
        previousOpener_ = SetPortOpenerForTests(this);
        previousRunner_ = SetCommandRunnerForTests(this);
    }
    ~FakePorts() override
    {
        SetPortOpenerForTests(previousOpener_);
        SetCommandRunnerForTests(previousRunner_);
    }
    bool canOpen(const QString& device) override
    {
        tried << device;
        return openable.contains(device);
    }
    int run(const QString& program, const QStringList& arguments) override
    {
        commands << (QStringList{program} + arguments);
        return exitCode;
    }

    QStringList openable, tried;
    QList<QStringList> commands;
    int exitCode = 0;

private:
    PortOpener* previousOpener_;
    CommandRunner* previousRunner_;
};

}  // namespace brevix::test
