// The single-instance claim on POSIX systems: flock's lock, given up however the process ends,
// and the Unix-domain socket of the calls.
#include "platform/singleInstance.h"
#include "singleInstanceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brevix {
namespace {

using test::SingleInstance;

// True when another open of the lock file could take the lock now, as another process would.
bool freeForAnother(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);   // drops the lock again
    return taken;
}

TEST_F(SingleInstance, RefusedWhileAnotherProcessHoldsItAndFreeWhenThatProcessIsKilled)
{
    const QString other = folder_.file(QStringLiteral("other/brevix"));
    const QString path = SingleInstanceLockPath(program_);
    ASSERT_NE(path, SingleInstanceLockPath(other));
    EXPECT_TRUE(path.startsWith(runtime_.path() + QLatin1Char('/')));

    // A running copy: a child process that holds the lock until it is killed. It uses system calls
    // only (this process may have threads), and reports through the pipe once it holds the lock.
    const QByteArray lockFile = QFile::encodeName(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');

    EXPECT_FALSE(ClaimSingleInstance(program_));
    EXPECT_TRUE(ClaimSingleInstance(other));   // another program file is another program

    // The copy crashes: the system drops its lock, and the file it leaves behind does not block.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(ClaimSingleInstance(program_));
    EXPECT_TRUE(ClaimSingleInstance(program_));   // this process holds it already

    // Now this process holds it: another is refused, until this process gives it up.
    EXPECT_FALSE(freeForAnother(path));
    ReleaseSingleInstanceForTests();
    EXPECT_TRUE(freeForAnother(path));
}

TEST_F(SingleInstance, LeftoverLockFilesDoNotBlock)
{
    // What a copy that died leaves behind, with whatever it held in it.
    const QString path = SingleInstanceLockPath(program_);
    const QByteArray leftovers[] = {QByteArray(), QByteArray("4242\nbrevix\n") + QSysInfo::machineHostName().toUtf8() + '\n'};
    for (const QByteArray& content : leftovers) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_TRUE(ClaimSingleInstance(program_)) << content.constData();
        EXPECT_FALSE(freeForAnother(path));
        ReleaseSingleInstanceForTests();
    }
}

TEST_F(SingleInstance, ACommandTheProgramStartsDoesNotInheritTheLock)
{
    ASSERT_TRUE(ClaimSingleInstance(program_));
    QProcess command;
    command.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(command.waitForStarted());
    // The program ends while its command runs on: the next copy may start.
    ReleaseSingleInstanceForTests();
    EXPECT_TRUE(freeForAnother(SingleInstanceLockPath(program_)));
    command.kill();
    command.waitForFinished();
}

// The socket a copy that died left behind does not keep the next copy from answering; the new
// one is for this user alone, and nothing of setting it up is left beside it.
TEST_F(SingleInstance, AStaleSocketIsReplacedByOneOnlyThisUserCanReach)
{
    const QString path = SingleInstanceSocketPath(program_);
    {
        // A bound socket whose process is gone: the file stays, nobody listens on it.
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(CallRunningInstance(program_)) << "nobody listens on what is left";

    ASSERT_TRUE(ClaimSingleInstance(program_));
    int calls = 0;
    ASSERT_TRUE(AnswerLaterStarts([&] { ++calls; }, program_));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << info.st_mode;
    EXPECT_EQ(info.st_uid, ::geteuid());
    const QStringList beside = QDir(runtime_.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(beside.join(QLatin1Char(' ')).toStdString(),
              (QFileInfo(SingleInstanceLockPath(program_)).fileName() + QLatin1Char(' ') + QFileInfo(path).fileName()).toStdString());

    std::atomic<int> answered{-1};
    std::thread caller([&] { answered = CallRunningInstance(program_) ? 1 : 0; });
    const QDeadlineTimer limit(30000);   // a generous limit for a loaded machine, never a measure
    while (!(calls == 1 && answered >= 0) && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    caller.join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answered, 1);

    // The copy that stops answering takes its socket with it.
    ReleaseSingleInstanceForTests();
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace brevix
