/*
 * Reads each table's column traits, primary key columns and foreign keys with the dialect's
 * catalogue queries. It caches them per connection serial in a process-wide map guarded by one
 * mutex, keyed by lower-case table name. ForeignKeysAmong keeps the cached keys whose parent is
 * also listed, and the locking helpers run the dialect's statements. ClassifyFailure pairs an
 * error with the driver's last SQLSTATE only when their texts match.
 */
#include "db/storeCatalog.h"

#include "db/backend.h"
#include "db/connection.h"
#include "platform/runError.h"

#include <map>
#include <mutex>

namespace brevix {

namespace {

// What the catalogue of one open connection said, table by table (lower case).
struct Kept {
    std::map<QString, ColumnTraits> traits;
    std::map<QString, QStringList> keys;
    std::map<QString, std::vector<ForeignKey>> foreignKeys;   // by child table
};

// Guards every read and write of the map returned by KeptByConnection.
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
    // Lower case, so "Orders" and "orders" share one cached entry.
    const QString name = table.toLower();
    {
        const std::lock_guard<std::mutex> lock(keptMutex);
        const auto& kept = KeptByConnection()[serial].*member;
        const auto found = kept.find(name);
        if (found != kept.end()) return found->second;
    }
    // The catalogue is read outside the lock, so a slow query never holds the mutex. Two callers
    // may both read, and the later one stores its own value over the first.
    T value = read(cnt, table);
    // Serial 0 (no backend) is never stored, so such a connection reads the catalogue on every
    // call.
    if (serial != 0) {
        const std::lock_guard<std::mutex> lock(keptMutex);
        (KeptByConnection()[serial].*member)[name] = value;
    }
    return value;
}

// Declared ahead so the public functions below can name these readers, which are defined later in
// the anonymous namespace.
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
    // An unknown code comes back upper-cased, so "x" gives "X".
    return found != names.end() ? found->second : code.toUpper();
}

}  // namespace

QString QuotedName(const Connection& cnt, const QString& name)
{
    return cnt.dialect().quotedName(name);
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
    const QString query = cnt.dialect().columnTraitsQuery();
    // An empty query means the dialect reads no traits, giving empty lists and identityAlways
    // false.
    if (query.isEmpty()) return traits;
    Recordset rs = cnt.executePrepared(query, {table});
    for (; !rs.eof(); rs.moveNext()) {
        // Column 0 is the column's name, and columns 1 to 3 are flags. identityAlways becomes true
        // if any row sets it.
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
    // Without identity columns, before, after and overriding all stay empty.
    if (traits.identities.isEmpty()) return insert;
    const Dialect dialect = cnt.dialect();
    insert.before = dialect.identityInsertOn(table);
    insert.after = dialect.identityInsertOff(table);
    if (traits.identityAlways) insert.overriding = QStringLiteral(" OVERRIDING SYSTEM VALUE");
    return insert;
}

namespace {

QStringList ReadKeyColumns(Connection& cnt, const QString& table)
{
    QStringList keys;
    Recordset rs = cnt.executePrepared(cnt.dialect().keyColumnsQuery(), {table});
    // A query that yields no open recordset gives an empty key list rather than failing.
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) keys << rs.text(0);
    if (rs.isOpen()) rs.close();
    return keys;
}

std::vector<ForeignKey> ReadForeignKeys(Connection& cnt, const QString& table)
{
    std::vector<ForeignKey> keys;
    const Dialect dialect = cnt.dialect();
    const ForeignKeyListing listing = dialect.foreignKeyListing();
    // Rows of one key share the id in column 0 and must be adjacent. For ids 0, 0, 1 the result is
    // two keys, the first with two column pairs.
    if (listing == ForeignKeyListing::PerColumn) {
        // "to" empty where the key names the parent's primary key.
        Recordset rs = cnt.executePrepared(dialect.foreignKeysQuery(), {table});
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
            // An all-empty "to" list means the parent's primary key. It is read here directly,
            // outside the cache. The name then becomes, for example,
            // "orders(customer_id)->customers".
            if (key.parentColumns.join(QString()).isEmpty()) key.parentColumns = ReadKeyColumns(cnt, key.parent);
            key.name = QStringLiteral("%1(%2)->%3").arg(key.child, key.childColumns.join(QStringLiteral(", ")), key.parent);
        }
    } else if (listing == ForeignKeyListing::PerKey) {
        Recordset rs = cnt.executePrepared(dialect.foreignKeysQuery(), {table});
        for (; !rs.eof(); rs.moveNext()) {
            ForeignKey key;
            key.name = rs.text(0);
            key.child = rs.text(1);
            key.parent = rs.text(2);
            // Column lists arrive comma-separated and are split without trimming.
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
    const QString query = cnt.dialect().foreignKeysEnforcedQuery();
    // With no query to ask, enforcement is assumed to be on.
    if (query.isEmpty()) return true;
    Recordset rs = cnt.execute(query);
    // A query that returns no row counts as not enforced.
    const bool on = !rs.eof() && rs.field(0).toInt() != 0;
    rs.close();
    return on;
}

}  // namespace

std::vector<ForeignKey> ForeignKeysAmong(Connection& cnt, const QStringList& tables)
{
    std::vector<ForeignKey> among;
    // When keys are not enforced, nothing is read or cached.
    if (!EnforcesForeignKeys(cnt)) return among;
    for (const QString& table : tables)
        for (const ForeignKey& key : KeptOr(cnt, table, &Kept::foreignKeys, &ReadForeignKeys))
            if (tables.contains(key.parent, Qt::CaseInsensitive)) among.push_back(key);
    return among;
}

void ReadCatalogue(Connection& cnt, const QStringList& tables)
{
    for (const QString& table : tables) {
        // The results are discarded, and each call only fills the cache for later lookups.
        ColumnTraitsOf(cnt, table);
        KeyColumns(cnt, table);
        KeptOr(cnt, table, &Kept::foreignKeys, &ReadForeignKeys);
    }
}

bool LockTablesForWriting(Connection& cnt, const QStringList& tables)
{
    try {
        for (const QString& statement : cnt.dialect().lockTables(tables)) {
            Recordset rs = cnt.execute(statement);
            if (rs.isOpen()) rs.close();
        }
    } catch (const RunError& error) {
        // Only a Busy failure becomes false. Any other failure propagates unchanged.
        if (ClassifyFailure(cnt, error) == StoreFailure::Busy) return false;
        throw;
    }
    return true;
}

QString ForeignKeyOfFailure(Connection& cnt, const QStringList& tables, const QString& text)
{
    // Dialects whose failure texts name keys return only a matched name, never the fallback list.
    const bool named = cnt.dialect().failuresNameForeignKeys();
    QStringList names;
    for (const ForeignKey& key : ForeignKeysAmong(cnt, tables)) {
        // The first key whose name appears in double quotes in the text wins at once, matched
        // ignoring case.
        if (text.contains(QLatin1Char('"') + key.name + QLatin1Char('"'), Qt::CaseInsensitive)) return key.name;
        // Duplicates are skipped, so each name appears once in the joined fallback.
        if (!named && !names.contains(key.name)) names << key.name;
    }
    return names.join(QStringLiteral("、"));
}

void EndTableLocks(Connection& cnt)
{
    for (const QString& statement : cnt.dialect().endTableLocks()) cnt.execute(statement);
}

StoreFailure ClassifyFailure(const Connection& cnt, const RunError& error)
{
    // The SQLSTATE the server's driver reported with it, where this is that failure.
    const FailureState last = LastFailureState();
    // The SQLSTATE is used only when the last recorded failure's text equals this error's
    // description. Otherwise classify receives an empty state.
    const QString state = last.text == error.description() ? last.state : QString();
    return cnt.dialect().classify(error.number(), state);
}

}  // namespace brevix
