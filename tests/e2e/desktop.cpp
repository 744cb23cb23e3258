/*
 * Runs programs for the end-to-end tests and drives an X display from outside by shelling out to
 * the tools xdotool, xwininfo and import, each run with DISPLAY set to the Desktop's display_.
 * RunWithoutDisplay instead strips every display variable from the child's environment. Every wait
 * goes through waitUntil, which polls a condition. answerBox chains the Desktop calls in a fixed
 * order: find the box, put the pointer in it, focus it, type, press a key, then wait for it to
 * close. centreOfColour locates a control on a grabbed picture by its colour.
 */
#include "e2e/desktop.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace brevix::test::e2e {

namespace {

// Pause between polls: with kWaitMs at 30000, a wait checks its condition at most about 300 times.
constexpr int kPollMs = 100;
// Each tool gets this long to start and again this long to finish, so a hung tool costs at most
// about 40 s.
constexpr int kToolTimeoutMs = 20000;

}  // namespace

Outcome RunWithoutDisplay(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three go, so the child inherits no way to reach a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Outcome outcome;
    // A timeout and a crash are handled alike: the child is killed, its output is dropped, and the
    // caller gets exitCode -1 with empty texts.
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(kWaitMs);
        return outcome;
    }
    // The output is read only after the child has ended.
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

// The condition is tested before any sleep, so one that already holds returns at once. The limit
// is checked only after a failed test, so a wait can overrun timeoutMs by one poll plus the
// condition's own time.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition()) return true;
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(kPollMs);
    }
}

bool Desktop::toolsPresent(QString* missing) const
{
    // Stops at the first tool not on PATH, in this order; only that one is reported.
    for (const char* tool : {"xdotool", "import", "xwininfo", "xmessage"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (missing) *missing = QString::fromLatin1(tool);
            return false;
        }
    }
    return true;
}

QString Desktop::run(const QString& program, const QStringList& arguments, int* exitCode) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // A non-fatal test failure is recorded, and the caller gets an empty text with exitCode -1.
    if (!process.waitForStarted(kToolTimeoutMs) || !process.waitForFinished(kToolTimeoutMs)) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                      << ": did not run to its end";
        process.kill();
        process.waitForFinished();
        if (exitCode) *exitCode = -1;
        return {};
    }
    // A crash maps to -1, so it cannot be mistaken for a real exit status.
    if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString Desktop::xdotool(const QStringList& arguments, int* exitCode) const
{
    return run(QStringLiteral("xdotool"), arguments, exitCode);
}

QStringList Desktop::windows(qint64 pid, const QString& nameRegex) const
{
    int code = 0;
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible")};
    // A pid of 0 or below leaves out --pid, so windows of every process match.
    if (pid > 0) arguments << QStringLiteral("--pid") << QString::number(pid);
    arguments << QStringLiteral("--name") << nameRegex;
    const QString out = xdotool(arguments, &code);
    // xdotool ends with 1 when nothing matched.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Desktop::waitForWindow(qint64 pid, const QString& nameRegex, int timeoutMs) const
{
    QString found;
    waitUntil(
        [&] {
            const QStringList all = windows(pid, nameRegex);
            if (all.isEmpty()) return false;
            // When several windows match, the last id in xdotool's output is taken.
            found = all.last();
            return true;
        },
        timeoutMs);
    // Stays empty when the wait ran out.
    return found;
}

bool Desktop::waitForNoWindow(qint64 pid, const QString& nameRegex, int timeoutMs) const
{
    return waitUntil([&] { return windows(pid, nameRegex).isEmpty(); }, timeoutMs);
}

QRect Desktop::geometry(const QString& window) const
{
    // The output is lines of KEY=VALUE such as "X=567"; unknown keys are skipped, and missing ones
    // stay 0, so a failed call gives QRect(0,0,0,0).
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X")) x = value;
        else if (key == QLatin1String("Y")) y = value;
        else if (key == QLatin1String("WIDTH")) width = value;
        else if (key == QLatin1String("HEIGHT")) height = value;
    }
    return QRect(x, y, width, height);
}

QSize Desktop::screenSize() const
{
    // Expects "width height", for example "1920 1080" → QSize(1920, 1080); any other shape gives
    // an invalid QSize.
    const QStringList parts = xdotool({QStringLiteral("getdisplaygeometry")}).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2) return {};
    return QSize(parts[0].toInt(), parts[1].toInt());
}

QStringList Desktop::stackingOrder() const
{
    // Lines as '     0x400006 "fmBrevix": ("brevix" "brevix")  713x529+567+470  +567+470'.
    QStringList windows;
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString word = line.trimmed().section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const qulonglong id = word.toULongLong(&ok, 16);
        // Header lines fail the 0x test and are skipped. Hex ids become decimal so they compare
        // equal to xdotool's ids: 0x400006 becomes "4194310".
        if (word.startsWith(QLatin1String("0x")) && ok) windows << QString::number(id);
    }
    return windows;
}

bool Desktop::above(const QString& window, const QString& other) const
{
    const QStringList order = stackingOrder();
    const qsizetype at = order.indexOf(window);
    const qsizetype otherAt = order.indexOf(other);
    // A window missing from the list makes the answer false.
    return at >= 0 && otherAt >= 0 && at < otherAt;
}

QString Desktop::focusedWindow() const
{
    int code = 0;
    const QString out = xdotool({QStringLiteral("getwindowfocus")}, &code).trimmed();
    // A failing getwindowfocus gives an empty text rather than its output.
    return code == 0 ? out : QString();
}

bool Desktop::focus(const QString& window) const
{
    xdotool({QStringLiteral("windowfocus"), window});
    // Success is judged only by polling getwindowfocus, for up to kWaitMs.
    return waitUntil([&] { return focusedWindow() == window; });
}

void Desktop::movePointer(const QPoint& at) const
{
    // --sync makes xdotool return only once the pointer has arrived, so a click that follows lands
    // at this point.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())});
}

void Desktop::click(const QPoint& at) const
{
    movePointer(at);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void Desktop::doubleClick(const QPoint& at) const
{
    movePointer(at);
    // Two presses of button 1, 80 ms apart, at the same point.
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("1")});
}

void Desktop::keys(const QStringList& names) const
{
    // Keys are sent 60 ms apart.
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + names);
}

void Desktop::type(const QString& text) const
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

QImage Desktop::grab(const QString& window) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
    // png:- writes the picture to standard output; a timeout or a non-zero status gives a null
    // image.
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitCode() != 0) return {};
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

QImage Desktop::grabSettled(const QString& window) const
{
    // Each grab is compared with the one before it, and a null grab never counts as a match; the
    // result stays null if no two grabs in a row agree within kWaitMs.
    QImage last = grab(window);
    QImage settled;
    waitUntil([&] {
        QImage next = grab(window);
        const bool same = !next.isNull() && next == last;
        last = next;
        if (same) settled = next;
        return same;
    });
    return settled;
}

bool answerBox(const Desktop& desktop, qint64 pid, const QString& key, const QString& text)
{
    const QString box = desktop.waitForWindow(pid, kBoxTitle);
    if (box.isEmpty()) return false;
    // The pointer inside the box too: without a window manager, keys go to the window under the
    // pointer whenever the focus drops back to the screen.
    const QRect place = desktop.geometry(box);
    // 8 pixels below the box's top edge, centred across its width.
    desktop.movePointer(QPoint(place.center().x(), place.top() + 8));
    if (!desktop.focus(box)) return false;
    if (!text.isEmpty()) desktop.type(text);
    desktop.keys({key});
    // True only when the box is gone after the key.
    return desktop.waitForNoWindow(pid, kBoxTitle);
}

std::optional<QPoint> centreOfColour(const QImage& image, QRgb colour)
{
    // Converting makes each scan line a row of 32-bit QRgb values, which the loop reads directly.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The alpha byte is masked off on both sides, so only RGB is compared.
            if ((line[x] & 0xFFFFFF) != (colour & 0xFFFFFF)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // right is still -1 only when no pixel matched.
    if (right < 0) return std::nullopt;
    // Centre of the bounding box, rounding up: matches from x=10 to x=13 give (10+13+1)/2 = 12.
    // Two separate patches of the colour give a point between them.
    return QPoint((left + right + 1) / 2, (top + bottom + 1) / 2);
}

}  // namespace brevix::test::e2e
