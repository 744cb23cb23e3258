// The code page on POSIX systems: the one the locale variables name, in their order.
#include "platform/codePage.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

TEST(CodePage, LocaleVariablesInTheirOrder)
{
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG")};
    qunsetenv("LC_ALL");
    qputenv("LC_CTYPE", "zh_TW.Big5");
    qputenv("LANG", "C.UTF-8");
    EXPECT_EQ(CodePageName(), QStringLiteral("Big5"));
    EXPECT_EQ(ToCodePage(QStringLiteral("中")), QByteArray("\xa4\xa4"));
    qputenv("LC_ALL", "C");
    EXPECT_EQ(CodePageName(), QStringLiteral("UTF-8"));
    qunsetenv("LC_CTYPE");
    qunsetenv("LC_ALL");
    qunsetenv("LANG");
    EXPECT_EQ(CodePageName(), QStringLiteral("UTF-8"));
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (int i = 0; i < 3; ++i)
        if (!saved[i].isEmpty()) qputenv(names[i], saved[i]);
}

}  // namespace
}  // namespace brevix
