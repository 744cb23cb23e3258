#pragma once
// What the status line needs of a message panel: its caption, its fill gauge and an immediate
// repaint. The panel widget (controls/elasticPanel.h) implements it; code without widgets talks
// to the panel through this.
#include <QString>

namespace brevix {

struct StatusPanel {
    virtual ~StatusPanel() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual QString caption() const = 0;
    // 0 (no fill) to 100 (the whole panel filled).
    virtual void setFloodPercent(int percent) = 0;
    virtual int floodPercent() const = 0;
    // Repaints the panel now, without handling any pending user input.
    virtual void repaintNow() = 0;
};

}  // namespace brevix
