#pragma once
// The virtual display as a user meets it: windows found by name, the pointer moved and clicked,
// keys pressed and text typed, all through xdotool (real input events of the X server), and
// pictures of windows through ImageMagick's import. Every wait polls with a generous limit.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <ostream>

// Texts in the messages of failed checks.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace brevix::test::e2e {

// The name of the program's message and input boxes: the program's title.
inline const QString kBoxTitle = QStringLiteral("^Mendora$");

// How long a wait polls before it gives up: long enough for a loaded machine, never a measure.
inline constexpr int kWaitMs = 30000;

// What a program run to its end without a display printed and returned (exitCode -1 when it did
// not end normally).
struct Outcome {
    int exitCode = -1;
    QString out, err;
};
// Runs program with arguments to its end with no display at all (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM in its environment).
Outcome RunWithoutDisplay(const QString& program, const QStringList& arguments);

// Polls condition until it holds or timeoutMs passed; true when it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs);

class Desktop {
public:
    explicit Desktop(QString display) : display_(std::move(display)) {}

    QString display() const { return display_; }
    bool toolsPresent(QString* missing) const;

    // Visible windows of process pid (of any process for 0) whose name matches the regular expression.
    QStringList windows(qint64 pid, const QString& nameRegex) const;
    // Waits for one such window; empty when none came.
    QString waitForWindow(qint64 pid, const QString& nameRegex, int timeoutMs = kWaitMs) const;
    bool waitForNoWindow(qint64 pid, const QString& nameRegex, int timeoutMs = kWaitMs) const;
    // Place and size of a window on the screen (without a window manager the frame is the window).
    QRect geometry(const QString& window) const;
    QSize screenSize() const;

    // The top-level windows of the screen, the topmost first (xwininfo), as xdotool names them.
    QStringList stackingOrder() const;
    // True when window lies above other in the stacking order.
    bool above(const QString& window, const QString& other) const;

    // The window that has the keyboard; empty when none has it.
    QString focusedWindow() const;
    // Gives window the keyboard, as a window manager does when a window is clicked, and waits
    // until it has it. Without a window manager nothing else does so reliably: keys sent while
    // the focus is elsewhere go astray.
    bool focus(const QString& window) const;

    void click(const QPoint& at) const;
    void doubleClick(const QPoint& at) const;
    void movePointer(const QPoint& at) const;
    // Key names as xdotool knows them ("Return", "ctrl+Home", "alt+z").
    void keys(const QStringList& names) const;
    void type(const QString& text) const;

    // A picture of the window as the screen shows it.
    QImage grab(const QString& window) const;
    // A picture once two grabs in a row agree (the window has finished painting).
    QImage grabSettled(const QString& window) const;

private:
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;
    QString xdotool(const QStringList& arguments, int* exitCode = nullptr) const;

    QString display_;
};

// Answers a modal box of process pid (the message and input boxes carry the program's title):
// waits for it, puts the pointer inside it so that it has the keyboard, types text when given
// and presses key, then waits until it is gone. False when no box came or it stayed.
bool answerBox(const Desktop& desktop, qint64 pid, const QString& key, const QString& text = QString());

// Centre of the pixels of exactly this colour in image; nothing when there are none.
std::optional<QPoint> centreOfColour(const QImage& image, QRgb colour);

}  // namespace brevix::test::e2e
