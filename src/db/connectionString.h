#pragma once
// Connection strings in the "Key=Value;Key=Value" form of the store's settings, and their mapping
// onto a Qt SQL driver.
#include <QString>
#include <QStringList>
#include <QVector>

namespace brevix {

// An ordered list of key/value pairs. Keys are compared without regard to case; blanks around
// keys and values are dropped; a value may be enclosed in double or single quotes (the quote
// doubled inside) or in braces ("}}" inside). When a key appears more than once the last one
// counts. Segments without "=" are ignored.
class ConnectionString {
public:
    struct Pair {
        QString key;     // as written
        QString value;   // unquoted
    };

    ConnectionString() = default;
    explicit ConnectionString(const QString& text);

    bool has(const QString& key) const;
    QString value(const QString& key) const;                // empty when absent
    // The first of keys that is present (synonyms such as "Data Source" / "Server").
    bool find(const QStringList& keys, QString* value) const;
    void set(const QString& key, const QString& value);    // replaces or appends
    void remove(const QString& key);
    const QVector<Pair>& pairs() const { return pairs_; }
    bool isEmpty() const { return pairs_.isEmpty(); }

    // "Key=Value;..." with values that need it in braces (ODBC's quoting).
    QString toOdbc() const;

    // The Provider value as written; "MSDASQL", the provider of a string that names none, when
    // there is no Provider part.
    QString provider() const;
    // A named property of the connection ("Data Source", "Initial Catalog") as the string holds
    // it, under its own name or a synonym the drivers take for it ("Server", "Servername", "DSN",
    // ... for the data source; "Database" for the catalog). Empty when the string holds none: a
    // property that was not given reads as empty text, it is never a failure.
    QString property(const QString& name) const;

private:
    QVector<Pair> pairs_;
};

// The text with the value of every "Password=" and "Pwd=" part replaced by "***", for any text
// that may reach a log or a box.
QString MaskPasswords(const QString& text);

// When file, which gave connectionString, can be read by other users and the string carries a
// password, writes a warning to the error log under routine, with the passwords masked. The
// program goes on: the warning tells the administrator to make the file private.
void WarnOfReadablePassword(const QString& routine, const QString& file, const QString& connectionString);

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
// the settings (the program folder of a portable run).
// Throws a RunError for an empty string, an unknown provider, a missing file, and a provider
// that has no driver to run on.
DriverTarget MapConnectionString(const QString& connectionString);

// The name of the ODBC driver that the SQL Server provider uses when the string names none.
inline const QString kDefaultSqlServerOdbcDriver = QStringLiteral("FreeTDS");

// ODBC drivers known to the driver manager (empty when this build has no ODBC).
QStringList InstalledOdbcDrivers();
// True when name is an installed ODBC driver, or a path to an existing driver library.
bool OdbcDriverInstalled(const QString& name);
// The library of an installed ODBC driver (its "Driver" attribute); empty when the driver manager
// lists none.
QString OdbcDriverLibrary(const QString& name);
// The driver a data source is set up with; empty when there is no such data source.
QString OdbcDataSourceDriver(const QString& dsn);

}  // namespace brevix
