#include "startup/bmMain.h"

#include "controls/flexGrid.h"
#include "controls/qtPrompts.h"
#include "controls/twips.h"
#include "db/connection.h"
#include "startup/storeConnection.h"
#include "platform/errorLog.h"
#include "messages/msgCatalogue.h"
#include "platform/programFolders.h"
#include "platform/processEnd.h"
#include "platform/processSignals.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"
#include "platform/singleInstance.h"
#include "platform/startupMarks.h"
#include "startup/commandLine.h"
#include "startup/desktop.h"
#include "startup/settings.h"
#include "startup/startupCheck.h"
#include "startup/storeParameters.h"
#include "window/fmBrevix.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTableView>

#include <cstdio>
#include <vector>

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
                QMetaObject::invokeMethod(
                    qApp,
                    [] {
                        StartupMark("bill list painted");
                        EndProcess(0);
                    },
                    Qt::QueuedConnection);
            return false;
        }
    };
    widget.installEventFilter(new Probe(&widget));
}
// A second start with --folder or --config while a copy runs: the running copy came to the front
// with its own settings, and those named here were not opened. Said on the error output for a
// terminal and in a box for the user at the desktop.
void TellSettingsNotOpened(const QString& program, const QString& settings)
{
    const QString shown = QDir::toNativeSeparators(settings);
    std::fprintf(stderr,
                 "%s: another copy is running: its window was brought to the front with its own settings.\n"
                 "The settings %s were not opened; end the running copy first to open them.\n",
                 qPrintable(program), qPrintable(shown));
    MsgBox(QStringLiteral("程式已在執行中，已切換到執行中的視窗。\n未開啟設定檔: %1\n請先結束執行中的程式，再開啟這個設定檔。").arg(shown),
           MsgIcon::Exclamation);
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
    StartupMark("main");
    // The command line first: --help and --version answer without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    QString program = arguments.isEmpty() ? QStringLiteral("brevix") : QFileInfo(arguments.first()).fileName();
    // A Windows executable's ".exe" is no part of the program's name.
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) program.chop(4);
    switch (line.action) {
    case CommandLine::Action::Help: std::fputs(UsageText(program).toLocal8Bit().constData(), stdout); return 0;
    case CommandLine::Action::Version: std::fputs(VersionText(program).toLocal8Bit().constData(), stdout); return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(program),
                     qPrintable(line.complaint), qPrintable(program));
        return kExitUsage;
    case CommandLine::Action::Check: {
        // The start-up's steps without a window: Qt Core alone, no display, no claim on the one
        // running copy (a check may run beside it).
        QByteArray name = QFile::encodeName(arguments.isEmpty() ? program : arguments.first());
        char* coreArgv[] = {name.data(), nullptr};
        int coreArgc = 1;
        QCoreApplication core(coreArgc, coreArgv);
        return RunStartupCheck(line, stdout);
    }
    case CommandLine::Action::Run: break;
    }
    // A file-size limit makes a write of the journal or a log fail, and say so, instead of
    // ending the program mid-write.
    IgnoreFileSizeLimitSignal();

    // Qt sees the program's name and its own options only; it keeps the arguments it was given
    // for its whole life.
    std::vector<QByteArray> qtArguments;
    for (const QString& argument : line.qtArguments) qtArguments.push_back(QFile::encodeName(argument));
    std::vector<char*> qtArgv;
    for (QByteArray& argument : qtArguments) qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    QApplication app(qtArgc, qtArgv.data());
    QtPrompts qtPrompts;
    SetPrompts(&qtPrompts);
    PrepareDesktopApplication(app);
    StartupMark("Qt application");

    int exitCode = 0;
    Reported(QStringLiteral("sub_Main"), [&] {
        if (AnotherInstanceRunning()) {
            // The running copy brings its window to the front. It keeps its own settings: settings
            // named on this command line are not opened, and the user is told so.
            CallRunningInstance();
            if (!line.folder.isEmpty() || !line.config.isEmpty()) {
                TellSettingsNotOpened(program, ChooseProgramFolders(line.folder, line.config).settingsFile);
                exitCode = kExitNotOpened;
            }
            return;
        }
        const ProgramFolders folders = ChooseProgramFolders(line.folder, line.config);
        SetProgramFolders(folders);
        // An installed copy writes into the user's own state folder, which no one else reads.
        if (folders.installed && !MakePrivateFolder(folders.stateFolder))
            throw RunError(kErrPathNotFound, QStringLiteral("Path not found: ") + folders.stateFolder);
        if (!QDir::setCurrent(folders.dataFolder))
            throw RunError(kErrPathNotFound, QStringLiteral("Path not found: ") + folders.dataFolder);
        InitGlobal(folders.settingsFile, folders.stateFolder);
        InitMsgDB();
        StartupMark("settings and messages");
        basADODB_InitINIgCNT();
        StartupMark("store opened");
        gMainForm = new fmBrevix();
        StartupMark("window built");
        fdQorm_InitQorm();
        StartupMark("store parameters");
        gMainForm->Show();
        PlaceMainForm(*gMainForm);
        StartupMark("window placed");
        AnswerLaterStarts([] {
            if (gMainForm) BringToFront(*gMainForm);
        });
        if (qEnvironmentVariableIsSet("BREVIX_QUIT_AFTER_PAINT"))
            EndAfterFirstPaint(*gMainForm->fgList->view()->viewport());
    });
    // A failure before the window was shown leaves nothing open: the program ends.
    const bool running = gMainForm && gMainForm->isVisible();
    if (!running) return exitCode;
    return app.exec();
}

}  // namespace brevix
