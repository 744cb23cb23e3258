// The single-instance claim on Windows: a named mutex of the session, named as the lock file, so
// that a copy of the program holding it (here: the same kernel object opened as another process
// would) refuses the start, and its end frees it; nothing on disk takes part.
#include "platform/singleInstance.h"
#include "singleInstanceFixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace brevix {
namespace {

using test::SingleInstance;

// The kernel object a running copy of the program at programPath holds.
std::wstring objectName(const QString& programPath)
{
    return (QStringLiteral("Local\\") + QFileInfo(SingleInstanceLockPath(programPath)).fileName()).toStdWString();
}

TEST_F(SingleInstance, ANamedMutexOfTheSessionIsTheClaim)
{
    const QString other = folder_.file(QStringLiteral("other/brevix"));
    // A running copy: the mutex held by a handle of its own.
    HANDLE running = ::CreateMutexW(nullptr, FALSE, objectName(program_).c_str());
    ASSERT_NE(running, nullptr);
    ASSERT_NE(::GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ClaimSingleInstance(program_));
    EXPECT_TRUE(ClaimSingleInstance(other));   // another program file is another program

    // The running copy ends: its handle goes, and with it the claim.
    ::CloseHandle(running);
    EXPECT_TRUE(ClaimSingleInstance(program_));
    EXPECT_TRUE(ClaimSingleInstance(program_));   // this process holds it already

    // Now this process holds it: the kernel object exists until it gives it up.
    HANDLE probe = ::OpenMutexW(SYNCHRONIZE, FALSE, objectName(program_).c_str());
    EXPECT_NE(probe, nullptr);
    if (probe) ::CloseHandle(probe);
    ReleaseSingleInstanceForTests();
    probe = ::OpenMutexW(SYNCHRONIZE, FALSE, objectName(program_).c_str());
    EXPECT_EQ(probe, nullptr) << "the claim outlived its release";
    if (probe) ::CloseHandle(probe);
}

}  // namespace
}  // namespace brevix
