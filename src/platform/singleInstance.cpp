#include "platform/singleInstance.h"

#include "platform/names.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <map>
#include <memory>

namespace brevix {
namespace {

// Claims held by this process, by lock path; kept until the process ends.
std::map<QString, std::unique_ptr<QLockFile>>& heldLocks()
{
    static std::map<QString, std::unique_ptr<QLockFile>> locks;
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
    auto lock = std::make_unique<QLockFile>(path);
    // A lock is stale only when its owner is gone, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Anything but a live owner (an unwritable folder, say) does not keep the program from running.
        return lock->error() != QLockFile::LockFailedError;
    }
    locks.emplace(path, std::move(lock));
    return true;
}

void ReleaseSingleInstanceForTests() { heldLocks().clear(); }

}  // namespace brevix
