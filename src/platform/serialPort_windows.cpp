#include "platform/commandRunner.h"
#include "platform/serialPortSystem.h"

#include <QStringList>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace brevix {

namespace {

// Opens the device for reading and writing (a printer port for writing) without sharing, as a
// program that drives it would, and closes it again.
class DeviceOpener final : public PortOpener {
public:
    bool canOpen(const QString& device) override
    {
        const std::wstring path = device.toStdWString();
        for (DWORD access : {DWORD(GENERIC_READ | GENERIC_WRITE), DWORD(GENERIC_WRITE)}) {
            HANDLE handle = ::CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                ::CloseHandle(handle);
                return true;
            }
        }
        return false;
    }
};

}  // namespace

PortOpener& SystemPortOpener()
{
    static DeviceOpener opener;
    return opener;
}

// The device namespace reaches every port, also COM10 and above.
QString PortDevicePath(const QString& port)
{
    const QString name = port.toUpper();
    if (PortNumber(name, QStringLiteral("COM")) > 0 || PortNumber(name, QStringLiteral("LPT")) > 0)
        return QStringLiteral("\\\\.\\") + name;
    return QString();
}

// The system's MODE command: MODE COMn: BAUD=9600 PARITY=N DATA=8 STOP=1. It is MODE.COM in the
// system folder; the command runner starts it without a shell.
int SetPortLine9600N81(const QString& port)
{
    const QString name = port.toUpper();
    if (PortNumber(name, QStringLiteral("COM")) <= 0) return kCommandStartFailed;
    return ShellWait(QStringLiteral("MODE.COM"), {name + QLatin1Char(':'), QStringLiteral("BAUD=9600"),
                                                  QStringLiteral("PARITY=N"), QStringLiteral("DATA=8"),
                                                  QStringLiteral("STOP=1")});
}

}  // namespace brevix
