/*
 * Helpers for the fault tests. BoxName and BoxNames name a run's message boxes.
 * EndServerConnections ends a test database's server processes from a separate admin ODBC
 * connection. StartUpTest runs the program's start-up on a temporary folder. Its constructor sets
 * default prompt answers and the user-settings folder, which must happen before startUp is called.
 */
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "db/connection.h"
#include "startup/storeConnection.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "messages/msgCatalogue.h"
#include "messages/users.h"
#include "platform/programInfo.h"
#include "platform/userSettings.h"
#include "startup/settings.h"
#include "startup/storeParameters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace brevix::test::faults {

namespace {
const QString kReportStart = QStringLiteral("處理程序: (");
std::atomic<int> endCounter{0};
}  // namespace

QString BoxName(const BoxRecord& box)
{
    // Any box that is not a run-error report is named by its first text line.
    if (!box.text.startsWith(kReportStart)) return box.text.section(QLatin1Char('\n'), 0, 0);
    const QString rest = box.text.mid(kReportStart.size());
    qsizetype end = rest.indexOf(QLatin1Char(')'));
    const qsizetype lineEnd = rest.indexOf(QLatin1Char('\r'));
    // The name ends at the closing parenthesis or at a carriage return, whichever comes first;
    // with neither, end stays -1 and left() returns the whole rest.
    if (lineEnd >= 0 && (end < 0 || lineEnd < end)) end = lineEnd;
    return rest.left(end);
}

QStringList BoxNames(const std::vector<BoxRecord>& boxes)
{
    QStringList names;
    for (const BoxRecord& box : boxes) names << BoxName(box);
    return names;
}

int EndServerConnections(const QString& name)
{
    // The counter gives every call its own connection name, so a second call never reuses a name
    // that is still registered.
    const QString connection = QStringLiteral("brevix-faults-end-%1").arg(++endCounter);
    // The value stays -1 when the server cannot be reached or the query fails.
    int ended = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection);
        db.setDatabaseName(PgDatabase::adminOdbcString());
        if (db.open()) {
            QSqlQuery q(db);
            // The processes are picked first (OFFSET 0 keeps the look-up apart), so that nothing
            // but this database's processes is ever signalled; the time-out makes each call wait
            // until its process has gone.
            q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM "
                                     "(SELECT pid FROM pg_stat_activity WHERE datname = ? "
                                     "AND pid <> pg_backend_pid() OFFSET 0) AS window_processes"));
            q.addBindValue(name);
            if (q.exec()) {
                ended = 0;
                while (q.next()) ended += q.value(0).toBool() ? 1 : 0;
            } else {
                ADD_FAILURE() << "cannot end the connections: " << q.lastError().text().toStdString();
            }
        } else {
            ADD_FAILURE() << "cannot reach the PostgreSQL test server: " << db.lastError().text().toStdString();
        }
        db.close();
    }
    // The QSqlDatabase handle has left its scope by this point, as Qt expects before a connection
    // is removed.
    QSqlDatabase::removeDatabase(connection);
    return ended;
}

// ---------------------------------------------------------------------------------------------
// StartUpTest

StartUpTest::StartUpTest()
{
    prompts.allowUnscripted = true;   // every box gets its default answer; the test reads them afterwards
    SetUserSettingsFolderForTests(folder.file(QStringLiteral("user-settings")));
}

// The window is destroyed before the prompts, clock, folder and saved globals it may still use.
StartUpTest::~StartUpTest() { window.reset(); }

void StartUpTest::startUp()
{
    InitGlobal(ProgramFileName() + QStringLiteral(".ini"), ProgramFolder());
    InitMsgDB();
    basADODB_InitINIgCNT();
    window = std::make_unique<fmBrevix>();
    fdQorm_InitQorm();
    // Show comes last, so its load handler runs with the connection and store parameters already
    // set.
    window->Show();
}

QMap<QString, QByteArray> StartUpTest::folderFiles() const
{
    QMap<QString, QByteArray> files;
    const QDir root(folder.path());
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Files that cannot be opened are skipped without a failure.
        if (f.open(QIODevice::ReadOnly)) files.insert(root.relativeFilePath(path), f.readAll());
    }
    return files;
}

}  // namespace brevix::test::faults
