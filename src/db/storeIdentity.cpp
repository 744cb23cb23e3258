#include "db/storeIdentity.h"

#include "db/connectionString.h"
#include "db/dataAccess.h"
#include "platform/fileIdentity.h"
#include "platform/runError.h"

#include <QStringList>

#include <optional>

namespace brevix {

namespace {

// The first row of sql as texts joined by "|"; none when the query fails or gives no row.
std::optional<QString> FirstRow(Connection& cnt, const QString& sql)
{
    try {
        Recordset rs = cnt.execute(sql);
        if (rs.eof()) {
            rs.close();
            return std::nullopt;
        }
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i) values << rs.text(i).trimmed();
        rs.close();
        return values.join(QLatin1Char('|'));
    } catch (const RunError&) {
        return std::nullopt;
    }
}

QString FileStore(const QString& product, const QString& file)
{
    const QString identity = FileIdentity(file);
    if (identity.isEmpty())
        throw RunError(kErrPathFileAccess, QStringLiteral("The store's file %1 can't be identified").arg(file));
    return product + QLatin1Char('|') + identity;
}

}  // namespace

QString StoreIdentity(Connection& cnt)
{
    if (!cnt.isOpen()) throw ConnectionClosedError();
    const QString product = cnt.product();
    if (product == QLatin1String("SQLite")) {
        // The file SQLite has open, whatever name the settings gave it.
        Recordset rs = cnt.execute(QStringLiteral("PRAGMA database_list"));
        QString file;
        for (; !rs.eof(); rs.moveNext())
            if (rs.text(1) == QLatin1String("main")) file = rs.text(2);
        rs.close();
        return FileStore(product, file);
    }
    // Each query in turn, as far as the server has it; the first that answers names the store.
    QStringList queries;
    if (product == QLatin1String("PostgreSQL"))
        queries = {QStringLiteral("SELECT CAST(system_identifier AS VARCHAR(30)), current_database() FROM pg_control_system()"),
                   QStringLiteral("SELECT COALESCE(CAST(inet_server_addr() AS VARCHAR(60)), ''), "
                                  "COALESCE(inet_server_port(), 0), current_database()")};
    else if (product == QLatin1String("Microsoft SQL Server"))
        queries = {QStringLiteral("SELECT @@SERVERNAME, DB_NAME()")};
    else if (product == QLatin1String("MySQL"))
        queries = {QStringLiteral("SELECT @@server_uuid, DATABASE()"), QStringLiteral("SELECT @@hostname, @@port, DATABASE()")};
    for (const QString& sql : queries)
        if (const std::optional<QString> row = FirstRow(cnt, sql); row && !row->isEmpty()) return product + QLatin1Char('|') + *row;
    if (!queries.isEmpty())
        throw RunError(kErrUnspecified, QStringLiteral("The %1 store did not say which it is").arg(product));
    // A file named by the string (an Access file) is that file; any other server is named as the
    // string names it.
    const QString source = cnt.property(QStringLiteral("Data Source"));
    if (!source.isEmpty() && !FileIdentity(source).isEmpty()) return FileStore(product, source);
    return product + QLatin1Char('|') + MaskPasswords(cnt.connectionString());
}

}  // namespace brevix
