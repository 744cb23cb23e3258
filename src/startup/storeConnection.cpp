/*
 * Opens the store connection gCNT from the settings and derives the SQL dialect values from it.
 * basADODB_InitINIgCNT reads the connection string and the code page, and adds a typed password
 * when the provider needs one and the string lacks it. It then calls ConnectADO and, only when
 * that succeeds, basADODB_SetDBType. Each step runs under Logged or Reported.
 */
#include "startup/storeConnection.h"

#include "db/connection.h"
#include "db/connectionString.h"
#include "db/literals.h"
#include "db/providerMapping.h"
#include "db/providers.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "platform/prompts.h"


namespace brevix {

namespace {

const QString kParam = QStringLiteral("PARAM");

// A string whose provider asks for a password (SQL Server's) and that carries none, under either
// name the driver reads it by.
bool asksForPassword(const QString& text)
{
    const ConnectionString cs(text);
    const ProviderInfo* row = FindProvider(cs.provider());
    // Either key name counts as a given password, so a string with "Pwd=..." brings no prompt; a
    // provider missing from the table never prompts.
    return row && row->asksForPassword && !cs.has(QStringLiteral("Password")) && !cs.has(QStringLiteral("Pwd"));
}

// The typed password as a connection-string value: unchanged, unless it holds what would end
// or quote the value, then in double quotes.
QString passwordValue(const QString& typed)
{
    // Example: ab;c becomes "ab;c", and "x becomes """x" because each inner double quote is
    // doubled; leading or trailing blanks also force the quotes.
    const bool needsQuotes = typed.contains(QLatin1Char(';')) || typed.startsWith(QLatin1Char('"'))
        || typed.startsWith(QLatin1Char('\'')) || typed.startsWith(QLatin1Char('{'))
        || typed != typed.trimmed();
    if (!needsQuotes) return typed;
    QString quoted = typed;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

bool basADODB_InitINIgCNT()
{
    bool result = false;
    Logged(QStringLiteral("basADODB_InitINIgCNT"), [&] {
        gConnStr = ReadIni(gIniFile, kParam, QStringLiteral("GCNT"));
        gDBCodePage = ReadIni(gIniFile, kParam, QStringLiteral("DBCodePage"));
        WarnOfReadablePassword(QStringLiteral("basADODB_InitINIgCNT"), gIniFile, gConnStr);
        if (asksForPassword(gConnStr)) {
            // The prompt shows the string with its passwords masked and starts from
            // DBPasswordDefault, or else from a built-in default; the typed text is kept in
            // gDBPassword.
            QString initial = ReadIni(gIniFile, kParam, QStringLiteral("DBPasswordDefault"));
            if (initial.isEmpty()) initial = QStringLiteral("mpkr");
            gDBPassword = prompts().inputBox(MaskPasswords(gConnStr), QStringLiteral("資料庫連線密碼"), initial,
                                             /*masked=*/true);
            // From here on gConnStr itself carries the password, appended as a Password key and
            // closed with ';'.
            gConnStr = gConnStr + QStringLiteral(";Password=") + passwordValue(gDBPassword) + QStringLiteral(";");
        }
        // On failure result stays false and the dialect values are left untouched.
        if (!ConnectADO(gConnStr, gCNT)) return;
        basADODB_SetDBType();
        result = true;
    });
    return result;
}

bool ConnectADO(const QString& connectionString, std::unique_ptr<Connection>& connection)
{
    bool result = false;
    // The previous connection object is dropped before the attempt, so after a failed open the
    // caller holds a new, unopened Connection instead of its old one.
    connection = std::make_unique<Connection>();
    Logged(QStringLiteral("ConnectADO"), [&] {
        connection->setConnectionTimeout(10);
        connection->setCommandTimeout(0);
        connection->setCodePage(gDBCodePage);
        connection->setConnectionString(connectionString);
        connection->open();
        // Set only once open() has returned, after the code page copied from gDBCodePage, which
        // basADODB_InitINIgCNT reads first.
        result = true;
    });
    return result;
}

void basADODB_SetDBType()
{
    Reported(QStringLiteral("basADODB_SetDBType"), [] {
        const Connection& connection = StoreConnection();
        // A provider outside the table can't have opened; its values stay as they were.
        const Dialect dialect = connection.dialect();
        if (!dialect.known()) return;
        gSqlNow = dialect.sqlNow();
        gSqlWild = dialect.sqlWild();
        gSqlDateDelim = dialect.sqlDateDelim();
        switch (dialect.dbNameLabel()) {
        case DBNameLabel::Unchanged: break;
        case DBNameLabel::DataSource: gDBName = connection.property(QStringLiteral("Data Source")); break;
        // Example: Data Source srv and Initial Catalog shop give gDBName "srv-shop".
        case DBNameLabel::DataSourceAndCatalog:
            gDBName = connection.property(QStringLiteral("Data Source")) + QLatin1Char('-')
                + connection.property(QStringLiteral("Initial Catalog"));
            break;
        }
    });
}

}  // namespace brevix
