/*
 * Maps DOS port names to Linux devices, checks that a device opens, and sets a port's line through
 * stty.
 */
#include "platform/commandRunner.h"
#include "platform/serialPortSystem.h"

#include <QFile>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

namespace brevix {

namespace {

// Opens for reading and writing (or, for a printer port, writing) without waiting for a carrier and
// without becoming the controlling terminal.
class DeviceOpener final : public PortOpener {
public:
    bool canOpen(const QString& device) override
    {
        const QByteArray path = QFile::encodeName(device);
        int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // Only when both the read-write and the write-only open fail does the port count as
        // unopenable.
        if (fd < 0) fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
};

}  // namespace

PortOpener& SystemPortOpener()
{
    // Built on first use and shared by every later call.
    static DeviceOpener opener;
    return opener;
}

QString PortDevicePath(const QString& port)
{
    // Upper-casing first lets "com2" and "Com2" match; COM3 then maps to /dev/ttyS2 because
    // numbering starts at zero.
    const QString name = port.toUpper();
    const int com = PortNumber(name, QStringLiteral("COM"));
    const int lpt = PortNumber(name, QStringLiteral("LPT"));
    if (com > 0) return QStringLiteral("/dev/ttyS%1").arg(com - 1);
    if (lpt > 0) return QStringLiteral("/dev/lp%1").arg(lpt - 1);
    return QString();
}

int SetPortLine9600N81(const QString& port)
{
    const QString device = PortDevicePath(port);
    // An unknown name returns kCommandStartFailed without running stty.
    if (device.isEmpty()) return kCommandStartFailed;
    // The stty flags: -F names the device, -parenb turns off parity, cs8 sets eight data bits and
    // -cstopb one stop bit.
    return ShellWait(QStringLiteral("stty"), {QStringLiteral("-F"), device, QStringLiteral("9600"),
                                              QStringLiteral("-parenb"), QStringLiteral("cs8"), QStringLiteral("-cstopb")});
}

}  // namespace brevix
