#pragma once
// psqlODBC, the PostgreSQL ODBC driver, rolls back on its own when a statement fails inside a
// transaction: by default it wraps every statement in a savepoint of its own (one more round trip
// each) and, at its "transaction" level, throws the whole transaction away, after which later
// statements and the commit still report success. The program rolls back itself, at the first
// failure or to its own savepoint, so it runs psqlODBC with the level that leaves the rollback to
// the application: "Protocol=7.4-0" (the part before the dash is ignored by current drivers).
#include <QString>

namespace brevix {

// The ODBC connection string QODBC opens, with psqlODBC's rollback on errors left to the program
// when the string leads to psqlODBC (through Driver=, a DSN or a driver library's path); any other
// string unchanged. A "Protocol" the string sets is replaced.
QString WithRollbackLeftToProgram(const QString& odbcConnectionString);

// True when an ODBC driver, by its name in the driver manager or its library's path, is psqlODBC.
bool IsPsqlOdbcDriver(const QString& driver);

}  // namespace brevix
