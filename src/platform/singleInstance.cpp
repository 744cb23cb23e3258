#include "platform/singleInstance.h"

#include "platform/names.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <map>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#endif

namespace brevix {
namespace {

enum class Claim { Taken, HeldByAnother, NotPossible };

#ifdef Q_OS_UNIX
// An open lock file with flock's exclusive lock on it. The kernel drops the lock when the last
// descriptor closes, so a copy that dies, however it dies, leaves nothing that blocks the next.
// The file itself stays: removing it would let a starting copy lock a file that is no longer the
// one the next copy opens.
class HeldLock {
public:
    explicit HeldLock(int fd) : fd_(fd) {}
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

Claim TakeLock(const QString& path, std::unique_ptr<HeldLock>& held)
{
    // Close-on-exec: a command the program starts must not keep the lock after the program ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return Claim::NotPossible;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Claim::HeldByAnother : Claim::NotPossible;
    }
    held = std::make_unique<HeldLock>(fd);
    return Claim::Taken;
}
#else
// Elsewhere Qt's lock file, which tells a live owner from a dead one by its process id.
using HeldLock = QLockFile;

Claim TakeLock(const QString& path, std::unique_ptr<HeldLock>& held)
{
    auto lock = std::make_unique<QLockFile>(path);
    // A lock is stale only when its owner is gone, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError ? Claim::HeldByAnother : Claim::NotPossible;
    held = std::move(lock);
    return Claim::Taken;
}
#endif

// Claims held by this process, by lock path; kept until the process ends.
std::map<QString, std::unique_ptr<HeldLock>>& heldLocks()
{
    static std::map<QString, std::unique_ptr<HeldLock>> locks;
    return locks;
}

QString lockFolder()
{
    // The per-user runtime folder where there is one; the temporary folder otherwise (the user's
    // name is part of the lock's name, so users do not shut each other out there).
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
    return QDir::tempPath();
}

// How long a later start waits for the running copy to take its call: the running copy accepts it
// from its event loop, which a long list load may keep busy for a while.
constexpr int kCallTimeoutMs = 5000;

// The server that answers later starts; owned by the application object, so it goes with it.
QPointer<QLocalServer>& answeringServer()
{
    static QPointer<QLocalServer> server;
    return server;
}

}  // namespace

QString SingleInstanceLockPath(const QString& programPath)
{
    QFileInfo info(programPath);
    QString key = info.canonicalFilePath();
    if (key.isEmpty()) key = info.absoluteFilePath();
#ifdef Q_OS_WIN
    key = key.toLower();
#endif
    const QByteArray hash = QCryptographicHash::hash((GetLogonUserName() + QLatin1Char('\n') + key).toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(16);
    return QDir(lockFolder()).filePath(info.completeBaseName() + QLatin1Char('-') + QString::fromLatin1(hash)
                                       + QStringLiteral(".lock"));
}

bool ClaimSingleInstance(const QString& programPath)
{
    const QString path = SingleInstanceLockPath(programPath);
    auto& locks = heldLocks();
    if (locks.count(path)) return true;
    std::unique_ptr<HeldLock> held;
    switch (TakeLock(path, held)) {
    case Claim::Taken: locks.emplace(path, std::move(held)); return true;
    case Claim::HeldByAnother: return false;
    // Anything but a live owner (an unwritable folder, say) does not keep the program from running.
    case Claim::NotPossible: return true;
    }
    return true;
}

QString SingleInstanceSocketPath(const QString& programPath)
{
    QString path = SingleInstanceLockPath(programPath);
    path.chop(int(QStringLiteral(".lock").size()));
    return path + QStringLiteral(".socket");
}

bool AnswerLaterStarts(std::function<void()> onCall, const QString& programPath)
{
    QPointer<QLocalServer>& server = answeringServer();
    delete server.data();
    server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = SingleInstanceSocketPath(programPath);
    // A socket left by a copy that died: this copy holds the claim, so nobody else answers there.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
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

bool CallRunningInstance(const QString& programPath)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstanceSocketPath(programPath));
    if (!socket.waitForConnected(kCallTimeoutMs)) return false;
    // The running copy hangs up once it has taken the call.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kCallTimeoutMs);
    return true;
}

void ReleaseSingleInstanceForTests()
{
    delete answeringServer().data();
    heldLocks().clear();
}

}  // namespace brevix
