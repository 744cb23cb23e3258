#pragma once
// What the single-instance claim needs of the system, one file per system behind it
// (singleInstance_posix.cpp, singleInstance_windows.cpp); singleInstance.cpp names the lock and
// the socket and keeps the claims.
#include <QString>
#include <functional>
#include <memory>

namespace brevix::single_instance {

enum class Claim { Taken, HeldByAnother, NotPossible };

// A claim this process holds; giving it up ends the claim.
class HeldClaim {
public:
    virtual ~HeldClaim() = default;
};

// Takes the claim named by lockPath.
Claim TakeClaim(const QString& lockPath, std::unique_ptr<HeldClaim>& held);

// The program path as the key of its claim: the same file gives the same key.
QString ClaimKey(const QString& canonicalPath);

// Listens at socketPath; each call runs onCall in the event loop. Replaces an earlier listener.
bool Listen(const QString& socketPath, std::function<void()> onCall);
// Calls the copy listening at socketPath; true when it took the call.
bool Call(const QString& socketPath);
// Stops the listener, if any.
void StopListening();

// How long a later start waits for the running copy to take its call: the running copy accepts it
// from its event loop, which a long list load may keep busy for a while.
inline constexpr int kCallTimeoutMs = 5000;

}  // namespace brevix::single_instance
