#pragma once
// The month calendar through which the user picks a business day. One window serves every use: it
// is loaded on its first use and hidden between uses, so it keeps the month it showed last; only
// its close box unloads it.
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QString>
#include <QVariant>

class QPushButton;

namespace brevix {

class FlexGrid;

// A picture that acts as a button: clicked is raised when the left button is released over it.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);
Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

class frmFgDate : public QDialog {
    Q_OBJECT
public:
    // Creates and loads the window: today's month is drawn with today highlighted.
    explicit frmFgDate(QWidget* parent = nullptr);
    ~frmFgDate() override;

    // The window every caller shares, loaded on its first use (with owner as its parent, so it
    // stays out of the task bar and in front of that window). A window whose owner was destroyed
    // is replaced by a new one.
    static frmFgDate& Instance(QWidget* owner = nullptr);

    // Shows the calendar modally. pvDate, when given (a date value or a text), selects the month
    // and day on show; a value that does not read as a date gives today. Without pvDate the
    // calendar keeps the month it showed last. True when the user picked a day: DATEPICKED then
    // holds it.
    bool PickDate(const QVariant& pvDate = QVariant());
    // The day picked by the last successful PickDate.
    QDate DATEPICKED;

    // Draws the month that contains date, with that day highlighted.
    void DoCalendar(const QDate& date);

    // Event handlers (also driven directly by tests).
    void fgCal_Click();
    void imgPrev_Click();
    void imgNext_Click();
    void cmdExit_Click();

    // The window's tag text: empty while nothing is picked, the picked date's text after a click
    // on a day.
    QString Tag() const { return tag_; }
    // The date that the caption of lblDate stands for: the reference date of the month on show,
    // or the picked day. The month buttons page from it.
    QDate ReferenceDate() const { return referenceDate_; }
    // False after the close box unloaded the window, until its next use loads it again.
    bool IsLoaded() const { return loaded_; }

    // ---- controls (also the widgets' object names) -------------------------------------------
    PictureButton* imgPrev = nullptr;
    QLabel* Label1 = nullptr;
    PictureButton* imgNext = nullptr;
    QLabel* lblDate = nullptr;
    QPushButton* cmdExit = nullptr;
    FlexGrid* fgCal = nullptr;

public Q_SLOTS:
    // Esc: presses the leave button.
    void reject() override;

protected:
    // The close box unloads the window.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void pageMonths(int months);
    void setDateCaption(const QString& caption, const QDate& date);

    QString tag_;
    QDate referenceDate_;
    bool loaded_ = false;
};

}  // namespace brevix
