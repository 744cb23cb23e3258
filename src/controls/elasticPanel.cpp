/*
 * A sunken framed panel that fills a share of its width from the left, draws a caption over the
 * fill, and emits clicked for a left click. Each setter stores its value and calls update(), so
 * several changes lead to one later paint; repaintNow paints at once. Painting fills first, then
 * draws the caption twice, each time clipped to one part of the panel, so the letters change
 * colour exactly at the fill's edge.
 */
#include "controls/elasticPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace brevix {

ElasticPanel::ElasticPanel(QWidget* parent) : QFrame(parent), floodColor_(0, 120, 215)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void ElasticPanel::setCaption(const QString& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

void ElasticPanel::setFloodPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == floodPercent_) return;
    floodPercent_ = percent;
    update();
}

void ElasticPanel::repaintNow()
{
    repaint();
}

void ElasticPanel::setFloodColor(const QColor& color)
{
    floodColor_ = color;
    update();
}

void ElasticPanel::setCaptionAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void ElasticPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);  // the bevel
    QPainter painter(this);
    const QRect inside = contentsRect();
    const QRect textRect = inside.adjusted(4, 0, -4, 0);
    // Integer arithmetic rounds down: 37 percent of a 200-pixel inside is 74 pixels.
    const int filled = inside.width() * floodPercent_ / 100;
    const QRect flood(inside.left(), inside.top(), filled, inside.height());
    if (filled > 0) painter.fillRect(flood, floodColor_);
    if (caption_.isEmpty()) return;

    // The caption in the text colour over the bare part, in a contrasting colour over the fill.
    const QColor overFlood = floodColor_.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    painter.save();
    // Clipped to the part right of the fill; the second drawing covers the fill itself.
    painter.setClipRect(inside.adjusted(filled, 0, 0, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRect, static_cast<int>(alignment_), caption_);
    painter.restore();
    if (filled > 0) {
        painter.setClipRect(flood);
        painter.setPen(overFlood);
        painter.drawText(textRect, static_cast<int>(alignment_), caption_);
    }
}

void ElasticPanel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void ElasticPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press as well as a left release inside the panel; pressed_ is cleared
    // either way.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QFrame::mouseReleaseEvent(event);
    if (click) Q_EMIT clicked();
}

}  // namespace brevix
