// The code page on Windows: the system's ANSI code page (950, Big5, in the test's Taiwanese
// set-up), and code pages by name converted by the system without ICU.
#include "forcedCodePage.h"
#include "platform/codePage.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace brevix {
namespace {

using test::ForcedCodePage;

TEST(CodePage, TheSystemsAnsiCodePage)
{
    ASSERT_EQ(::GetACP(), 950u) << "the tests run as a Taiwanese workstation (Wine's zh-TW locale)";
    EXPECT_EQ(CodePageName(), QStringLiteral("System"));
    EXPECT_EQ(ToCodePage(QStringLiteral("記錄時間 a")), QByteArray("\xb0\x4f\xbf\xfd\xae\xc9\xb6\xa1 a"));
    EXPECT_EQ(FromCodePage("\xb0\x4f\xbf\xfd\xae\xc9\xb6\xa1 a"), QStringLiteral("記錄時間 a"));
    EXPECT_EQ(CutToCodePageBytes(QStringLiteral("中中中"), 5), QStringLiteral("中中"));
}

TEST(CodePage, CodePagesByNameWithoutIcu)
{
    const QByteArray big5("\xa4\xa4\xa4\xe5");   // 中文
    for (const char* name : {"Big5", "big5", "CP950", "windows-950"}) {
        ForcedCodePage forced(name);
        EXPECT_EQ(ToCodePage(QStringLiteral("中文")), big5) << name;
        EXPECT_EQ(FromCodePage(big5), QStringLiteral("中文")) << name;
    }
    ForcedCodePage gbk("GBK");
    EXPECT_EQ(ToCodePage(QStringLiteral("中文")), QByteArray("\xd6\xd0\xce\xc4"));
    ForcedCodePage latin("windows-1252");
    EXPECT_EQ(ToCodePage(QStringLiteral("caf\u00e9 中")), QByteArray("caf\xe9 ?"));
    // A name no code page has is read as UTF-8, as on other systems.
    ForcedCodePage unknown("no-such-charset");
    EXPECT_EQ(ToCodePage(QStringLiteral("中")), QByteArray("\xe4\xb8\xad"));
    EXPECT_EQ(CodePageForLocale(QStringLiteral("zh_TW.no-such-charset")), QStringLiteral("UTF-8"));
    EXPECT_EQ(CodePageForLocale(QStringLiteral("zh_TW.Big5")), QStringLiteral("Big5"));
}

}  // namespace
}  // namespace brevix
