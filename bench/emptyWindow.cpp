// The floor of the start-up benchmark: a window of the main window's size holding one line of text
// in the main window's font (the same family list, 12 points), shown, and the process ended at
// once after its first paint, the way the program's benchmark hook ends it. What any window with
// Chinese text pays (font configuration, the CJK font, shaping and glyphs) is in it.
// With --empty the window draws no text at all: a reference for what fonts and text cost.
// It writes its start-up marks as the program does (BREVIX_STARTUP_MARKS), so that the program's
// steps can be set beside the floor's.
#include "controls/fonts.h"
#include "controls/twips.h"
#include "platform/startupMarks.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class EndAfterPaint final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                qApp, [] {
                    brevix::StartupMark("first paint");
                    std::fflush(nullptr);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    brevix::StartupMark("main");
    QApplication app(argc, argv);
    brevix::StartupMark("Qt application");
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setFixedSize(brevix::twipsToPixels(10695), brevix::twipsToPixels(7935));
    if (!QCoreApplication::arguments().contains(QStringLiteral("--empty"))) {
        auto* label = new QLabel(QStringLiteral("帳單號 結帳金額 A240102001 1665 M065942 信用卡"), &window);
        // The main window's font: the same families and fallback, the same size.
        label->setFont(brevix::FontOf({QStringLiteral("新細明體"), QStringLiteral("PMingLiU")}, 12));
        label->move(20, 20);
    }
    EndAfterPaint probe;
    window.installEventFilter(&probe);
    brevix::StartupMark("window built");
    // Showing sizes the label, which loads the font system and the font.
    window.show();
    brevix::StartupMark("window shown");
    return app.exec();
}
