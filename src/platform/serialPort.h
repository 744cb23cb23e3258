#pragma once
// Serial and parallel ports by their DOS names: COM1, COM2 ... are /dev/ttyS0, /dev/ttyS1 ...;
// LPT1, LPT2 ... are /dev/lp0, /dev/lp1 ... (on Windows the names are the devices).
#include <QString>

namespace brevix {

// The device of a port name (letters in any case); empty for a name that is no port.
QString PortDevicePath(const QString& port);

// True when the named COM or LPT port can be opened (it is closed again at once). Any other name,
// and any failure, gives false.
bool PortCanOpen(const QString& port);

// Sets the port's line to 9600 baud, no parity, 8 data bits, 1 stop bit with the system's own
// command (stty on Linux; on Windows "MODE COMn: BAUD=9600 PARITY=N DATA=8 STOP=1"), run through
// ShellWait; returns its exit code.
int SetPortLine9600N81(const QString& port);

// The seam under PortCanOpen: tests install a stand-in that says which devices open.
class PortOpener {
public:
    virtual ~PortOpener() = default;
    virtual bool canOpen(const QString& device) = 0;
};
// Installs opener (not owned; nullptr restores the real one) and returns the previous one.
PortOpener* SetPortOpenerForTests(PortOpener* opener);

}  // namespace brevix
