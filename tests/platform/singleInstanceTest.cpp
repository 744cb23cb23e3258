// One copy at a time: the claim is keyed by the executable's path, refused while another process
// holds it, and free again the moment that process ends, however it ends. What only holds on one
// system is in singleInstanceTest_posix.cpp and singleInstanceTest_windows.cpp.
#include "platform/names.h"
#include "platform/singleInstance.h"
#include "singleInstanceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace brevix {
namespace {

using test::SingleInstance;

TEST_F(SingleInstance, ALockThatCannotBeTakenDoesNotKeepTheProgramFromRunning)
{
    // A folder where the lock file would be: nothing can be opened there.
    ASSERT_TRUE(QDir().mkpath(SingleInstanceLockPath(program_)));
    EXPECT_TRUE(ClaimSingleInstance(program_));
}

TEST(Names, AccountAndHostNames)
{
    EXPECT_FALSE(GetLogonUserName().isEmpty());
    // Windows gives the computer's NetBIOS name: the host name in capitals, at most 15 letters.
    EXPECT_FALSE(GetWorkstationName().isEmpty());
    EXPECT_TRUE(QSysInfo::machineHostName().startsWith(GetWorkstationName(), Qt::CaseInsensitive))
        << GetWorkstationName().toStdString();
    SetLogonUserNameForTests(QStringLiteral("cashier"));
    SetWorkstationNameForTests(QStringLiteral("POS01"));
    EXPECT_EQ(GetLogonUserName(), QStringLiteral("cashier"));
    EXPECT_EQ(GetWorkstationName(), QStringLiteral("POS01"));
    ClearNamesForTests();
    EXPECT_NE(GetLogonUserName(), QStringLiteral("cashier"));
}

// A later start calls the copy that holds the claim, which runs its handler (the window comes to
// the front) from its event loop; with nobody answering the call simply fails.
TEST_F(SingleInstance, ALaterStartCallsTheRunningCopy)
{
    EXPECT_FALSE(CallRunningInstance(program_)) << "nobody answers yet";
    ASSERT_TRUE(ClaimSingleInstance(program_));
    int calls = 0;
    ASSERT_TRUE(AnswerLaterStarts([&] { ++calls; }, program_));
    EXPECT_TRUE(SingleInstanceSocketPath(program_).startsWith(runtime_.path() + QLatin1Char('/')));

    // The later start is another process in life; here a thread, as this one runs the event loop.
    for (int expected = 1; expected <= 2; ++expected) {
        std::atomic<int> answered{-1};
        std::thread caller([&] { answered = CallRunningInstance(program_) ? 1 : 0; });
        // A generous limit for a loaded machine, never a measure.
        const QDeadlineTimer limit(30000);
        while (!(calls == expected && answered >= 0) && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const bool called = calls == expected;
        caller.join();
        EXPECT_TRUE(called) << "call " << expected;
        EXPECT_EQ(answered, 1);
    }
    EXPECT_EQ(calls, 2);

    // Another program's copy is not called.
    EXPECT_FALSE(CallRunningInstance(folder_.file(QStringLiteral("other/brevix"))));
    ReleaseSingleInstanceForTests();
    EXPECT_FALSE(CallRunningInstance(program_)) << "the copy stopped answering";
}

}  // namespace
}  // namespace brevix
