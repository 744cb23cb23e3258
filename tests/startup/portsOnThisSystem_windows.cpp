// The ports and the command runner on Windows: the ports are devices of the device namespace,
// the line is reset by the system's MODE command, and programs start without a shell.
#include "platform/commandRunner.h"
#include "platform/serialPort.h"
#include "portsOnThisSystem.h"

#include <gtest/gtest.h>

namespace brevix {

QString test::PortDevice(const QString& port) { return QStringLiteral("\\\\.\\") + port.toUpper(); }

QStringList test::PortResetCommand(const QString& port)
{
    return {QStringLiteral("MODE.COM"), port.toUpper() + QLatin1Char(':'), QStringLiteral("BAUD=9600"),
            QStringLiteral("PARITY=N"), QStringLiteral("DATA=8"), QStringLiteral("STOP=1")};
}

namespace {

using test::FakePorts;

TEST(SerialPorts, DeviceNames)
{
    const char* const cases[][2] = {
        {"COM1", "\\\\.\\COM1"}, {"com5", "\\\\.\\COM5"}, {"COM10", "\\\\.\\COM10"}, {"LPT1", "\\\\.\\LPT1"},
        {"lpt3", "\\\\.\\LPT3"}, {"COM0", ""},            {"COM", ""},               {"COM1:", ""},
        {"SCREEN", ""},          {"", ""},                {"AUX", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PortDevicePath(QLatin1String(c[0])), QLatin1String(c[1])) << c[0];

    FakePorts ports;
    ports.openable = {QStringLiteral("\\\\.\\COM1"), QStringLiteral("\\\\.\\LPT2")};
    EXPECT_TRUE(PortCanOpen(QStringLiteral("com1")));
    EXPECT_TRUE(PortCanOpen(QStringLiteral("LPT2")));
    EXPECT_FALSE(PortCanOpen(QStringLiteral("COM2")));
    EXPECT_FALSE(PortCanOpen(QStringLiteral("SCREEN")));
    EXPECT_EQ(ports.tried,
              (QStringList{QStringLiteral("\\\\.\\COM1"), QStringLiteral("\\\\.\\LPT2"), QStringLiteral("\\\\.\\COM2")}));
}

// The MODE command line goes through the command runner, with the port as MODE writes it.
TEST(SerialPorts, TheLineIsResetByModeThroughTheCommandRunner)
{
    FakePorts ports;
    ports.exitCode = 1;
    EXPECT_EQ(SetPortLine9600N81(QStringLiteral("com3")), 1);
    EXPECT_EQ(ports.commands, (QList<QStringList>{{QStringLiteral("MODE.COM"), QStringLiteral("COM3:"),
                                                   QStringLiteral("BAUD=9600"), QStringLiteral("PARITY=N"),
                                                   QStringLiteral("DATA=8"), QStringLiteral("STOP=1")}}));
    // A name that is no COM port runs nothing.
    EXPECT_EQ(SetPortLine9600N81(QStringLiteral("LPT1")), kCommandStartFailed);
    EXPECT_EQ(ports.commands.size(), 1);
}

TEST(SerialPorts, RealDeviceOpening)
{
    // No stand-in: a port whose device is missing can't be opened.
    EXPECT_FALSE(PortCanOpen(QStringLiteral("COM99")));
    EXPECT_FALSE(PortCanOpen(QStringLiteral("LPT99")));
}

TEST(CommandRunner, RunsTheProgramWithItsArgumentsAsTheyAre)
{
    EXPECT_EQ(ShellWait(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("exit 0")}), 0);
    EXPECT_EQ(ShellWait(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("exit 3")}), 3);
    EXPECT_EQ(ShellWait(QStringLiteral("no-such-program-brevix.exe"), {}), kCommandStartFailed);
    EXPECT_LT(kCommandStartFailed, 0);
}

}  // namespace
}  // namespace brevix
