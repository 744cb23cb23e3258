#pragma once
// Opening the store connection gCNT at start, and the SQL dialect of its database type.
#include "db/connection.h"

#include <QString>
#include <memory>

namespace brevix {

// Reads the connection string "GCNT" and the store's code page "DBCodePage" of the settings, asks for a SQL Server password the string
// lacks, opens gCNT and sets the dialect values. False, with the failure in the error log, when no
// connection results; start-up goes on either way.
bool basADODB_InitINIgCNT();
// A new connection object in connection, opened with the string; false (logged) when it is not open.
bool ConnectADO(const QString& connectionString, std::unique_ptr<Connection>& connection);
// Sets gSqlNow, gSqlWild, gSqlDateDelim and gDBName from the dialect of gCNT (Connection::dialect:
// its provider's, while it is closed).
void basADODB_SetDBType();

}  // namespace brevix
