#include "startup/bmMain.h"

#include "controls/qtPrompts.h"
#include "controls/twips.h"
#include "messages/errorLog.h"
#include "platform/programInfo.h"
#include "platform/singleInstance.h"
#include "startup/settings.h"
#include "window/fmBrevix.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

namespace brevix {

fmBrevix* gMainForm = nullptr;

void PlaceMainForm(QWidget& window)
{
    Ignored([&] {
        const QRect screen = window.screen() ? window.screen()->geometry() : QRect();
        const QRect frame = window.frameGeometry();
        window.move(screen.x() + screen.width() - frame.width(),
                    screen.y() + screen.height() - frame.height() - twipsToPixels(375));
    });
}

int sub_Main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtPrompts qtPrompts;
    setPrompts(&qtPrompts);

    bool running = false;
    Reported(QStringLiteral("sub_Main"), [&] {
        if (AnotherInstanceRunning()) return;
        QDir::setCurrent(ProgramFolder());
        InitGlobal(ProgramFileName() + QStringLiteral(".ini"), ProgramFolder());
        gMainForm = new fmBrevix();
        gMainForm->Show();
        PlaceMainForm(*gMainForm);
        running = true;
    });
    if (!running) return 0;
    return app.exec();
}

}  // namespace brevix
