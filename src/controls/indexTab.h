#pragma once
// The tab strip: pages behind tabs, one current. A tab made unavailable (setTabEnabled(i, false))
// is greyed and can't be brought to the front by a click, the keyboard or the mouse wheel; code
// can still make it current.
#include <QTabWidget>

namespace brevix {

class IndexTab : public QTabWidget {
    Q_OBJECT
public:
    explicit IndexTab(QWidget* parent = nullptr);

Q_SIGNALS:
    // Another tab came to the front; newTab is its index.
    void switched(int newTab);
};

}  // namespace brevix
