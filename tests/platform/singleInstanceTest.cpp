// One copy at a time: the claim is keyed by the executable's path and refused while held.
#include "platform/names.h"
#include "platform/singleInstance.h"
#include "support/programFolder.h"

#include <QLockFile>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace brevix {
namespace {

TEST(SingleInstance, RefusedWhileAnotherHoldsTheClaim)
{
    test::TempProgramFolder folder;
    const QString program = folder.file(QStringLiteral("brevix"));
    const QString other = folder.file(QStringLiteral("other/brevix"));
    ASSERT_NE(SingleInstanceLockPath(program), SingleInstanceLockPath(other));

    QLockFile running(SingleInstanceLockPath(program));
    ASSERT_TRUE(running.tryLock(0));
    EXPECT_FALSE(ClaimSingleInstance(program));
    EXPECT_TRUE(ClaimSingleInstance(other));   // another program file is another program

    running.unlock();
    EXPECT_TRUE(ClaimSingleInstance(program));
    // Now this process holds it: another holder is refused.
    QLockFile second(SingleInstanceLockPath(program));
    second.setStaleLockTime(0);
    EXPECT_FALSE(second.tryLock(0));
    ReleaseSingleInstanceForTests();
    EXPECT_TRUE(second.tryLock(0));
}

TEST(Names, AccountAndHostNames)
{
    EXPECT_FALSE(GetLogonUserName().isEmpty());
    EXPECT_EQ(GetWorkstationName(), QSysInfo::machineHostName());
    SetLogonUserNameForTests(QStringLiteral("cashier"));
    SetWorkstationNameForTests(QStringLiteral("POS01"));
    EXPECT_EQ(GetLogonUserName(), QStringLiteral("cashier"));
    EXPECT_EQ(GetWorkstationName(), QStringLiteral("POS01"));
    ClearNamesForTests();
    EXPECT_NE(GetLogonUserName(), QStringLiteral("cashier"));
}

}  // namespace
}  // namespace brevix
