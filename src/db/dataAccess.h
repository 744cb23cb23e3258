#pragma once
// The data access layer: connection, result set and command, with the connection strings of the
// store's providers ("Provider=...;Data Source=...;..."). A SQLite store is reached through the
// SQLite C API, the servers through Qt SQL (backend.h). Every failure is thrown as a RunError
// (the driver's native code as its number where numeric).
#include "db/dialect.h"
#include "platform/runError.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace brevix {

class Statement;
class ResultBackend;
class ConnectionBackend;

// Field type codes of the result set, as callers test them.
enum FieldType : int {
    adInteger = 3,
    adDouble = 5,
    adDate = 7,
    adBoolean = 11,
    adBigInt = 20,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adVarBinary = 204,
};

// A value written as its text for the database to read as the type it names (adDBTimeStamp,
// adDBTime or adNumeric): a date and time or a time of day with its whole fraction, an exact
// decimal with its scale. The driver converts the text itself, so nothing is rounded on the way.
struct TypedText {
    QString text;
    int type = adVarChar;
};

// Where Recordset::readTexts writes its rows, each in place: the texts of a row's fields one after
// the other, one separator character between two of them, each field whole (a tab or a line break
// inside a stored text stays inside its field).
class TextRowSink {
public:
    virtual ~TextRowSink() = default;
    // Room for one row of at most size characters, kept until addRow().
    virtual char16_t* rowSpace(qsizetype size) = 0;
    // The row written at the room last given: length characters, field i ending at ends[i].
    virtual void addRow(qsizetype length, const quint32* ends, int fields) = 0;
};

// A forward-only result set, standing on its first row when a statement returns it.
// Dates: on servers date, time and timestamp columns arrive as QDate / QTime / QDateTime and their
// type codes follow (133, 134, 135); a date the driver cannot express (day 0) reads as NULL.
// SQLite columns hold text; their declared type decides: DATETIME and TIMESTAMP give 135, DATE 133,
// TIME 134, and field() turns such a column's text into a QDateTime / QDate. An expression without
// a declared type (MAX(CheckDate)) takes the type of its first value (text: 200).
// text() gives dates as "YYYY-MM-DD HH:MM:SS" (dates alone "YYYY-MM-DD"), the form the SQLite store
// keeps, and SQLite's own text unchanged. appendText() is the cheap path for reading many rows: it
// reads the value from the current row straight into out. A result set whose connection closes is
// at its end.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool isOpen() const;
    bool eof() const;                              // true when there is no current row
    QVariant field(int index) const;               // throws on a bad index or a closed set
    QVariant field(const QString& name) const;     // throws on an unknown name or a closed set
    QString text(int index) const;                 // the value as text; null gives empty text
    // The value as text with every digit the database keeps: a date and time or a time of day with
    // its whole fraction ("2024-01-02 12:34:56.789123"), an exact decimal with its scale ("1.50");
    // other values as text() gives them.
    QString exactText(int index) const;
    // False when the value read is not exactly the one the store holds: a text whose bytes the
    // store's code page does not carry both ways (bytes that are no character of it, one of two
    // codes of one character). Such a value cannot be written back as it was.
    bool isExact(int index) const;
    // Appends text(index) to out; on SQLite without building a string of its own for the value.
    void appendText(int index, QString& out) const;
    // Reads the rest of the rows into sink, every field as text() gives it; the set then stands at
    // its end. One call for all rows: a list of a million rows pays no call per field.
    void readTexts(TextRowSink& sink);
    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldType(int index) const;                // one of FieldType
    void moveNext();
    void close();                                  // throws when the set is not open

private:
    friend class Connection;
    std::unique_ptr<ResultBackend> d;
};

// The failure of a statement sent where no open connection is (3709), as the data access reports it.
RunError ConnectionClosedError();

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionTimeout(int seconds);
    void setCommandTimeout(int seconds);
    // How long a statement on a SQLite store waits for a lock that another program holds (the
    // tills): milliseconds, by default 1000 times the connection time-out. Takes effect at once
    // on an open connection; the servers wait as their own settings say.
    void setBusyTimeout(int ms);
    int busyTimeout() const;
    // The code page of the store's texts, for a PostgreSQL database whose encoding does not say it
    // (SQL_ASCII: the bytes as the programs wrote them, Big5 where they ran on Windows): texts are
    // read and written as its bytes ("Big5", "cp950"). Ignored where the database names its
    // encoding. Takes effect at the next open, which fails when the name is unknown.
    void setCodePage(const QString& name);
    QString codePage() const;
    void setConnectionString(const QString& cs);
    QString connectionString() const;
    // Opens with the connection string set (or the one given); throws when no connection results,
    // naming the provider and, where its driver is missing, the driver.
    void open();
    void open(const QString& connectionString);
    bool isOpen() const;
    QString provider() const;                      // the Provider value as written ("MSDASQL" when none)
    // "Data Source", "Initial Catalog" as the string holds them; empty when it holds none.
    QString property(const QString& name) const;

    // Executes SQL text; affected receives the rows changed by INSERT/UPDATE/DELETE.
    // A statement that returns rows gives an open result set standing on its first row.
    Recordset execute(const QString& sql, long* affected = nullptr);
    // Executes a built statement with its values bound as parameters.
    Recordset execute(const Statement& statement, long* affected = nullptr);
    // Executes text with "?" placeholders and these values bound in order.
    Recordset executePrepared(const QString& sql, const QVariantList& values, long* affected = nullptr);

    // The database product the open connection reaches: "SQLite", "PostgreSQL", "Microsoft SQL
    // Server", "Oracle", "MySQL", "Sybase", "DB2"; empty when not open or the driver does not say.
    QString product() const;
    // The SQL of the store: while the connection is open, that of the product it reaches through
    // its provider, decided once as it opens; while it is closed, that of its provider alone.
    Dialect dialect() const;
    // The savepoint statements of the database the open connection reaches, as its provider and
    // product decide (ProviderSavepoints); none when it is not open.
    SavepointStatements savepoints() const;
    // True when the open connection keeps dates as text, as a SQLite file does: a date is compared
    // and captured as the text it is stored as (Dialect::keepsDatesAsText). False when it is not
    // open.
    bool keepsDatesAsText() const;

    bool supportsTransactions() const;
    void beginTrans();
    void commitTrans();
    void rollbackTrans();

    int connectionTimeout() const;
    int commandTimeout() const;

private:
    friend ConnectionBackend* BackendOf(const Connection& connection);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The prepared look-up of the message catalogue: text with one "?", one text parameter of size 30.
// It keeps its settings and touches the driver only when executed.
class Command {
public:
    void setActiveConnection(Connection* connection) { connection_ = connection; }
    void setCommandText(const QString& text) { text_ = text; }
    void setCommandTimeout(int seconds) { timeout_ = seconds; }
    void appendParameter(int type, int direction, int size) { paramType_ = type; direction_ = direction; size_ = size; hasParam_ = true; }
    QString commandText() const { return text_; }
    int commandTimeout() const { return timeout_; }
    bool hasParameter() const { return hasParam_; }
    int parameterType() const { return paramType_; }
    int parameterSize() const { return size_; }
    int parameterDirection() const { return direction_; }
    Connection* activeConnection() const { return connection_; }
    Recordset execute(const QString& parameterValue);

private:
    Connection* connection_ = nullptr;
    QString text_;
    int timeout_ = 30;
    int paramType_ = 0, direction_ = 0, size_ = 0;
    bool hasParam_ = false;
};

}  // namespace brevix
