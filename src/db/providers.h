#pragma once
// The providers a store's connection string may name, in one table. A provider's row decides the
// database behind it (so the Qt driver the connection opens with), the SQL dialect of that
// database, and whether the start-up asks for a password the string lacks; the three can't
// disagree because nothing else compares provider names.
#include <QString>
#include <QStringList>

namespace brevix {

enum class StoreDatabase { SqlServer, Oracle, Odbc, Jet, SQLite };

// What the label gDBName is made of.
enum class DBNameLabel {
    Unchanged,              // left as it was
    DataSource,             // the connection's "Data Source"
    DataSourceAndCatalog,   // "Data Source", "-", "Initial Catalog"
};

// How a database sets a savepoint inside a transaction and rolls back to it.
enum class Savepoints {
    None,        // it has none: a correction writes its audit row after the commit
    Standard,    // "SAVEPOINT name" and "ROLLBACK TO SAVEPOINT name"
    SqlServer,   // "SAVE TRANSACTION name" and "ROLLBACK TRANSACTION name"
    OfServer,    // an ODBC source: those of the server the driver reports it reaches
};

// The statements of a savepoint inside a transaction, each followed by the savepoint's name. Both
// are empty when the database has none.
struct SavepointStatements {
    QString set;          // "SAVEPOINT"; SQL Server's "SAVE TRANSACTION"
    QString rollBackTo;   // "ROLLBACK TO SAVEPOINT"; SQL Server's "ROLLBACK TRANSACTION"
    bool any() const { return !set.isEmpty() && !rollBackTo.isEmpty(); }
};

// The texts of a provider's dialect that start-up copies into the program's globals (Dialect).
struct DialectTexts {
    QString sqlNow;         // the server's current date and time, placed unquoted into statements
    QString sqlWild;        // the LIKE wildcard
    QString sqlDateDelim;   // how a date literal is written: "'", "#" or "TO_DATE"
    DBNameLabel dbName = DBNameLabel::Unchanged;
    Savepoints savepoints = Savepoints::None;
};

struct ProviderInfo {
    StoreDatabase database;
    // The provider names that lead here, as their installers register them. A name matches in any
    // letter case and with any version suffix ("SQLOLEDB.1", "SQLNCLI11", "Microsoft.ACE.OLEDB.16.0").
    QStringList names;
    bool anyNameStartingSo;   // also every provider whose name starts with one of names ("SQLite3")
    DialectTexts dialect;
    bool asksForPassword;     // the start-up asks for a password that the string does not carry
};

// The row of a provider name; nullptr when the table does not know it.
const ProviderInfo* FindProvider(const QString& provider);
// The names of every row, for a report on a provider that has none.
QStringList KnownProviderNames();

// The savepoint statements of a connection through provider to product (the database product the
// open connection reports, as Connection::product() names it): those of the provider's dialect, or
// for an ODBC source those of the product. None for a provider outside the table, or an ODBC source
// whose product is unknown. (In dialect.cpp, with the rest of what differs by product.)
SavepointStatements ProviderSavepoints(const QString& provider, const QString& product);

}  // namespace brevix
