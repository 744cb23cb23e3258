/*
 * Builds a Dialect from the provider's row (FindProvider) and the product the driver reports, then
 * answers each SQL question by switching on the resulting StoreKind. Quoting and identity queries
 * check the product for MySQL, and the begin statement checks fileStore. The product decides the
 * kind for SQLite, PostgreSQL and SQL Server; for any other product the row's database does, and
 * an unknown provider is Odbc. Savepoint style comes from the row, with OfServer settled by the
 * product. Every catalogue query expects the table name bound to its one "?".
 */
#include "db/dialect.h"

namespace brevix {

namespace {

// The product names Connection::product() gives.
const QLatin1String kSQLite("SQLite");
const QLatin1String kPostgreSQL("PostgreSQL");
const QLatin1String kSqlServer("Microsoft SQL Server");
const QLatin1String kSybase("Sybase");
const QLatin1String kMySQL("MySQL");

// How long a statement of a transaction that holds the table locks may wait for a row lock another
// connection holds (a till's SELECT ... FOR UPDATE) before it gives up: the tills wait for that
// transaction no longer than that and its statements.
const QLatin1String kRowLockWait("100ms");
// Keep this equal to kRowLockWait. PostgreSQL's lock_timeout takes the text form and SQL Server's
// SET LOCK_TIMEOUT takes the milliseconds, so changing one alone makes the two stores wait for
// different times.
const int kRowLockWaitMs = 100;

// The kind of store a provider's row leads to while the product is not known.
StoreKind KindOfRow(const ProviderInfo* row)
{
    // A provider outside the table has no row and is treated as some other ODBC server.
    if (!row) return StoreKind::Odbc;
    switch (row->database) {
    case StoreDatabase::SQLite: return StoreKind::SQLite;
    case StoreDatabase::SqlServer: return StoreKind::SqlServer;
    case StoreDatabase::Jet: return StoreKind::Jet;
    case StoreDatabase::Oracle:
    case StoreDatabase::Odbc: return StoreKind::Odbc;
    }
    return StoreKind::Odbc;
}

}  // namespace

SavepointStatements ProviderSavepoints(const QString& provider, const QString& product)
{
    const ProviderInfo* row = FindProvider(provider);
    // An unknown provider has no savepoints, whatever the product.
    Savepoints style = row ? row->dialect.savepoints : Savepoints::None;
    // OfServer is settled by the product. For example, "Sybase" gives SAVE TRANSACTION / ROLLBACK
    // TRANSACTION and "MySQL" gives SAVEPOINT. An empty product, as on a closed connection, gives
    // none, since the server is not known yet.
    if (style == Savepoints::OfServer) {
        if (product == kSqlServer || product == kSybase)
            style = Savepoints::SqlServer;
        else if (product.isEmpty())
            style = Savepoints::None;
        else
            style = Savepoints::Standard;   // PostgreSQL, Oracle, MySQL, DB2, SQLite
    }
    switch (style) {
    case Savepoints::Standard: return {QStringLiteral("SAVEPOINT"), QStringLiteral("ROLLBACK TO SAVEPOINT")};
    case Savepoints::SqlServer: return {QStringLiteral("SAVE TRANSACTION"), QStringLiteral("ROLLBACK TRANSACTION")};
    // Savepoints::None and any style not listed give empty statements.
    default: return {};
    }
}

Dialect Dialect::Of(const QString& provider, const QString& product, bool fileStore)
{
    Dialect dialect;
    const ProviderInfo* row = FindProvider(provider);
    // Without a row, texts_ stays default, so sqlNow, sqlWild and sqlDateDelim are empty.
    dialect.known_ = row != nullptr;
    if (row) dialect.texts_ = row->dialect;
    dialect.product_ = product;
    dialect.fileStore_ = fileStore;
    dialect.savepoints_ = ProviderSavepoints(provider, product);
    // The product the driver reports decides where it is one of ours; else the provider does.
    if (product == kSQLite) dialect.kind_ = StoreKind::SQLite;
    else if (product == kPostgreSQL) dialect.kind_ = StoreKind::PostgreSQL;
    else if (product == kSqlServer) dialect.kind_ = StoreKind::SqlServer;
    else dialect.kind_ = KindOfRow(row);
    return dialect;
}

QString Dialect::beginStatement() const
{
    // Depends on fileStore_ alone. A dialect whose product is "SQLite" but which was built without
    // fileStore gets the driver's begin.
    return fileStore_ ? QStringLiteral("BEGIN IMMEDIATE") : QString();
}

QString Dialect::quotedName(const QString& name) const
{
    // Embedded quote characters are doubled. For example, a"b becomes "a""b", and on MySQL a`b
    // becomes `a``b`.
    const QChar quote = product_ == kMySQL ? QLatin1Char('`') : QLatin1Char('"');
    QString quoted = name;
    quoted.replace(quote, QString(2, quote));
    return quote + quoted + quote;
}

bool Dialect::insertsManyRows() const
{
    // Jet and Odbc kinds get false, MySQL included, since its kind is Odbc.
    return kind_ == StoreKind::SQLite || kind_ == StoreKind::PostgreSQL || kind_ == StoreKind::SqlServer;
}

QString Dialect::identityInsertOn(const QString& table) const
{
    // table is inserted as given, so the caller passes it already quoted where that is needed.
    return kind_ == StoreKind::SqlServer ? QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(table)
                                                                   : QString();
}

QString Dialect::identityInsertOff(const QString& table) const
{
    return kind_ == StoreKind::SqlServer ? QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(table)
                                                                   : QString();
}

QStringList Dialect::lockTables(const QStringList& tables) const
{
    // SET LOCAL lasts only until the transaction ends. NOWAIT makes the one LOCK TABLE for all
    // tables fail at once instead of waiting.
    if (kind_ == StoreKind::PostgreSQL)
        return {QStringLiteral("SET LOCAL lock_timeout = '%1'").arg(kRowLockWait),
                QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE NOWAIT").arg(tables.join(QStringLiteral(", ")))};
    // SQLite, Jet and Odbc stores take no table locks here.
    if (kind_ != StoreKind::SqlServer) return {};
    // An update lock on the whole table, held to the commit: readers go on, writers wait.
    QStringList statements{QStringLiteral("SET LOCK_TIMEOUT 0")};
    for (const QString& table : tables)
        statements << QStringLiteral("SELECT TOP 1 1 FROM %1 WITH (UPDLOCK, TABLOCK, HOLDLOCK)").arg(table);
    statements << QStringLiteral("SET LOCK_TIMEOUT %1").arg(kRowLockWaitMs);
    return statements;
}

QStringList Dialect::endTableLocks() const
{
    // -1 makes the SQL Server connection wait without limit again. PostgreSQL needs nothing here,
    // since its SET LOCAL ended with the transaction.
    if (kind_ == StoreKind::SqlServer) return {QStringLiteral("SET LOCK_TIMEOUT -1")};
    return {};
}

QString Dialect::columnTraitsQuery() const
{
    // SQLite's hidden 2 and 3: a generated column, virtual or stored.
    if (kind_ == StoreKind::SQLite) return QStringLiteral("SELECT name, hidden IN (2, 3), 0, 0 FROM pragma_table_xinfo(?)");
    // The table name is compared in lower case, in the connection's current schema. Each row gives
    // name, generated, identity and identity-always as 1 or 0.
    if (kind_ == StoreKind::PostgreSQL)
        return QStringLiteral("SELECT column_name, CASE WHEN is_generated = 'ALWAYS' THEN 1 ELSE 0 END,"
                              " CASE WHEN is_identity = 'YES' THEN 1 ELSE 0 END,"
                              " CASE WHEN identity_generation = 'ALWAYS' THEN 1 ELSE 0 END"
                              " FROM information_schema.columns WHERE LOWER(table_name) = LOWER(?) AND table_schema = current_schema()");
    // OBJECT_ID resolves the bound name as the server would. The fourth value is always 0.
    if (kind_ == StoreKind::SqlServer)
        return QStringLiteral("SELECT name, CAST(is_computed AS int), CAST(is_identity AS int), 0"
                              " FROM sys.columns WHERE object_id = OBJECT_ID(?)");
    // Jet and Odbc stores give no query, so column traits are not read.
    return QString();
}

QString Dialect::keyColumnsQuery() const
{
    // pk holds a column's place in the primary key and is 0 for others, so ordering by pk gives
    // key order.
    if (kind_ == StoreKind::SQLite) return QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
    // Unquoted names are folded by the server (PostgreSQL to lower case): compare without case, in
    // the connection's own schema.
    QString schema;
    if (kind_ == StoreKind::PostgreSQL) schema = QStringLiteral(" AND tc.table_schema = current_schema()");
    else if (kind_ == StoreKind::SqlServer) schema = QStringLiteral(" AND tc.table_schema = SCHEMA_NAME()");
    // Jet and Odbc stores get this query with no schema filter.
    return QStringLiteral("SELECT kcu.column_name FROM information_schema.table_constraints tc"
                          " JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name"
                          " AND kcu.table_schema = tc.table_schema AND kcu.table_name = tc.table_name"
                          " WHERE tc.constraint_type = 'PRIMARY KEY' AND LOWER(tc.table_name) = LOWER(?)")
        + schema + QStringLiteral(" ORDER BY kcu.ordinal_position");
}

ForeignKeyListing Dialect::foreignKeyListing() const
{
    if (kind_ == StoreKind::SQLite) return ForeignKeyListing::PerColumn;
    if (kind_ == StoreKind::PostgreSQL) return ForeignKeyListing::PerKey;
    return ForeignKeyListing::None;
}

QString Dialect::foreignKeysQuery() const
{
    switch (foreignKeyListing()) {
    case ForeignKeyListing::PerColumn:
        // Ordered by id, then seq, so the rows of each key are contiguous and keep column order.
        return QStringLiteral("SELECT id, \"table\", \"from\", \"to\", on_update, on_delete"
                              " FROM pragma_foreign_key_list(?) ORDER BY id, seq");
    case ForeignKeyListing::PerKey:
        // WITH ORDINALITY keeps the constraint's column order inside string_agg, so the child and
        // parent column lists pair up by position.
        return QStringLiteral(
            "SELECT c.conname, ch.relname, pa.relname,"
            " (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(c.conkey) WITH ORDINALITY k(num, n)"
            "   JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.num),"
            " (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(c.confkey) WITH ORDINALITY k(num, n)"
            "   JOIN pg_attribute a ON a.attrelid = c.confrelid AND a.attnum = k.num),"
            " c.confdeltype::text, c.confupdtype::text, CASE WHEN c.condeferred THEN 1 ELSE 0 END"
            " FROM pg_constraint c JOIN pg_class ch ON ch.oid = c.conrelid JOIN pg_class pa ON pa.oid = c.confrelid"
            " JOIN pg_namespace ns ON ns.oid = ch.relnamespace"
            " WHERE c.contype = 'f' AND ns.nspname = current_schema() AND LOWER(ch.relname) = LOWER(?)"
            " ORDER BY c.conname");
    case ForeignKeyListing::None: break;
    }
    return QString();
}

QString Dialect::foreignKeysEnforcedQuery() const
{
    return kind_ == StoreKind::SQLite ? QStringLiteral("PRAGMA foreign_keys") : QString();
}

bool Dialect::failuresNameForeignKeys() const { return kind_ != StoreKind::SQLite; }

StoreFailure Dialect::classify(long number, const QString& state) const
{
    // PostgreSQL is classified by SQLSTATE alone; SQLite and SQL Server by the native number
    // alone.
    if (kind_ == StoreKind::PostgreSQL) {
        // deadlock_detected, lock_not_available; foreign_key_violation, restrict_violation.
        if (state == QLatin1String("40P01") || state == QLatin1String("55P03")) return StoreFailure::Busy;
        if (state == QLatin1String("23503") || state == QLatin1String("23001")) return StoreFailure::ForeignKey;
    } else if (kind_ == StoreKind::SQLite) {
        if (number == 787) return StoreFailure::ForeignKey;   // SQLITE_CONSTRAINT_FOREIGNKEY
    } else if (kind_ == StoreKind::SqlServer) {
        if (number == 1222 || number == 1205) return StoreFailure::Busy;   // lock time-out, deadlock victim
    }
    // Jet and Odbc failures are always Other.
    return StoreFailure::Other;
}

QString Dialect::openFilesQuery() const
{
    // Only a SQLite connection can list the files it has open.
    return kind_ == StoreKind::SQLite ? QStringLiteral("PRAGMA database_list") : QString();
}

QStringList Dialect::identityQueries() const
{
    // Two queries, tried in turn: the first reads the cluster's system identifier, the second the
    // server address and port.
    if (kind_ == StoreKind::PostgreSQL)
        return {QStringLiteral("SELECT CAST(system_identifier AS VARCHAR(30)), current_database() FROM pg_control_system()"),
                QStringLiteral("SELECT COALESCE(CAST(inet_server_addr() AS VARCHAR(60)), ''), "
                               "COALESCE(inet_server_port(), 0), current_database()")};
    if (kind_ == StoreKind::SqlServer) return {QStringLiteral("SELECT @@SERVERNAME, DB_NAME()")};
    // MySQL is recognised by its product, because its kind is Odbc.
    if (product_ == kMySQL)
        return {QStringLiteral("SELECT @@server_uuid, DATABASE()"), QStringLiteral("SELECT @@hostname, @@port, DATABASE()")};
    return {};
}

}  // namespace brevix
