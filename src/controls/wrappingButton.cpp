#include "controls/wrappingButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace brevix {

namespace {

// Room the style keeps between the bevel and the caption, on each side.
int CaptionMargin(const QWidget& button)
{
    return button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
}

}  // namespace

WrappingButton::WrappingButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

bool WrappingButton::wraps() const
{
    const int room = width() - 2 * CaptionMargin(*this);
    return fontMetrics().horizontalAdvance(QPushButton::text().remove(QLatin1Char('&'))) > room;
}

void WrappingButton::paintEvent(QPaintEvent* event)
{
    if (!wraps()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);   // bevel and focus frame
    const int margin = CaptionMargin(*this);
    const QRect room = rect().adjusted(margin, 0, -margin, 0);
    // Chinese captions have no spaces: break anywhere, between any two characters.
    painter.drawItemText(room, Qt::AlignCenter | Qt::TextWrapAnywhere | Qt::TextShowMnemonic, option.palette,
                         isEnabled(), caption, QPalette::ButtonText);
}

}  // namespace brevix
