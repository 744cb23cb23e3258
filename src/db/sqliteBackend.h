#pragma once
// The SQLite backend's own handle, for the benchmark and the tests that trace the statements the
// program runs or look at their plans (the program itself never needs it), and its binder, which
// the journal's own statements share.
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace brevix {

class Connection;

// The SQLite handle of an open connection to a SQLite file; null for any other connection.
sqlite3* SqliteHandle(const Connection& connection);

// Binds value to parameter index (from 1) of stmt: a null as NULL, a byte array as a blob, numbers
// as themselves, a date in the form the store keeps dates in ("YYYY-MM-DD HH:MM:SS", with the
// milliseconds when it has some) so that it compares with them as text, anything else as its
// text. Gives SQLite's result code.
int BindSqliteValue(sqlite3_stmt* stmt, int index, const QVariant& value);

}  // namespace brevix
