#pragma once
// What the ODBC driver manager (unixODBC) knows: its installed drivers (odbcinst.ini, through
// SQLDrivers) and its data sources (odbc.ini, through SQLDataSources). Each call opens an ODBC
// environment of its own for the look-up and frees it again. In a build without ODBC there is
// no driver manager to ask: the lists are empty and every driver counts as installed, so the
// failure comes, clearly, when a connection opens.
#include <QString>
#include <QStringList>

namespace brevix {

// ODBC drivers known to the driver manager (empty when this build has no ODBC).
QStringList InstalledOdbcDrivers();
// True when name is an installed ODBC driver, or a path to an existing driver library (a stat of
// that file).
bool OdbcDriverInstalled(const QString& name);
// The library of an installed ODBC driver (its "Driver" attribute); empty when the driver manager
// lists none.
QString OdbcDriverLibrary(const QString& name);
// The driver a data source is set up with; empty when there is no such data source.
QString OdbcDataSourceDriver(const QString& dsn);

}  // namespace brevix
