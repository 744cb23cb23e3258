#pragma once
// What a store's own catalogue says of its tables, and the SQL that differs between database
// products when rows are written back exactly: quoted names, the columns an insert must leave to
// the database or may only write when told, key columns, and locking tables against writers. Each
// asks the open connection which product it reaches; a product none of these knows gets the
// standard form (or nothing, where there is none).
#include <QString>
#include <QStringList>

namespace brevix {

class Connection;

// A column name quoted for cnt's database ("Group" stays a name, not a keyword).
QString QuotedName(const Connection& cnt, const QString& name);

// What the store says of table's columns that an insert cannot simply write: those it computes
// itself, and an identity it fills unless told otherwise. Empty for a product whose catalogue is
// not read.
struct ColumnTraits {
    QStringList generated;
    QStringList identities;
    bool identityAlways = false;   // GENERATED ALWAYS AS IDENTITY: an insert must override it
};
ColumnTraits ColumnTraitsOf(Connection& cnt, const QString& table);

// The statements around an insert into table that gives an identity column its own value: before
// and after (both empty where the product needs none), and what follows the column list
// (" OVERRIDING SYSTEM VALUE" for an identity generated always).
struct IdentityInsert {
    QString before, after, overriding;
};
IdentityInsert IdentityInsertOf(const Connection& cnt, const QString& table, const ColumnTraits& traits);

// The columns of table's primary key, in key order, as the store's catalogue names them; empty
// when the table has none.
QStringList KeyColumns(Connection& cnt, const QString& table);

// Inside the transaction open on cnt, takes the write lock of tables until it ends: readers go on,
// writers wait for the commit. On PostgreSQL "LOCK TABLE ... IN SHARE ROW EXCLUSIVE MODE", on SQL
// Server an update lock held on each table; nothing on SQLite, whose BEGIN IMMEDIATE has taken the
// whole file's, nor on a product without table locks.
void LockTablesForWriting(Connection& cnt, const QStringList& tables);

}  // namespace brevix
