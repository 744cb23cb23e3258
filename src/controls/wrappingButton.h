#pragma once
// A push button whose caption breaks onto further lines when one line is wider than the button,
// as a command button of the store's older screens does. text() stays the caption as given.
#include <QPushButton>

namespace brevix {

class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(const QString& caption, QWidget* parent = nullptr);

    // True when the caption does not fit on one line and is painted over several.
    bool wraps() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brevix
