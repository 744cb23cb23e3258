#pragma once
// What a store's own catalogue says of its tables, and the SQL that differs between database
// products when rows are written back exactly: quoted names, the columns an insert must leave to
// the database or may only write when told, key columns, and locking tables against writers. Each
// takes its SQL from the connection's dialect (db/dialect.h); a product none of the dialects knows
// gets the standard form (or nothing, where there is none).
#include "db/dialect.h"

#include <QString>
#include <QStringList>

namespace brevix {

class Connection;
class RunError;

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

// A foreign key between two tables, as the store enforces it on cnt: the child's columns refer to
// the parent's, and what a deletion or change of a parent row does to its children ("CASCADE",
// "SET NULL", "SET DEFAULT", "RESTRICT" or "NO ACTION").
struct ForeignKey {
    QString name;                  // the constraint's name; "child(columns)->parent" where it has none
    QString child, parent;         // as the catalogue spells them
    QStringList childColumns, parentColumns;
    QString onDelete, onUpdate;
    bool deferred = false;         // DEFERRABLE INITIALLY DEFERRED: checked at the commit
};
// The foreign keys the store enforces whose child and parent are both among tables (in any letter
// case). Empty on a product whose catalogue is not read, and on SQLite while the connection does not
// enforce foreign keys (PRAGMA foreign_keys, off unless the connection turns it on).
std::vector<ForeignKey> ForeignKeysAmong(Connection& cnt, const QStringList& tables);

// Reads what the catalogue says of tables (column traits, keys, foreign keys) into what is kept for
// cnt's open connection, where it is not kept yet.
void ReadCatalogue(Connection& cnt, const QStringList& tables);

// Inside the transaction open on cnt, takes the write lock of all of tables until it ends, or none:
// readers go on, writers wait for the commit. False, with the transaction to be rolled back, when a
// lock is held by another connection: the caller never waits holding one lock for another. On
// PostgreSQL "LOCK TABLE ... IN SHARE ROW EXCLUSIVE MODE NOWAIT", every later wait of the
// transaction for a row lock bounded by a short lock_timeout; on SQL Server an update lock on each
// table without waiting (SET LOCK_TIMEOUT), later waits bounded the same way until
// EndTableLocks; nothing on SQLite, whose BEGIN IMMEDIATE has taken the whole file's, nor on a
// product without table locks.
bool LockTablesForWriting(Connection& cnt, const QStringList& tables);
// After the transaction of LockTablesForWriting ended: the connection's waits are its own again.
void EndTableLocks(Connection& cnt);

// What a store's failure (StoreFailure, db/dialect.h) says of a correction.
StoreFailure ClassifyFailure(const Connection& cnt, const RunError& error);
// The foreign key among tables that a failure of that kind (its text) is about: the one the text
// names (PostgreSQL), else, where the store's text names none (SQLite), every foreign key among
// them; empty when none of them is.
QString ForeignKeyOfFailure(Connection& cnt, const QStringList& tables, const QString& text);

}  // namespace brevix
