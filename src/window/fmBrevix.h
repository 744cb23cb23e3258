#pragma once
// The main window.
#include <QWidget>

namespace brevix {

class fmBrevix : public QWidget {
    Q_OBJECT
public:
    explicit fmBrevix(QWidget* parent = nullptr);
    ~fmBrevix() override;

    // Shows the window; the first show runs the load handler (Form_Load) before it returns.
    void Show();

    // The exit command (the click of cmdExit): asks, saves the bill grid's layout, ends the process.
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    bool loaded_ = false;
};

}  // namespace brevix
