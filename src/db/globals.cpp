// The settings and dialect globals of the database area, with the values they hold until start-up
// sets them.
#include "db/connection.h"
#include "db/literals.h"

namespace brevix {

QString gSqlDateDelim = QStringLiteral("'");
QString gOpDate;

std::unique_ptr<Connection> gCNT;
QString gConnStr;
QString gDBPassword;
QString gDBCodePage;
QString gSqlNow;
QString gSqlWild;
QString gDBName;

Connection& StoreConnection()
{
    if (!gCNT) throw ConnectionClosedError();
    return *gCNT;
}

}  // namespace brevix
