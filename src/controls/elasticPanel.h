#pragma once
// A panel: a caption over a fill gauge, and a click. The head band, the status band and the
// status message panel are panels; other controls may lie on one.
#include "platform/statusPanel.h"

#include <QColor>
#include <QFrame>
#include <QString>

namespace brevix {

class ElasticPanel : public QFrame, public StatusPanel {
    Q_OBJECT
public:
    explicit ElasticPanel(QWidget* parent = nullptr);

    QString caption() const override { return caption_; }
    void setCaption(const QString& caption) override;
    // The share of the panel, from the left, filled with the fill colour: 0 to 100 (values
    // outside are clamped). The caption stays readable over the fill.
    int floodPercent() const override { return floodPercent_; }
    void setFloodPercent(int percent) override;
    // Paints this panel at once (QWidget::repaint): no other widget and no user input is handled.
    void repaintNow() override;

    QColor floodColor() const { return floodColor_; }
    void setFloodColor(const QColor& color);
    Qt::Alignment captionAlignment() const { return alignment_; }
    void setCaptionAlignment(Qt::Alignment alignment);

Q_SIGNALS:
    // The left button was pressed and released over the panel.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    int floodPercent_ = 0;
    QColor floodColor_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool pressed_ = false;
};

}  // namespace brevix
