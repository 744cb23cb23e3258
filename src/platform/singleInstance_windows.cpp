// The single-instance claim on Windows: a named mutex of the user's session, which the system
// drops with the last handle, however the process ends (so nothing left on disk can block the
// next start, and a folder at the lock path is no obstacle), and a local server (a named pipe)
// for the calls of later starts.
#include "platform/singleInstanceSystem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace brevix::single_instance {
namespace {

class HeldMutex final : public HeldClaim {
public:
    explicit HeldMutex(HANDLE handle) : handle_(handle) {}
    ~HeldMutex() override { ::CloseHandle(handle_); }
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;

private:
    HANDLE handle_;
};

// The kernel object's name: the lock file's name (program and a hash of user and path) in the
// session's own namespace. Backslashes are not allowed after the namespace.
QString objectName(const QString& lockPath) { return QStringLiteral("Local\\") + QFileInfo(lockPath).fileName(); }

QPointer<QLocalServer>& answerer()
{
    static QPointer<QLocalServer> server;
    return server;
}

}  // namespace

Claim TakeClaim(const QString& lockPath, std::unique_ptr<HeldClaim>& held)
{
    const std::wstring name = objectName(lockPath).toStdWString();
    HANDLE handle = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!handle) return ::GetLastError() == ERROR_ACCESS_DENIED ? Claim::HeldByAnother : Claim::NotPossible;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        return Claim::HeldByAnother;
    }
    held = std::make_unique<HeldMutex>(handle);
    return Claim::Taken;
}

// NTFS and FAT compare names without case.
QString ClaimKey(const QString& canonicalPath) { return canonicalPath.toLower(); }

void StopListening() { delete answerer().data(); }

bool Listen(const QString& socketPath, std::function<void()> onCall)
{
    StopListening();
    QPointer<QLocalServer>& server = answerer();
    server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A pipe name: the socket file's name, without its folder.
    const QString name = QFileInfo(socketPath).fileName();
    if (!server->listen(name)) {
        delete server.data();
        return false;
    }
    QLocalServer* listening = server.data();
    QObject::connect(listening, &QLocalServer::newConnection, listening, [listening, onCall = std::move(onCall)] {
        while (QLocalSocket* caller = listening->nextPendingConnection()) {
            caller->disconnectFromServer();
            caller->deleteLater();
            onCall();
        }
    });
    return true;
}

bool Call(const QString& socketPath)
{
    // Windows lets only the foreground process hand the foreground on: the running copy may then
    // bring its window to the front.
    ::AllowSetForegroundWindow(ASFW_ANY);
    QLocalSocket socket;
    socket.connectToServer(QFileInfo(socketPath).fileName());
    if (!socket.waitForConnected(kCallTimeoutMs)) return false;
    // The running copy hangs up once it has taken the call.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kCallTimeoutMs);
    return true;
}

}  // namespace brevix::single_instance
