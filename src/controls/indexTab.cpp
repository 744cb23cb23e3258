/*
 * Re-emits QTabWidget's current-index changes as switched, but never for -1 (no tab left).
 */
#include "controls/indexTab.h"

namespace brevix {

IndexTab::IndexTab(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0) Q_EMIT switched(index);
    });
}

}  // namespace brevix
