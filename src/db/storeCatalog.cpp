#include "db/storeCatalog.h"

#include "db/backend.h"
#include "db/connection.h"
#include "platform/runError.h"

#include <map>
#include <mutex>

namespace brevix {

namespace {

const QLatin1String kSQLite("SQLite");
const QLatin1String kPostgreSQL("PostgreSQL");
const QLatin1String kSqlServer("Microsoft SQL Server");

// How long a statement of a correction that holds the table locks may wait for a row lock another
// connection holds (a till's SELECT ... FOR UPDATE) before the correction gives up: the tills wait
// for the correction no longer than that and its statements.
const QLatin1String kRowLockWait("100ms");
const int kRowLockWaitMs = 100;

// What the catalogue of one open connection said, table by table (lower case).
struct Kept {
    std::map<QString, ColumnTraits> traits;
    std::map<QString, QStringList> keys;
    std::map<QString, std::vector<ForeignKey>> foreignKeys;   // by child table
};

std::mutex keptMutex;
std::map<quint64, Kept>& KeptByConnection()
{
    static std::map<quint64, Kept> kept;
    return kept;
}

// The value kept for cnt's connection and table in member, read by read where none is kept yet.
template <class T>
T KeptOr(Connection& cnt, const QString& table, std::map<QString, T> Kept::*member, T (*read)(Connection&, const QString&))
{
    const ConnectionBackend* backend = BackendOf(cnt);
    const quint64 serial = backend ? backend->serial : 0;
    const QString name = table.toLower();
    {
        const std::lock_guard<std::mutex> lock(keptMutex);
        const auto& kept = KeptByConnection()[serial].*member;
        const auto found = kept.find(name);
        if (found != kept.end()) return found->second;
    }
    T value = read(cnt, table);
    if (serial != 0) {
        const std::lock_guard<std::mutex> lock(keptMutex);
        (KeptByConnection()[serial].*member)[name] = value;
    }
    return value;
}

ColumnTraits ReadColumnTraits(Connection& cnt, const QString& table);
QStringList ReadKeyColumns(Connection& cnt, const QString& table);
std::vector<ForeignKey> ReadForeignKeys(Connection& cnt, const QString& table);

// The words a catalogue uses for a foreign key's action, as SQL spells them.
QString ActionName(const QString& code)
{
    static const std::map<QString, QString> names = {{QStringLiteral("a"), QStringLiteral("NO ACTION")},
                                                     {QStringLiteral("r"), QStringLiteral("RESTRICT")},
                                                     {QStringLiteral("c"), QStringLiteral("CASCADE")},
                                                     {QStringLiteral("n"), QStringLiteral("SET NULL")},
                                                     {QStringLiteral("d"), QStringLiteral("SET DEFAULT")}};
    const auto found = names.find(code);
    return found != names.end() ? found->second : code.toUpper();
}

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
    return KeptOr(cnt, table, &Kept::traits, &ReadColumnTraits);
}

QStringList KeyColumns(Connection& cnt, const QString& table)
{
    return KeptOr(cnt, table, &Kept::keys, &ReadKeyColumns);
}

namespace {

ColumnTraits ReadColumnTraits(Connection& cnt, const QString& table)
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

}  // namespace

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

namespace {

QStringList ReadKeyColumns(Connection& cnt, const QString& table)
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

std::vector<ForeignKey> ReadForeignKeys(Connection& cnt, const QString& table)
{
    std::vector<ForeignKey> keys;
    const QString product = cnt.product();
    if (product == kSQLite) {
        // One row per column of each key, "to" empty where the key names the parent's primary key.
        Recordset rs = cnt.executePrepared(QStringLiteral("SELECT id, \"table\", \"from\", \"to\", on_update, on_delete"
                                                          " FROM pragma_foreign_key_list(?) ORDER BY id, seq"),
                                           {table});
        long id = -1;
        for (; !rs.eof(); rs.moveNext()) {
            if (rs.field(0).toLongLong() != id) {
                id = rs.field(0).toLongLong();
                ForeignKey key;
                key.child = table;
                key.parent = rs.text(1);
                key.onUpdate = rs.text(4).toUpper();
                key.onDelete = rs.text(5).toUpper();
                keys.push_back(key);
            }
            keys.back().childColumns << rs.text(2);
            keys.back().parentColumns << rs.text(3);
        }
        rs.close();
        for (ForeignKey& key : keys) {
            if (key.parentColumns.join(QString()).isEmpty()) key.parentColumns = ReadKeyColumns(cnt, key.parent);
            key.name = QStringLiteral("%1(%2)->%3").arg(key.child, key.childColumns.join(QStringLiteral(", ")), key.parent);
        }
    } else if (product == kPostgreSQL) {
        Recordset rs = cnt.executePrepared(
            QStringLiteral("SELECT c.conname, ch.relname, pa.relname,"
                           " (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(c.conkey) WITH ORDINALITY k(num, n)"
                           "   JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.num),"
                           " (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(c.confkey) WITH ORDINALITY k(num, n)"
                           "   JOIN pg_attribute a ON a.attrelid = c.confrelid AND a.attnum = k.num),"
                           " c.confdeltype::text, c.confupdtype::text, CASE WHEN c.condeferred THEN 1 ELSE 0 END"
                           " FROM pg_constraint c JOIN pg_class ch ON ch.oid = c.conrelid JOIN pg_class pa ON pa.oid = c.confrelid"
                           " JOIN pg_namespace ns ON ns.oid = ch.relnamespace"
                           " WHERE c.contype = 'f' AND ns.nspname = current_schema() AND LOWER(ch.relname) = LOWER(?)"
                           " ORDER BY c.conname"),
            {table});
        for (; !rs.eof(); rs.moveNext()) {
            ForeignKey key;
            key.name = rs.text(0);
            key.child = rs.text(1);
            key.parent = rs.text(2);
            key.childColumns = rs.text(3).split(QLatin1Char(','));
            key.parentColumns = rs.text(4).split(QLatin1Char(','));
            key.onDelete = ActionName(rs.text(5));
            key.onUpdate = ActionName(rs.text(6));
            key.deferred = rs.field(7).toInt() != 0;
            keys.push_back(key);
        }
        rs.close();
    }
    return keys;
}

bool EnforcesForeignKeys(Connection& cnt)
{
    if (cnt.product() != kSQLite) return true;
    Recordset rs = cnt.execute(QStringLiteral("PRAGMA foreign_keys"));
    const bool on = !rs.eof() && rs.field(0).toInt() != 0;
    rs.close();
    return on;
}

}  // namespace

std::vector<ForeignKey> ForeignKeysAmong(Connection& cnt, const QStringList& tables)
{
    std::vector<ForeignKey> among;
    if (!EnforcesForeignKeys(cnt)) return among;
    for (const QString& table : tables)
        for (const ForeignKey& key : KeptOr(cnt, table, &Kept::foreignKeys, &ReadForeignKeys))
            if (tables.contains(key.parent, Qt::CaseInsensitive)) among.push_back(key);
    return among;
}

void ReadCatalogue(Connection& cnt, const QStringList& tables)
{
    for (const QString& table : tables) {
        ColumnTraitsOf(cnt, table);
        KeyColumns(cnt, table);
        KeptOr(cnt, table, &Kept::foreignKeys, &ReadForeignKeys);
    }
}

bool LockTablesForWriting(Connection& cnt, const QStringList& tables)
{
    const QString product = cnt.product();
    try {
        if (product == kPostgreSQL) {
            cnt.execute(QStringLiteral("SET LOCAL lock_timeout = '%1'").arg(kRowLockWait));
            cnt.execute(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE NOWAIT").arg(tables.join(QStringLiteral(", "))));
        } else if (product == kSqlServer) {
            // An update lock on the whole table, held to the commit: readers go on, writers wait.
            cnt.execute(QStringLiteral("SET LOCK_TIMEOUT 0"));
            for (const QString& table : tables)
                cnt.execute(QStringLiteral("SELECT TOP 1 1 FROM %1 WITH (UPDLOCK, TABLOCK, HOLDLOCK)").arg(table)).close();
            cnt.execute(QStringLiteral("SET LOCK_TIMEOUT %1").arg(kRowLockWaitMs));
        }
    } catch (const RunError& error) {
        if (ClassifyFailure(cnt, error) == StoreFailure::Busy) return false;
        throw;
    }
    return true;
}

QString ForeignKeyOfFailure(Connection& cnt, const QStringList& tables, const QString& text)
{
    const bool named = cnt.product() != kSQLite;
    QStringList names;
    for (const ForeignKey& key : ForeignKeysAmong(cnt, tables)) {
        if (text.contains(QLatin1Char('"') + key.name + QLatin1Char('"'), Qt::CaseInsensitive)) return key.name;
        if (!named && !names.contains(key.name)) names << key.name;
    }
    return names.join(QStringLiteral("、"));
}

void EndTableLocks(Connection& cnt)
{
    if (cnt.product() == kSqlServer) cnt.execute(QStringLiteral("SET LOCK_TIMEOUT -1"));
}

StoreFailure ClassifyFailure(const Connection& cnt, const RunError& error)
{
    const QString product = cnt.product();
    const long number = error.number();
    // The SQLSTATE the server's driver reported with it, where this is that failure.
    const FailureState last = LastFailureState();
    const QString state = last.text == error.description() ? last.state : QString();
    if (product == kPostgreSQL) {
        // deadlock_detected, lock_not_available; foreign_key_violation, restrict_violation.
        if (state == QLatin1String("40P01") || state == QLatin1String("55P03")) return StoreFailure::Busy;
        if (state == QLatin1String("23503") || state == QLatin1String("23001")) return StoreFailure::ForeignKey;
    } else if (product == kSQLite) {
        if (number == 787) return StoreFailure::ForeignKey;   // SQLITE_CONSTRAINT_FOREIGNKEY
    } else if (product == kSqlServer) {
        if (number == 1222 || number == 1205) return StoreFailure::Busy;   // lock time-out, deadlock victim
    }
    return StoreFailure::Other;
}

}  // namespace brevix
