#pragma once
// psqlODBC, the PostgreSQL ODBC driver, rolls back on its own when a statement fails inside a
// transaction: by default it wraps every statement in a savepoint of its own (one more round trip
// each) and, at its "transaction" level, throws the whole transaction away, after which later
// statements and the commit still report success. The program rolls back itself, at the first
// failure or to its own savepoint, so it runs psqlODBC with the level that leaves the rollback to
// the application: "Protocol=7.4-0" (the part before the dash is ignored by current drivers).
#include <QString>

#include <functional>

namespace brevix {

// The ODBC connection string QODBC opens, with psqlODBC's rollback on errors left to the program
// when the string leads to psqlODBC (through Driver=, a DSN or a driver library's path); any other
// string unchanged. A "Protocol" the string sets is replaced.
QString WithRollbackLeftToProgram(const QString& odbcConnectionString);

// True when an ODBC driver, by its name in the driver manager or its library's path, is psqlODBC.
bool IsPsqlOdbcDriver(const QString& driver);

// How texts travel between the program and a PostgreSQL database. psqlODBC's Unicode driver takes
// wide characters and sets the session's client_encoding to UTF8, so the server converts from the
// database's encoding; its ANSI driver takes bytes in a client encoding it derives from the
// locale. A database of encoding SQL_ASCII keeps the bytes the programs wrote, in no encoding the
// server knows, and refuses to hand them to a UTF8 client unless they are UTF-8 ("invalid byte
// sequence for encoding UTF8"): there the session takes them as they are (client_encoding
// SQL_ASCII), and the program converts them from the store's code page.
struct PostgresTexts {
    QString clientEncoding;   // to set for the session; empty keeps the driver's
    QString codePage;         // texts as bytes of this code page; empty for wide characters
};
// wideDriver: the driver converts wide characters itself; codePage: the store's code page as the
// settings name it (may be empty); serverEncoding: asks the server for the database's encoding,
// called only when a code page is named.
PostgresTexts ChoosePostgresTexts(bool wideDriver, const QString& codePage, const std::function<QString()>& serverEncoding);

}  // namespace brevix
