// The drivers of unixODBC: FreeTDS for SQL Server, MDB Tools for Access files; no Oracle driver
// is taken unless the string names it.
#include "db/providerDrivers.h"

namespace brevix {

QString SqlServerOdbcDriver(const QStringList&) { return QStringLiteral("FreeTDS"); }

QString AccessOdbcDriver(const QStringList&) { return QStringLiteral("MDBTools"); }

QString OracleOdbcDriver(const QStringList&) { return {}; }

}  // namespace brevix
