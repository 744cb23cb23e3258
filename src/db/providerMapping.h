#pragma once
// Where a store's connection string leads: its provider's Qt driver and what that driver is
// opened with. Unlike the parser (connectionString.h) this looks at the machine: it stats the
// database files a string names (relative to the program's data folder), reads a file DSN's
// [ODBC] section, asks Qt SQL whether the QOCI driver is there, and writes warnings to the error
// log. Where the string names no driver it takes the system's (providerDrivers.h) from the driver
// manager's list; whether the driver is there the backend that opens the connection asks.
#include <QString>

namespace brevix {

// Where a connection string leads: the Qt driver and what it is opened with.
struct DriverTarget {
    QString provider;        // the Provider value as written ("MSDASQL" when the string names none)
    QString qtDriver;        // "QSQLITE", "QODBC", "QOCI"
    QString databaseName;    // the file (QSQLITE), the ODBC connection string (QODBC) or the service (QOCI)
    QString userName;        // QOCI only
    QString password;        // QOCI only
    QString odbcDriver;      // the ODBC driver the string relies on, empty for a DSN or no ODBC
};

// Maps a connection string onto its driver. File names are taken relative to the folder of
// the settings (the program folder of a portable run). A file DSN is read in, and warned of
// (WarnOfReadablePassword) when others can read its password.
// Throws a RunError for an empty string, an unknown provider, a missing file, and a provider
// that has no driver to run on.
DriverTarget MapConnectionString(const QString& connectionString);

// When file, which gave connectionString, can be read by other users (it stats the file) and the
// string carries a password, writes a warning to the error log under routine, with the passwords
// masked. The program goes on: the warning tells the administrator to make the file private.
void WarnOfReadablePassword(const QString& routine, const QString& file, const QString& connectionString);

}  // namespace brevix
