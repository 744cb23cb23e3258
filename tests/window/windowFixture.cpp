/*
 * Sets up the main-window test fixture. The constructor points the program's globals (settings,
 * error and log files, user, workstation and date format) into a temporary folder and fixes the
 * clock at 10:15 on kBillDay. openStore builds a sample store, opens gCNT through the start-up
 * routine, and only then sets the business date. writeSettingsOnly writes just a catalogue and a
 * settings file.
 */
#include "window/windowFixture.h"

#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "startup/storeConnection.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/codePage.h"
#include "platform/profile.h"

#include <QFile>

namespace brevix::test::mainwindow {

MainWindowTest::MainWindowTest()
{
    gIniFile = folder.iniPath();
    gErrFile = folder.file(QStringLiteral("brevix.ERR"));
    gLogFile = folder.file(QStringLiteral("brevix.LOG"));
    gUserID = QStringLiteral("mgr01");
    gWSID = QStringLiteral("BACKOFFICE");
    gCalendar = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");
    gSqlDateDelim = QStringLiteral("'");
    // Stays empty until openStore succeeds.
    gOpDate.clear();
    clock.setNow(QDateTime(kBillDay, QTime(10, 15)));
}

MainWindowTest::~MainWindowTest()
{
    // The window is destroyed before the store, so it never outlives the connection's database.
    window.reset();
    store.reset();   // gCNT closes before its database goes
}

bool MainWindowTest::openStore(Backend backend, int bills)
{
    sample::FolderSpec spec;
    spec.folder = folder.path();
    spec.store.day = kBillDay;
    spec.store.bills = bills;
    spec.store.neighbourBills = 2;
    store = std::make_unique<TestStore>(backend, folder);
    // An unready store returns false without recording a test failure, unlike the later steps.
    if (!store->isReady()) return false;
    spec.odbc = store->odbcString();   // SQLite: spec.storeFile in the folder
    try {
        summary = sample::createProgramFolder(spec);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "sample store: " << e.what();
        return false;
    }
    connect();
    if (!gCNT || !gCNT->isOpen()) {
        ADD_FAILURE() << "the store did not open";
        return false;
    }
    // Matches gCalendar and gDateSep, so kBillDay becomes "2024/01/02".
    gOpDate = kBillDay.toString(QStringLiteral("yyyy/MM/dd"));
    return true;
}

void MainWindowTest::writeSettingsOnly(const QMap<QString, QString>& param)
{
    sample::writeCatalogue(folder.file(QStringLiteral("KVMSG.MDB")));
    // Keys come out in QMap's sorted order, one CRLF-ended line each, converted by ToCodePage.
    QByteArray text = "[PARAM]\r\n";
    for (auto it = param.begin(); it != param.end(); ++it)
        text += ToCodePage(it.key() + QLatin1Char('=') + it.value()) + "\r\n";
    folder.writeFile(QStringLiteral("brevix.ini"), text);
}

void MainWindowTest::connect()
{
    basADODB_InitINIgCNT();
}

fmBrevix& MainWindowTest::showWindow()
{
    window = std::make_unique<fmBrevix>();
    window->Show();
    return *window;
}

void MainWindowStoreTest::SetUp()
{
    // Only the PostgreSQL case goes through BREVIX_REQUIRE_PG.
    if (GetParam() == Backend::PostgreSQL) BREVIX_REQUIRE_PG();
}

}  // namespace brevix::test::mainwindow
