// The ports and the command runner on POSIX systems: DOS port names on /dev/ttyS* and /dev/lp*,
// stty for the line, and real programs started without a shell.
#include "platform/commandRunner.h"
#include "platform/serialPort.h"
#include "portsOnThisSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace brevix {

// The number is read after the three-letter prefix, and DOS numbers count from 1 while devices
// count from 0. So "COM5" gives 5 and maps to /dev/ttyS4, and "LPT3" maps to /dev/lp2; any name
// not starting with LPT takes the ttyS form.
QString test::PortDevice(const QString& port)
{
    const int n = port.mid(3).toInt();
    return port.startsWith(QLatin1String("LPT")) ? QStringLiteral("/dev/lp%1").arg(n - 1) : QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

// The stty command sets the line to 9600 baud, no parity, 8 data bits and one stop bit. It is
// built as separate arguments, so no shell joins or splits them.
QStringList test::PortResetCommand(const QString& port)
{
    return {QStringLiteral("stty"), QStringLiteral("-F"), PortDevice(port), QStringLiteral("9600"),
            QStringLiteral("-parenb"), QStringLiteral("cs8"), QStringLiteral("-cstopb")};
}

namespace {

using test::FakePorts;

TEST(SerialPorts, DeviceNames)
{
    // Names match in any letter case and map to device N-1. COM0, a bare prefix, a trailing colon
    // and names that are not COM or LPT map to an empty path.
    const char* const cases[][2] = {
        {"COM1", "/dev/ttyS0"}, {"com5", "/dev/ttyS4"}, {"COM10", "/dev/ttyS9"}, {"LPT1", "/dev/lp0"},
        {"lpt3", "/dev/lp2"},   {"COM0", ""},           {"COM", ""},             {"COM1:", ""},
        {"SCREEN", ""},         {"", ""},               {"AUX", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PortDevicePath(QLatin1String(c[0])), QLatin1String(c[1])) << c[0];

    // There are four calls but only three paths are tried. SCREEN has no device path, so no open
    // is attempted for it.
    FakePorts ports;
    ports.openable = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/lp1")};
    EXPECT_TRUE(PortCanOpen(QStringLiteral("com1")));
    EXPECT_TRUE(PortCanOpen(QStringLiteral("LPT2")));
    EXPECT_FALSE(PortCanOpen(QStringLiteral("COM2")));
    EXPECT_FALSE(PortCanOpen(QStringLiteral("SCREEN")));
    EXPECT_EQ(ports.tried, (QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/lp1"), QStringLiteral("/dev/ttyS1")}));
}

TEST(SerialPorts, RealDeviceOpening)
{
    // No stand-in: a port whose device is missing can't be opened.
    EXPECT_FALSE(PortCanOpen(QStringLiteral("COM99")));
    EXPECT_FALSE(PortCanOpen(QStringLiteral("LPT99")));
}

TEST(CommandRunner, RunsTheProgramWithItsArgumentsAsTheyAre)
{
    EXPECT_EQ(ShellWait(QStringLiteral("true"), {}), 0);
    EXPECT_EQ(ShellWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}), 3);
    // No shell reads the arguments: "$HOME" arrives as the five characters.
    EXPECT_EQ(ShellWait(QStringLiteral("test"), {QStringLiteral("$HOME"), QStringLiteral("="), QStringLiteral("$HOME")}), 0);
    // The test passes only if "$HOME" stays literal text that differs from the real home folder; a
    // shell would have expanded it.
    EXPECT_EQ(ShellWait(QStringLiteral("test"), {QStringLiteral("$HOME"), QStringLiteral("!="), QDir::homePath()}), 0);
    // A program that cannot start gives kCommandStartFailed. That value is negative, so it cannot
    // be mistaken for a real exit status.
    EXPECT_EQ(ShellWait(QStringLiteral("no-such-program-brevix"), {}), kCommandStartFailed);
    EXPECT_LT(kCommandStartFailed, 0);
}

TEST(CommandRunner, LetsEventsRunWhileItWaits)
{
    bool fired = false;
    // A zero-delay timer fires only when events are processed, and this test never runs an event
    // loop itself. So fired being true shows that ShellWait kept handling events during the
    // 0.3-second wait.
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_EQ(ShellWait(QStringLiteral("sleep"), {QStringLiteral("0.3")}), 0);
    EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace brevix
