#pragma once
// The one connection to the store's POS database and the SQL dialect of its type.
#include "db/dataAccess.h"

#include <QString>
#include <memory>

namespace brevix {

extern std::unique_ptr<Connection> gCNT;   // always an object after basADODB_InitINIgCNT, open or not
extern QString gConnStr;
extern QString gDBPassword;
extern QString gSqlNow;
extern QString gSqlWild;
extern QString gDBName;

bool basADODB_InitINIgCNT();
bool ConnectADO(const QString& connectionString, std::unique_ptr<Connection>& connection);
void basADODB_SetDBType();

}  // namespace brevix
