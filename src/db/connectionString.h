#pragma once
// Connection strings in the "Key=Value;Key=Value" form of the store's settings: the parser, the
// ODBC form and the password mask. Text in, text out: nothing here reads a file, a global or the
// driver manager, so the fuzz target links this alone (the db_connectionString library). Where a
// string leads is providerMapping.h; which ODBC drivers are installed, odbcDrivers.h.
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

// A value as an ODBC connection string holds it: bare, or in braces ("}}" inside) when it holds
// ";", a brace, blanks at either end, or opens with a quote (read back as a quoted value).
QString QuoteOdbcValue(const QString& value);

// The text with the value of every "Password=" and "Pwd=" part replaced by "***", for any text
// that may reach a log or a box.
QString MaskPasswords(const QString& text);

}  // namespace brevix
