#include "platform/singleInstance.h"

#include "platform/names.h"
#include "platform/singleInstanceSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>
#include <utility>

namespace brevix {
namespace {

using single_instance::Claim;
using single_instance::HeldClaim;

// Claims held by this process, by lock path; kept until the process ends.
std::map<QString, std::unique_ptr<HeldClaim>>& heldClaims()
{
    static std::map<QString, std::unique_ptr<HeldClaim>> claims;
    return claims;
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
    key = single_instance::ClaimKey(key);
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
    auto& claims = heldClaims();
    if (claims.count(path)) return true;
    std::unique_ptr<HeldClaim> held;
    switch (single_instance::TakeClaim(path, held)) {
    case Claim::Taken: claims.emplace(path, std::move(held)); return true;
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
    return single_instance::Listen(SingleInstanceSocketPath(programPath), std::move(onCall));
}

bool CallRunningInstance(const QString& programPath)
{
    return single_instance::Call(SingleInstanceSocketPath(programPath));
}

void ReleaseSingleInstanceForTests()
{
    single_instance::StopListening();
    heldClaims().clear();
}

}  // namespace brevix
