#pragma once
// The SQL of one kind of store: everything the program writes differently for SQLite, PostgreSQL,
// SQL Server, another server reached through ODBC, or an Access file. A connection owns the dialect
// of its store (Connection::dialect): chosen from its provider while it is closed, and from the
// product its driver reports once it is open. Nothing outside this file compares product names.
#include "db/providers.h"

#include <QString>
#include <QStringList>

namespace brevix {

enum class StoreKind {
    SQLite,       // a SQLite file
    PostgreSQL,   // a PostgreSQL server, reached through ODBC
    SqlServer,    // SQL Server, through its own providers or ODBC
    Odbc,         // another server, through ODBC or a provider of its own (Oracle's)
    Jet,          // an Access file
};

// What a store's failure says of a correction: another connection held a lock it needed (a lock
// time-out, a deadlock), or a foreign key refused its change; anything else is Other.
enum class StoreFailure { Other, Busy, ForeignKey };

// How a store's catalogue lists its foreign keys.
enum class ForeignKeyListing {
    None,        // it is not read
    PerColumn,   // a row per column of each key: id, parent, child column, parent column (empty
                 // for the parent's primary key), on update, on delete
    PerKey,      // a row per key: name, child, parent, child columns and parent columns (each joined
                 // by ","), on delete and on update (as catalogue codes), deferred (1 or 0)
};

class Dialect {
public:
    // The dialect of a connection through provider (as the connection string names it) to product
    // (as Connection::product() names the database an open connection reaches; empty while it is
    // closed). fileStore: the connection is a SQLite file opened on its own library, which keeps
    // its dates as text.
    static Dialect Of(const QString& provider, const QString& product = QString(), bool fileStore = false);

    StoreKind kind() const { return kind_; }
    // False for a provider outside the table: such a string never opens, and its texts are empty.
    bool known() const { return known_; }

    // The texts start-up copies into the program's globals, as the provider's row gives them.
    QString sqlNow() const { return texts_.sqlNow; }             // the server's date and time
    QString sqlWild() const { return texts_.sqlWild; }           // the LIKE wildcard
    QString sqlDateDelim() const { return texts_.sqlDateDelim; } // "'", "#" or "TO_DATE"
    DBNameLabel dbNameLabel() const { return texts_.dbName; }

    // The savepoint statements, as the provider and product decide (ProviderSavepoints).
    SavepointStatements savepoints() const { return savepoints_; }
    // True when the store keeps dates as text (a SQLite file): a date is compared and captured as
    // the text it is stored as.
    bool keepsDatesAsText() const { return fileStore_; }
    // True when a read inside a transaction goes behind a savepoint, so that its failure can be
    // undone alone: on a server, where a failed statement spoils the whole transaction.
    bool readsBehindSavepoint() const { return savepoints_.any() && !fileStore_; }

    // The statement that begins a transaction where the driver's own begin would not do; empty
    // where it does. A SQLite file takes its write lock at the start ("BEGIN IMMEDIATE"), waiting
    // through the busy time-out while a till holds it: a transaction that read first and then
    // wrote would be refused the write at once.
    QString beginStatement() const;

    // A name quoted for the store ("Group" stays a name, not a keyword).
    QString quotedName(const QString& name) const;
    // True when one INSERT takes a list of rows.
    bool insertsManyRows() const;
    // The statements around an insert that gives table's identity column its own value; empty
    // where none is needed.
    QString identityInsertOn(const QString& table) const;
    QString identityInsertOff(const QString& table) const;

    // Inside a transaction, the statements that take the write lock of all of tables without
    // waiting (a lock another connection holds fails the statement at once), and from then on bound
    // every wait for a row lock to a short time. Empty where the store takes no table locks (a
    // SQLite file took the whole file's at the begin).
    QStringList lockTables(const QStringList& tables) const;
    // After that transaction ended: the connection's waits are its own again.
    QStringList endTableLocks() const;

    // The catalogue's column traits of the table bound to its one "?": per column its name, and 1
    // or 0 for generated, identity, identity generated always. Empty where it is not read.
    QString columnTraitsQuery() const;
    // The names of the primary key columns of the table bound to its one "?", in key order.
    QString keyColumnsQuery() const;
    // How the foreign keys of the table bound to its one "?" are read (query empty: not read).
    ForeignKeyListing foreignKeyListing() const;
    QString foreignKeysQuery() const;
    // A query whose first value says whether the connection enforces foreign keys; empty where
    // they always are.
    QString foreignKeysEnforcedQuery() const;
    // True when the store's failure text names the foreign key it is about (in double quotes).
    bool failuresNameForeignKeys() const;
    // What a failure with number and SQLSTATE state (empty where the driver reported none) says.
    StoreFailure classify(long number, const QString& state) const;

    // The product as the store's identity names it ("PostgreSQL|..."), as Connection::product()
    // gave it.
    QString product() const { return product_; }
    // The query whose rows name the files a SQLite connection has open (second value "main",
    // third the file); empty for a server.
    QString openFilesQuery() const;
    // The queries that name the server and database, each tried in turn; empty where the store has
    // none.
    QStringList identityQueries() const;

private:
    StoreKind kind_ = StoreKind::Odbc;
    bool known_ = false;
    bool fileStore_ = false;
    QString product_;
    DialectTexts texts_;
    SavepointStatements savepoints_;
};

}  // namespace brevix
