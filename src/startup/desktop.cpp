#include "startup/desktop.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

namespace brevix {

bool PrepareDesktopApplication(QApplication& app)
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    // The icon the package installs in the icon theme, else the copy built into the program.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brevix"), QIcon(QStringLiteral(":/brevix.svg"))));

    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void BringToFront(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace brevix
