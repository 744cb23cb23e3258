#include "startup/bmMain.h"

#include "controls/flexGrid.h"
#include "controls/qtPrompts.h"
#include "controls/twips.h"
#include "db/connection.h"
#include "startup/storeConnection.h"
#include "platform/errorLog.h"
#include "messages/msgCatalogue.h"
#include "platform/programInfo.h"
#include "platform/singleInstance.h"
#include "startup/settings.h"
#include "startup/storeParameters.h"
#include "window/fmBrevix.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTableView>

namespace brevix {

fmBrevix* gMainForm = nullptr;

namespace {

// Benchmark hook: with BREVIX_QUIT_AFTER_PAINT set, the process ends right after the first paint of
// the loaded bill list, so that the time from launch to a usable window can be measured from
// outside (bench/).
void EndAfterFirstPaint(QWidget& widget)
{
    class Probe final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                QMetaObject::invokeMethod(qApp, [] { prompts().endProcess(0); }, Qt::QueuedConnection);
            return false;
        }
    };
    widget.installEventFilter(new Probe(&widget));
}
}  // namespace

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

    Reported(QStringLiteral("sub_Main"), [&] {
        if (AnotherInstanceRunning()) return;
        if (!QDir::setCurrent(ProgramFolder()))
            throw RunError(kErrPathNotFound, QStringLiteral("Path not found: ") + ProgramFolder());
        InitGlobal(ProgramFileName() + QStringLiteral(".ini"), ProgramFolder());
        InitMsgDB();
        basADODB_InitINIgCNT();
        gMainForm = new fmBrevix();
        fdQorm_InitQorm();
        gMainForm->Show();
        PlaceMainForm(*gMainForm);
        if (qEnvironmentVariableIsSet("BREVIX_QUIT_AFTER_PAINT"))
            EndAfterFirstPaint(*gMainForm->fgList->view()->viewport());
    });
    // A failure before the window was shown leaves nothing open: the program ends.
    const bool running = gMainForm && gMainForm->isVisible();
    if (!running) return 0;
    return app.exec();
}

}  // namespace brevix
