/*
 * Parses port numbers and tests whether a port opens, through a test opener when installed, else
 * the system's.
 */
#include "platform/serialPort.h"

#include "platform/serialPortSystem.h"

namespace brevix {

namespace {

PortOpener* gOpener = nullptr;

}  // namespace

int PortNumber(const QString& name, const QString& prefix)
{
    // "COM" alone, or a name without the prefix, gives 0.
    if (!name.startsWith(prefix) || name.size() == prefix.size()) return 0;
    bool ok = false;
    const QString digits = name.mid(prefix.size());
    // Only plain digits pass, so "COM 3" or "COM+3" give 0, and "COM0" gives 0 as well.
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    const int n = digits.toInt(&ok);
    // A number too large for int makes toInt fail, which also gives 0.
    return ok ? n : 0;
}

bool PortCanOpen(const QString& port)
{
    const QString device = PortDevicePath(port);
    // A name that maps to no device returns false without reaching the opener.
    if (device.isEmpty()) return false;
    return (gOpener ? gOpener : &SystemPortOpener())->canOpen(device);
}

PortOpener* SetPortOpenerForTests(PortOpener* opener)
{
    PortOpener* previous = gOpener;
    gOpener = opener;
    return previous;
}

}  // namespace brevix
