#pragma once
// What a database engine gives the data access layer (dataAccess.h): one open connection and its
// result sets. One backend per kind of engine, each in its own file: SQLite on its C API
// (sqliteBackend.cpp) and the servers on Qt SQL (serverBackend.cpp, reading ODBC result sets with
// block fetch in odbcReader.cpp). Connection and Recordset check their arguments and state; a
// backend only runs what it is given.
#include "platform/runError.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <set>

namespace brevix {

class Connection;
class TextRowSink;
struct DriverTarget;

// One open result set, standing on a row or at its end. Indexes are checked by the caller, and
// values are only asked for while there is a current row. The end flag and the number of fields
// are plain members: the caller checks them for every value it reads.
class ResultBackend {
public:
    virtual ~ResultBackend() = default;
    bool eof() const { return eof_; }
    int fieldCount() const { return count_; }
    virtual QString fieldName(int index) const = 0;
    virtual int fieldType(int index) const = 0;            // one of FieldType
    virtual QVariant value(int index) const = 0;           // a typed null for NULL
    virtual void appendText(int index, QString& out) const = 0;
    // As Recordset::readTexts; by default a row at a time through appendText().
    virtual void readTexts(TextRowSink& sink);
    // As Recordset::exactText; by default from value() (a date to the millisecond).
    virtual QString exactText(int index) const;
    // As Recordset::isExact.
    virtual bool isExact(int) const { return true; }
    virtual void moveNext() = 0;
    // Frees what the set holds of its connection (its statement); it then stands at its end.
    virtual void release() = 0;

protected:
    bool eof_ = true;
    int count_ = 0;
};

// The result sets still open on one connection, so that it releases them before it closes (a
// statement left open would keep a file locked or a handle alive). A set joins as it opens and
// leaves as it is released; it holds the registry by a shared pointer, as it may outlive its
// connection.
class OpenResults {
public:
    void add(ResultBackend* result) { open_.insert(result); }
    void remove(ResultBackend* result) { open_.erase(result); }
    // Releases every set still open.
    void releaseAll()
    {
        for (ResultBackend* result : std::set<ResultBackend*>(open_)) result->release();
    }

private:
    std::set<ResultBackend*> open_;
};

struct BackendOptions {
    int connectionTimeout = 0;   // seconds to reach the server; 0 for the driver's own
    int busyTimeoutMs = 0;       // how long a statement waits for another connection's lock
    QString codePage;            // the store's code page where its server does not say it (Connection::setCodePage)
    QString secret;              // the password of the connection string, kept out of every error text
};

// One open connection. run() executes one statement: values, when given, are bound to its "?"
// placeholders in order (strings, QDateTime for dates, typed nulls for NULL). A statement with
// result columns gives its result set standing on its first row and *affected = -1; any other
// gives null and the rows it changed in *affected.
// A new number for each backend opened in this run.
quint64 NextBackendSerial();

class ConnectionBackend {
public:
    virtual ~ConnectionBackend() = default;
    // Its own number among every backend of the run: what is read of the store through it (its
    // catalogue) is kept under it.
    const quint64 serial = NextBackendSerial();
    virtual bool isOpen() const = 0;
    virtual std::unique_ptr<ResultBackend> run(const QString& sql, const QVariantList* values, long* affected) = 0;
    virtual bool supportsTransactions() const = 0;
    virtual void beginTrans() = 0;
    virtual void commitTrans() = 0;
    virtual void rollbackTrans() = 0;
    // A connection to a file database waits this long for a lock that another connection holds.
    virtual void setBusyTimeout(int ms) = 0;
    // The database product it reaches, as Connection::product() names it.
    virtual QString product() const = 0;
    // True for a file database that keeps its dates as text (SQLite).
    virtual bool keepsDatesAsText() const { return false; }
};

// The backend a connection string leads to, opened; throws a RunError when no connection results.
std::unique_ptr<ConnectionBackend> OpenBackend(const DriverTarget& target, const BackendOptions& options);
std::unique_ptr<ConnectionBackend> OpenSqliteBackend(const DriverTarget& target, const BackendOptions& options);
std::unique_ptr<ConnectionBackend> OpenServerBackend(const DriverTarget& target, const BackendOptions& options);

// The backend behind an open connection (null when it is not open); for the backends' own
// accessors (sqliteBackend.h).
ConnectionBackend* BackendOf(const Connection& connection);

// A failure's number and text, on one line, with every password taken out (the connection
// string's own password as well, wherever the driver repeats it).
// state is the SQLSTATE the driver reported with it, where it reported one: kept, with the text,
// as this thread's last failure (LastFailureState).
RunError DatabaseError(long number, QString text, const QString& secret, const QString& state = QString());

// The SQLSTATE of the last failure DatabaseError made on this thread, and its text (which tells
// whether a RunError is that failure).
struct FailureState {
    QString state;
    QString text;
};
FailureState LastFailureState();

[[noreturn]] void ThrowNoRow();

}  // namespace brevix
