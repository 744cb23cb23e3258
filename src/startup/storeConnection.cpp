#include "startup/storeConnection.h"

#include "db/connection.h"
#include "db/connectionString.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "platform/prompts.h"

#include <QSqlDriver>

namespace brevix {

namespace {

const QString kParam = QStringLiteral("PARAM");

// A SQL Server string ("SQLOLE" after its first character) that carries no password part.
bool asksForPassword(const QString& cs)
{
    return cs.indexOf(QLatin1String("SQLOLE"), 1, Qt::CaseInsensitive) >= 1
        && !cs.contains(QLatin1String("Password="), Qt::CaseInsensitive);
}

// The typed password as a connection-string value: unchanged, unless it holds what would end
// or quote the value, then in double quotes.
QString passwordValue(const QString& typed)
{
    const bool needsQuotes = typed.contains(QLatin1Char(';')) || typed.startsWith(QLatin1Char('"'))
        || typed.startsWith(QLatin1Char('\'')) || typed.startsWith(QLatin1Char('{'))
        || typed != typed.trimmed();
    if (!needsQuotes) return typed;
    QString quoted = typed;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The savepoint statements of a dialect; none for a database without savepoints.
void setSavepoints(const char* set, const char* rollbackTo)
{
    gSqlSavepoint = QLatin1String(set);
    gSqlRollbackToSavepoint = QLatin1String(rollbackTo);
}
void setStandardSavepoints() { setSavepoints("SAVEPOINT", "ROLLBACK TO SAVEPOINT"); }
void setSqlServerSavepoints() { setSavepoints("SAVE TRANSACTION", "ROLLBACK TRANSACTION"); }

// An ODBC source's savepoints, from the server the driver reports it reaches.
void setOdbcSavepoints()
{
    const QSqlDriver* driver = StoreConnection().database().driver();
    switch (driver ? driver->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::MSSqlServer:
    case QSqlDriver::Sybase: setSqlServerSavepoints(); break;
    case QSqlDriver::PostgreSQL:
    case QSqlDriver::Oracle:
    case QSqlDriver::MySqlServer:
    case QSqlDriver::SQLite:
    case QSqlDriver::DB2: setStandardSavepoints(); break;
    default: setSavepoints("", ""); break;
    }
}

}  // namespace

bool basADODB_InitINIgCNT()
{
    bool result = false;
    Logged(QStringLiteral("basADODB_InitINIgCNT"), [&] {
        gConnStr = ReadIni(gIniFile, kParam, QStringLiteral("GCNT"));
        if (asksForPassword(gConnStr)) {
            QString initial = ReadIni(gIniFile, kParam, QStringLiteral("DBPasswordDefault"));
            if (initial.isEmpty()) initial = QStringLiteral("mpkr");
            gDBPassword = prompts().inputBox(MaskPasswords(gConnStr), QStringLiteral("資料庫連線密碼"), initial,
                                             /*masked=*/true);
            gConnStr = gConnStr + QStringLiteral(";Password=") + passwordValue(gDBPassword) + QStringLiteral(";");
        }
        if (!ConnectADO(gConnStr, gCNT)) return;
        basADODB_SetDBType();
        result = true;
    });
    return result;
}

bool ConnectADO(const QString& connectionString, std::unique_ptr<Connection>& connection)
{
    bool result = false;
    connection = std::make_unique<Connection>();
    Logged(QStringLiteral("ConnectADO"), [&] {
        connection->setConnectionTimeout(10);
        connection->setCommandTimeout(0);
        connection->setConnectionString(connectionString);
        connection->open();
        result = true;
    });
    return result;
}

void basADODB_SetDBType()
{
    Reported(QStringLiteral("basADODB_SetDBType"), [] {
        setSavepoints("", "");
        const QString prefix = StoreConnection().provider().left(7).toUpper();
        if (prefix == QLatin1String("SQLOLED")) {
            gSqlNow = QStringLiteral("getDate()");
            gSqlWild = QStringLiteral("%");
            gSqlDateDelim = QStringLiteral("'");
            setSqlServerSavepoints();
            gDBName = StoreConnection().property(QStringLiteral("Data Source")) + QLatin1Char('-')
                + StoreConnection().property(QStringLiteral("Initial Catalog"));
        } else if (prefix == QLatin1String("MSDAORA")) {
            gSqlNow = QStringLiteral("SYSDATE");
            gSqlWild = QStringLiteral("%");
            gSqlDateDelim = QStringLiteral("TO_DATE");
            setStandardSavepoints();
        } else if (prefix == QLatin1String("MSDASQL")) {
            gSqlNow = QStringLiteral("now()");
            gSqlWild = QStringLiteral("%");
            gSqlDateDelim = QStringLiteral("'");
            setOdbcSavepoints();
        } else if (prefix == QLatin1String("MICROSO")) {
            gSqlNow = QStringLiteral("now()");
            gSqlWild = QStringLiteral("%");
            gSqlDateDelim = QStringLiteral("#");
        } else if (prefix == QLatin1String("SQLITE")) {
            gSqlNow = QStringLiteral("datetime('now','localtime')");
            gSqlWild = QStringLiteral("%");
            gSqlDateDelim = QStringLiteral("'");
            gDBName = StoreConnection().property(QStringLiteral("Data Source"));
            setStandardSavepoints();
        }
    });
}

}  // namespace brevix
