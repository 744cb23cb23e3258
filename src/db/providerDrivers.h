#pragma once
// The ODBC drivers the providers of a connection string run on, as this system has them
// (providerDrivers_posix.cpp, providerDrivers_windows.cpp). Each choice takes the list of
// installed drivers (InstalledOdbcDrivers()) and, when none fits, names the driver to install.
#include <QString>
#include <QStringList>

namespace brevix {

// SQL Server's providers (SQLOLEDB, SQLNCLI*, MSOLEDBSQL*) when the string names no driver.
QString SqlServerOdbcDriver(const QStringList& installed);
// Access files (Jet, ACE, the message catalogue).
QString AccessOdbcDriver(const QStringList& installed);
// Oracle's providers when Qt has no QOCI and the string names no driver; empty when there is no
// driver to take.
QString OracleOdbcDriver(const QStringList& installed);

}  // namespace brevix
