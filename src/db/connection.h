#pragma once
// The one connection to the store's POS database and the SQL dialect of its type, set once at
// start (startup/storeConnection.h) and only read afterwards.
#include "db/dataAccess.h"

#include <QString>
#include <memory>

namespace brevix {

extern std::unique_ptr<Connection> gCNT;   // always an object after start-up, open or not
extern QString gConnStr;
extern QString gDBPassword;
// The store's code page from the settings (Connection::setCodePage); empty when not set.
extern QString gDBCodePage;
extern QString gSqlNow;
extern QString gSqlWild;
extern QString gDBName;

// gCNT, for every statement of the program. Throws the closed-connection failure (3709) when
// start-up made no connection object; a closed object fails at its first statement the same way.
Connection& StoreConnection();

}  // namespace brevix
