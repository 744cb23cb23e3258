#include "db/storeCatalog.h"

#include "db/connection.h"

namespace brevix {

namespace {

const QLatin1String kSQLite("SQLite");
const QLatin1String kPostgreSQL("PostgreSQL");
const QLatin1String kSqlServer("Microsoft SQL Server");

}  // namespace

QString QuotedName(const Connection& cnt, const QString& name)
{
    const QChar quote = cnt.product() == QLatin1String("MySQL") ? QLatin1Char('`') : QLatin1Char('"');
    QString quoted = name;
    quoted.replace(quote, QString(2, quote));
    return quote + quoted + quote;
}

ColumnTraits ColumnTraitsOf(Connection& cnt, const QString& table)
{
    ColumnTraits traits;
    const QString product = cnt.product();
    Recordset rs;
    if (product == kSQLite) {
        // Hidden 2 and 3: a generated column, virtual or stored.
        rs = cnt.executePrepared(QStringLiteral("SELECT name, hidden IN (2, 3), 0, 0 FROM pragma_table_xinfo(?)"), {table});
    } else if (product == kPostgreSQL) {
        rs = cnt.executePrepared(
            QStringLiteral("SELECT column_name, CASE WHEN is_generated = 'ALWAYS' THEN 1 ELSE 0 END,"
                           " CASE WHEN is_identity = 'YES' THEN 1 ELSE 0 END,"
                           " CASE WHEN identity_generation = 'ALWAYS' THEN 1 ELSE 0 END"
                           " FROM information_schema.columns WHERE LOWER(table_name) = LOWER(?) AND table_schema = current_schema()"),
            {table});
    } else if (product == kSqlServer) {
        rs = cnt.executePrepared(QStringLiteral("SELECT name, CAST(is_computed AS int), CAST(is_identity AS int), 0"
                                                " FROM sys.columns WHERE object_id = OBJECT_ID(?)"),
                                 {table});
    } else {
        return traits;
    }
    for (; !rs.eof(); rs.moveNext()) {
        if (rs.field(1).toInt() != 0) traits.generated << rs.text(0);
        if (rs.field(2).toInt() != 0) traits.identities << rs.text(0);
        if (rs.field(3).toInt() != 0) traits.identityAlways = true;
    }
    rs.close();
    return traits;
}

IdentityInsert IdentityInsertOf(const Connection& cnt, const QString& table, const ColumnTraits& traits)
{
    IdentityInsert insert;
    if (traits.identities.isEmpty()) return insert;
    if (cnt.product() == kSqlServer) {
        insert.before = QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(table);
        insert.after = QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(table);
    }
    if (traits.identityAlways) insert.overriding = QStringLiteral(" OVERRIDING SYSTEM VALUE");
    return insert;
}

QStringList KeyColumns(Connection& cnt, const QString& table)
{
    QStringList keys;
    Recordset rs;
    const QString product = cnt.product();
    if (product == kSQLite) {
        rs = cnt.executePrepared(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table});
    } else {
        // Unquoted names are folded by the server (PostgreSQL to lower case): compare without case,
        // in the connection's own schema.
        QString schema;
        if (product == kPostgreSQL) schema = QStringLiteral(" AND tc.table_schema = current_schema()");
        else if (product == kSqlServer) schema = QStringLiteral(" AND tc.table_schema = SCHEMA_NAME()");
        rs = cnt.executePrepared(
            QStringLiteral("SELECT kcu.column_name FROM information_schema.table_constraints tc"
                           " JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name"
                           " AND kcu.table_schema = tc.table_schema AND kcu.table_name = tc.table_name"
                           " WHERE tc.constraint_type = 'PRIMARY KEY' AND LOWER(tc.table_name) = LOWER(?)")
                + schema + QStringLiteral(" ORDER BY kcu.ordinal_position"),
            {table});
    }
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) keys << rs.text(0);
    if (rs.isOpen()) rs.close();
    return keys;
}

void LockTablesForWriting(Connection& cnt, const QStringList& tables)
{
    const QString product = cnt.product();
    if (product == kPostgreSQL) {
        cnt.execute(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(tables.join(QStringLiteral(", "))));
    } else if (product == kSqlServer) {
        // An update lock on the whole table, held to the commit: readers go on, writers wait.
        for (const QString& table : tables)
            cnt.execute(QStringLiteral("SELECT TOP 1 1 FROM %1 WITH (UPDLOCK, TABLOCK, HOLDLOCK)").arg(table)).close();
    }
}

}  // namespace brevix
