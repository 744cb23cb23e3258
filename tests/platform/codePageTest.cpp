// The code page: which charset the locale names, conversion both ways, and cutting at a byte limit.
#include "platform/codePage.h"
#include "forcedCodePage.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

using test::ForcedCodePage;

TEST(CodePage, CharsetNamedByTheLocale)
{
    const struct {
        const char* locale;
        const char* charset;
    } cases[] = {
        {"", "UTF-8"},           {"C", "UTF-8"},
        {"POSIX", "UTF-8"},      {"C.UTF-8", "UTF-8"},
        {"en_US.utf8", "UTF-8"}, {"zh_TW.Big5", "Big5"},
        {"zh_TW.BIG5@euro", "BIG5"}, {"zh_TW", "Big5"},
        {"zh_TW.UTF-8", "UTF-8"}, {"de_DE", "UTF-8"},
        {"xx_YY.NO-SUCH-CHARSET", "UTF-8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageForLocale(QString::fromLatin1(c.locale)), QString::fromLatin1(c.charset)) << c.locale;
}

TEST(CodePage, ConvertsBothWays)
{
    ForcedCodePage big5("Big5");
    EXPECT_EQ(ToCodePage(QStringLiteral("記錄時間 a")), QByteArray("\xb0\x4f\xbf\xfd\xae\xc9\xb6\xa1 a"));
    EXPECT_EQ(FromCodePage("\xb0\x4f\xbf\xfd\xae\xc9\xb6\xa1 a"), QStringLiteral("記錄時間 a"));
    // A character Big5 lacks becomes "?".
    EXPECT_EQ(ToCodePage(QStringLiteral("a😀b")), QByteArray("a?b"));
}

TEST(CodePage, CutNeverSplitsACharacter)
{
    const QString han = QString(63, QChar(0x4E2D));   // 中, two bytes in Big5, three in UTF-8
    {
        ForcedCodePage big5("Big5");
        EXPECT_EQ(CutToCodePageBytes(QLatin1Char('a') + han + QLatin1Char('z'), 127), QLatin1Char('a') + han);
        // The 64th double-byte character would straddle the limit: it is left out whole.
        EXPECT_EQ(CutToCodePageBytes(QStringLiteral("ab") + han, 127), QStringLiteral("ab") + han.left(62));
        EXPECT_EQ(CutToCodePageBytes(QStringLiteral("abc"), 0), QString());
    }
    {
        ForcedCodePage utf8("UTF-8");
        EXPECT_EQ(CutToCodePageBytes(han, 127), han.left(42));
        EXPECT_EQ(CutToCodePageBytes(QStringLiteral("a😀"), 4), QStringLiteral("a"));
        EXPECT_EQ(CutToCodePageBytes(QStringLiteral("a😀"), 5), QStringLiteral("a😀"));
    }
}

}  // namespace
}  // namespace brevix
