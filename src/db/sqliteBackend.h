#pragma once
// The SQLite backend's own handle, for the benchmark and the tests that trace the statements the
// program runs or look at their plans. The program itself never needs it.
struct sqlite3;

namespace brevix {

class Connection;

// The SQLite handle of an open connection to a SQLite file; null for any other connection.
sqlite3* SqliteHandle(const Connection& connection);

}  // namespace brevix
