// The per-user settings store on Windows is the registry under HKEY_CURRENT_USER: a value another
// program of the workstation keeps there is read, and one saved here lands there.
#include "platform/userSettings.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace brevix {
namespace {

class RegistryStore : public ::testing::Test {
protected:
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, key(QString()).c_str()); }

    // The key of a section of the test's own application.
    std::wstring key(const QString& section) const
    {
        QString path = QStringLiteral("Software\\VB and VBA Program Settings\\") + app_;
        if (!section.isEmpty()) path += QLatin1Char('\\') + section;
        return path.toStdWString();
    }

    const QString app_ = QStringLiteral("BrevixTest%1").arg(QCoreApplication::applicationPid());
};

TEST_F(RegistryStore, ValuesOfOtherProgramsAreReadAndSavedOnesLandThere)
{
    // Another program's value, as it writes it: a string value of the section's key.
    const std::wstring portValue = L"COM3";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key(QStringLiteral("CD")).c_str(), L"CDport", REG_SZ,
                                portValue.c_str(), DWORD((portValue.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(GetSetting(app_, QStringLiteral("CD"), QStringLiteral("CDport")), QStringLiteral("COM3"));
    EXPECT_EQ(GetSetting(app_, QStringLiteral("CD"), QStringLiteral("CDtype"), QStringLiteral("none")),
              QStringLiteral("none"));

    SaveSetting(app_, QStringLiteral("SYS"), QStringLiteral("POSID"), QStringLiteral("收銀01"));
    wchar_t buffer[64] = {};
    DWORD size = sizeof buffer;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key(QStringLiteral("SYS")).c_str(), L"POSID", RRF_RT_REG_SZ, nullptr,
                             buffer, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(QString::fromWCharArray(buffer), QStringLiteral("收銀01"));
}

}  // namespace
}  // namespace brevix
