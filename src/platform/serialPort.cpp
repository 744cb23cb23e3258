#include "platform/serialPort.h"

#include "platform/commandRunner.h"

#include <QFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <QIODevice>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace brevix {

namespace {

// Opens for reading and writing (or, for a printer port, writing) without waiting for a carrier and
// without becoming the controlling terminal.
class DeviceOpener final : public PortOpener {
public:
    bool canOpen(const QString& device) override
    {
#ifdef Q_OS_WIN
        QFile file(device);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return false;
        file.close();
        return true;
#else
        const QByteArray path = QFile::encodeName(device);
        int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
#endif
    }
};

DeviceOpener gDeviceOpener;
PortOpener* gOpener = nullptr;

// The port's number (COM3 -> 3), 0 when the name is not a prefix followed by digits.
int portNumber(const QString& name, const QString& prefix)
{
    if (!name.startsWith(prefix) || name.size() == prefix.size()) return 0;
    bool ok = false;
    const QString digits = name.mid(prefix.size());
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

QString PortDevicePath(const QString& port)
{
    const QString name = port.toUpper();
    const int com = portNumber(name, QStringLiteral("COM"));
    const int lpt = portNumber(name, QStringLiteral("LPT"));
#ifdef Q_OS_WIN
    if (com > 0 || lpt > 0) return QStringLiteral("\\\\.\\") + name;
#else
    if (com > 0) return QStringLiteral("/dev/ttyS%1").arg(com - 1);
    if (lpt > 0) return QStringLiteral("/dev/lp%1").arg(lpt - 1);
#endif
    return QString();
}

bool PortCanOpen(const QString& port)
{
    const QString device = PortDevicePath(port);
    if (device.isEmpty()) return false;
    return (gOpener ? gOpener : &gDeviceOpener)->canOpen(device);
}

int SetPortLine9600N81(const QString& port)
{
#ifdef Q_OS_WIN
    return ShellWait(QStringLiteral("mode.com"), {port.toUpper(), QStringLiteral("9600,n,8,1")});
#else
    const QString device = PortDevicePath(port);
    if (device.isEmpty()) return kCommandStartFailed;
    return ShellWait(QStringLiteral("stty"), {QStringLiteral("-F"), device, QStringLiteral("9600"),
                                              QStringLiteral("-parenb"), QStringLiteral("cs8"), QStringLiteral("-cstopb")});
#endif
}

PortOpener* SetPortOpenerForTests(PortOpener* opener)
{
    PortOpener* previous = gOpener;
    gOpener = opener;
    return previous;
}

}  // namespace brevix
