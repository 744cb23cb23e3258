// A caption wider than its button is painted over two lines; text() keeps the caption whole.
#include "controls/wrappingButton.h"

#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

namespace brevix {
namespace {

// Rows of the button's picture that hold caption ink (pixels much darker than the face).
int InkRows(const QImage& picture, int fromRow, int toRow)
{
    int rows = 0;
    for (int y = fromRow; y < toRow; ++y) {
        for (int x = 8; x < picture.width() - 8; ++x) {
            if (qGray(picture.pixel(x, y)) < 96) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST(WrappingButton, LongCaptionBreaksOntoASecondLine)
{
    const QString caption = QStringLiteral("重設下一張帳單序號");
    WrappingButton button(caption);
    QFont font = button.font();
    font.setPointSize(12);
    button.setFont(font);

    button.resize(400, 48);
    EXPECT_FALSE(button.wraps());

    button.resize(100, 56);
    ASSERT_TRUE(button.wraps());
    EXPECT_EQ(button.text(), caption);
    const QImage picture = button.grab().toImage();
    // More rows hold ink than one line of the font is high: the caption stands on two lines.
    EXPECT_GT(InkRows(picture, 2, picture.height() - 2), button.fontMetrics().height() + 2);
}

}  // namespace
}  // namespace brevix
