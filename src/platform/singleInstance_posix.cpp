// The single-instance claim on POSIX systems: flock's lock on the lock file, and a Unix-domain
// socket that only this user can reach for the calls of later starts.
#include "platform/singleInstanceSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace brevix::single_instance {
namespace {

// An open lock file with flock's exclusive lock on it. The kernel drops the lock when the last
// descriptor closes, so a copy that dies, however it dies, leaves nothing that blocks the next.
// The file itself stays: removing it would let a starting copy lock a file that is no longer the
// one the next copy opens.
class HeldLock final : public HeldClaim {
public:
    explicit HeldLock(int fd) : fd_(fd) {}
    ~HeldLock() override { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

Claim TakeFileLock(const QString& path, std::unique_ptr<HeldClaim>& held)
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

// A descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The address of the socket at path; false when the path does not fit into one.
bool SocketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A listening socket bound at path that only this user can reach. It is bound in a private folder
// of its own beside path (the permissions of a socket file are set after it exists, and until then
// nobody else can get in there), then moved onto path in one step, which also replaces a socket
// left there by a copy that died.
int ListenPrivately(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray hidden = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".brevix-XXXXXX")));
    // Where the socket cannot be reached under its name, it is not set up at all.
    sockaddr_un reachable;
    if (!SocketAddress(path, reachable) || !::mkdtemp(hidden.data())) return -1;
    const QByteArray bound = hidden + "/s";
    const QByteArray target = QFile::encodeName(path);
    sockaddr_un address;
    Descriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const bool ok = listening.get() >= 0 && SocketAddress(QFile::decodeName(bound), address)
                    && ::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                    && ::chmod(bound.constData(), S_IRWXU) == 0 && ::listen(listening.get(), 50) == 0
                    && ::rename(bound.constData(), target.constData()) == 0;
    ::unlink(bound.constData());
    ::rmdir(hidden.constData());
    return ok ? listening.release() : -1;
}

// The socket that answers later starts; owned by the application object, so it goes with it, and
// its socket file with it.
class Answerer : public QObject {
public:
    Answerer(int fd, QString path, std::function<void()> onCall)
        : QObject(QCoreApplication::instance()), listening_(fd), path_(std::move(path)), onCall_(std::move(onCall)),
          notifier_(fd, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &Answerer::takeCalls);
    }
    ~Answerer() override { QFile::remove(path_); }

private:
    void takeCalls()
    {
        for (;;) {
            const int caller = ::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (caller < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                // Out of descriptors, say: the copy stops answering rather than being woken for
                // the same call again and again.
                if (errno != EAGAIN && errno != EWOULDBLOCK) notifier_.setEnabled(false);
                return;
            }
            // Hanging up tells the caller its call was taken.
            ::close(caller);
            onCall_();
        }
    }

    Descriptor listening_;
    QString path_;
    std::function<void()> onCall_;
    QSocketNotifier notifier_;
};
QPointer<Answerer>& answerer()
{
    static QPointer<Answerer> server;
    return server;
}

}  // namespace

Claim TakeClaim(const QString& lockPath, std::unique_ptr<HeldClaim>& held) { return TakeFileLock(lockPath, held); }

QString ClaimKey(const QString& canonicalPath) { return canonicalPath; }

void StopListening() { delete answerer().data(); }

bool Listen(const QString& path, std::function<void()> onCall)
{
    StopListening();
    const int fd = ListenPrivately(path);
    if (fd < 0) return false;
    answerer() = new Answerer(fd, path, std::move(onCall));
    return true;
}

bool Call(const QString& path)
{
    sockaddr_un address;
    if (!SocketAddress(path, address)) return false;
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return false;
    // A running copy whose queue of calls is full makes the connection wait; not longer than this.
    const timeval limit{kCallTimeoutMs / 1000, (kCallTimeoutMs % 1000) * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int rc;
    do {
        rc = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return false;
    // The running copy hangs up once it has taken the call: the socket then reads its end.
    pollfd hangUp{socket.get(), POLLIN, 0};
    while (::poll(&hangUp, 1, kCallTimeoutMs) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace brevix::single_instance
