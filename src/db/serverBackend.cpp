// Database servers (and Jet files), through Qt SQL: Qt's driver opens the connection and keeps its
// transactions. On ODBC the statements run on Qt's connection handle and their result sets are
// read with block fetch (odbcReader.h); on the other drivers (QOCI) through QSqlQuery.
#include "db/backend.h"
#include "db/dataAccess.h"
#include "db/odbcDrivers.h"
#include "db/providerMapping.h"
#include "db/psqlOdbc.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <vector>

#ifdef BREVIX_HAVE_ODBC
#include "db/odbcReader.h"
#include "platform/dateForms.h"
#endif

namespace brevix {

namespace {

// Each connection takes the next number for its name in Qt's registry of connections
// ("brevix-connection-1", "brevix-connection-2", ...). The counter is atomic, so connections
// opened on different threads never share a name.
std::atomic<quint64> connectionCounter{0};

// The driver's number and text of a failure.
RunError fromSqlError(const QSqlError& error, const QString& secret)
{
    // The native code may hold several parts separated by ';'. The first part that reads as a
    // nonzero integer becomes the number, so "HY000;1205" gives 1205. When no part reads that way,
    // the number stays kErrUnspecified.
    long number = kErrUnspecified;
    for (const QString& part : error.nativeErrorCode().split(QLatin1Char(';'))) {
        bool ok = false;
        const long value = part.trimmed().toLong(&ok);
        if (ok && value != 0) {
            number = value;
            break;
        }
    }
    // The database's own text is preferred, and the driver's text is used only when the database
    // gave none.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    return DatabaseError(number, text, secret);
}

// Gives a column its ad* type code from the field Qt reports. typeID() is the driver's native type
// number and metaType() is Qt's type for the value.
int typeFromField(const QSqlField& field)
{
    // ODBC's SQL_NUMERIC (2) and SQL_DECIMAL (3) arrive as doubles; keep them apart from floats.
    if (field.metaType().id() == QMetaType::Double && (field.typeID() == 2 || field.typeID() == 3))
        return adNumeric;
    // Any type not listed here, QString included, is treated as adVarChar.
    switch (field.metaType().id()) {
    case QMetaType::QDate: return adDBDate;
    case QMetaType::QDateTime: return adDBTimeStamp;
    case QMetaType::QTime: return adDBTime;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar: return adInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return adBigInt;
    case QMetaType::Double:
    case QMetaType::Float: return adDouble;
    case QMetaType::Bool: return adBoolean;
    case QMetaType::QByteArray: return adVarBinary;
    default: return adVarChar;
    }
}

// A result set read through a forward-only QSqlQuery.
class QueryResult final : public ResultBackend {
public:
    // Registers with the connection's OpenResults so that closing the connection can release this
    // set. Reads the column names and types before the first fetch. If that fetch throws,
    // release() runs before the rethrow, because no destructor runs for an object whose
    // constructor failed.
    QueryResult(QSqlQuery&& query, std::shared_ptr<OpenResults> owner, const QString& secret)
        : query_(std::move(query)), owner_(std::move(owner)), secret_(secret)
    {
        owner_->add(this);
        record_ = query_.record();
        count_ = record_.count();
        types_.resize(static_cast<size_t>(record_.count()));
        for (int i = 0; i < record_.count(); ++i) types_[static_cast<size_t>(i)] = typeFromField(record_.field(i));
        try {
            fetch();
        } catch (...) {
            release();
            throw;
        }
    }
    ~QueryResult() override { release(); }
    QueryResult(const QueryResult&) = delete;
    QueryResult& operator=(const QueryResult&) = delete;

    // A null owner_ marks the set as released, so a second call does nothing. The query is
    // finished and replaced by an empty one, which drops its result before the connection may
    // close.
    void release() override
    {
        if (!owner_) return;
        query_.finish();
        query_ = QSqlQuery();
        eof_ = true;
        owner_->remove(this);
        owner_.reset();
    }

    QString fieldName(int index) const override { return record_.fieldName(index); }
    int fieldType(int index) const override { return types_[static_cast<size_t>(index)]; }
    // Reads the current row. After release() the query is empty.
    QVariant value(int index) const override { return query_.value(index); }

    // Adds nothing for NULL. Dates and times use the store's text forms, and every other value
    // uses QVariant's own text.
    void appendText(int index, QString& out) const override
    {
        const QVariant v = query_.value(index);
        if (v.isNull()) return;
        switch (v.typeId()) {
        case QMetaType::QString: out += v.toString(); return;
        case QMetaType::QDateTime: out += v.toDateTime().toString(kStoreDateTimeForm); return;
        case QMetaType::QDate: out += v.toDate().toString(kStoreDateForm); return;
        case QMetaType::QTime: out += v.toTime().toString(kStoreTimeForm); return;
        default: out += v.toString(); return;
        }
    }

    void moveNext() override { fetch(); }

private:
    // Once released, the set reports its end without touching the query. next() returning false
    // with no error is the normal end of the rows; false with an error throws.
    void fetch()
    {
        if (!owner_) {
            eof_ = true;
            return;
        }
        eof_ = !query_.next();
        if (eof_ && query_.lastError().type() != QSqlError::NoError) throw fromSqlError(query_.lastError(), secret_);
    }

    QSqlQuery query_;
    std::shared_ptr<OpenResults> owner_;
    QString secret_;
    QSqlRecord record_;
    std::vector<int> types_;
};

// A connection through a Qt SQL driver; its statements run through QSqlQuery.
class QtSqlConnection : public ConnectionBackend {
public:
    // Both the Qt driver and, for QODBC, the named ODBC driver are checked before addDatabase. A
    // missing driver therefore throws without leaving a connection registered under name_.
    QtSqlConnection(const DriverTarget& target, const BackendOptions& options)
        : name_(QStringLiteral("brevix-connection-%1").arg(++connectionCounter)), secret_(options.secret)
    {
        if (!QSqlDatabase::isDriverAvailable(target.qtDriver))
            throw RunError(kErrProviderNotFound, QStringLiteral("Provider %1: the Qt SQL driver %2 is not installed")
                                                     .arg(target.provider, target.qtDriver));
        if (target.qtDriver == QLatin1String("QODBC") && !target.odbcDriver.isEmpty()
            && !OdbcDriverInstalled(target.odbcDriver))
            throw RunError(kErrProviderNotFound, QStringLiteral("Provider %1: the ODBC driver \"%2\" is not installed")
                                                     .arg(target.provider, target.odbcDriver));
        // The connection is registered under name_, and close() removes it again.
        db_ = QSqlDatabase::addDatabase(target.qtDriver, name_);
        // Through psqlODBC a failed statement is rolled back by the program, not by the driver.
        db_.setDatabaseName(target.qtDriver == QLatin1String("QODBC") ? WithRollbackLeftToProgram(target.databaseName)
                                                                      : target.databaseName);
        if (!target.userName.isEmpty()) db_.setUserName(target.userName);
        if (!target.password.isEmpty()) db_.setPassword(target.password);
        // A login timeout is set only for QODBC, and only when it is positive; zero leaves the
        // driver's own default.
        if (target.qtDriver == QLatin1String("QODBC") && options.connectionTimeout > 0)
            db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(options.connectionTimeout));
        // The error is taken before close(), because close() replaces db_ and its lastError with
        // it. When the string relies on a named ODBC driver, the text is prefixed with the
        // provider and driver names.
        if (!db_.open()) {
            const RunError e = fromSqlError(db_.lastError(), secret_);
            close();
            // Some drivers say nothing of their own (MDB Tools on a file that is no Access file).
            if (target.odbcDriver.isEmpty()) throw e;
            throw RunError(e.number(), QStringLiteral("Provider %1, ODBC driver %2: %3")
                                           .arg(target.provider, target.odbcDriver, e.description()));
        }
    }
    ~QtSqlConnection() override { close(); }
    QtSqlConnection(const QtSqlConnection&) = delete;
    QtSqlConnection& operator=(const QtSqlConnection&) = delete;

    bool isOpen() const override { return db_.isValid() && db_.isOpen(); }

    // Runs forward-only. With values, the statement is prepared and the values are bound by
    // position, a TypedText giving only its text. A SELECT returns a QueryResult with affected set
    // to -1. Anything else returns nullptr with Qt's count of affected rows, which is -1 when the
    // driver cannot tell.
    std::unique_ptr<ResultBackend> run(const QString& sql, const QVariantList* values, long* affected) override
    {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (values) {
            if (!query.prepare(sql)) throw fromSqlError(query.lastError(), secret_);
            for (const QVariant& v : *values)
                query.addBindValue(v.metaType() == QMetaType::fromType<TypedText>() ? QVariant(v.value<TypedText>().text) : v);
            if (!query.exec()) throw fromSqlError(query.lastError(), secret_);
        } else if (!query.exec(sql)) {
            throw fromSqlError(query.lastError(), secret_);
        }
        if (query.isSelect()) {
            if (affected) *affected = -1;
            // The result shares queries_, so it stays registered with this connection until it is
            // released.
            return std::make_unique<QueryResult>(std::move(query), queries_, secret_);
        }
        if (affected) *affected = query.numRowsAffected();
        return nullptr;
    }

    bool supportsTransactions() const override
    {
        // Without a driver, or when the driver lacks the feature, the connection reports that it
        // has no transactions.
        return db_.driver() && db_.driver()->hasFeature(QSqlDriver::Transactions);
    }
    void beginTrans() override
    {
        // Begin, commit and rollback failures all arrive as RunError through fromSqlError.
        if (!db_.transaction()) throw fromSqlError(db_.lastError(), secret_);
    }
    void commitTrans() override
    {
        if (!db_.commit()) throw fromSqlError(db_.lastError(), secret_);
    }
    void rollbackTrans() override
    {
        if (!db_.rollback()) throw fromSqlError(db_.lastError(), secret_);
    }

    void setBusyTimeout(int) override {}   // a server waits for its locks as its own settings say

    QString product() const override
    {
        // Names the product from Qt's dbmsType. ProviderSavepoints uses this name to choose
        // savepoint statements for an ODBC source. An unknown type gives an empty name.
        switch (db_.driver() ? db_.driver()->dbmsType() : QSqlDriver::UnknownDbms) {
        case QSqlDriver::PostgreSQL: return QStringLiteral("PostgreSQL");
        case QSqlDriver::MSSqlServer: return QStringLiteral("Microsoft SQL Server");
        case QSqlDriver::Oracle: return QStringLiteral("Oracle");
        case QSqlDriver::MySqlServer: return QStringLiteral("MySQL");
        case QSqlDriver::Sybase: return QStringLiteral("Sybase");
        case QSqlDriver::DB2: return QStringLiteral("DB2");
        case QSqlDriver::SQLite: return QStringLiteral("SQLite");
        default: return QString();
        }
    }

protected:
    // Ends the result sets still open, then the connection.
    void close()
    {
        // Open result sets are released first, so no QSqlQuery still uses the connection when it
        // closes.
        queries_->releaseAll();
        // An invalid db_ means the connection is already closed, so repeated calls do nothing.
        if (!db_.isValid()) return;
        db_.close();
        // db_ is emptied before removeDatabase, because Qt expects no QSqlDatabase to still refer
        // to a connection it removes.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    QSqlDatabase& database() { return db_; }
    const QString& secret() const { return secret_; }

private:
    QString name_;
    QSqlDatabase db_;
    QString secret_;
    std::shared_ptr<OpenResults> queries_ = std::make_shared<OpenResults>();
};

#ifdef BREVIX_HAVE_ODBC
// An ODBC connection that Qt opened; its statements run on Qt's connection handle, read with
// block fetch.
class OdbcConnection final : public QtSqlConnection {
public:
    // The base constructor has already opened the connection. Qt's driver handle must be a
    // non-null SQLHANDLE before OdbcStatements is built on it.
    OdbcConnection(const DriverTarget& target, const BackendOptions& options) : QtSqlConnection(target, options)
    {
        const QVariant handle = database().driver()->handle();
        if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>()
            || !*static_cast<const SQLHANDLE*>(handle.constData())) {
            close();
            throw RunError(kErrUnspecified, QStringLiteral("Provider %1: the ODBC driver gave no connection handle").arg(target.provider));
        }
        statements_ = std::make_unique<OdbcStatements>(*static_cast<const SQLHANDLE*>(handle.constData()), secret());
        try {
            // Only a PostgreSQL server gets its text encoding chosen. If that fails, statements_
            // is reset before close(), in the same order the destructor uses.
            if (database().driver()->dbmsType() == QSqlDriver::PostgreSQL) chooseTexts(options.codePage);
        } catch (...) {
            statements_.reset();
            close();
            throw;
        }
    }
    ~OdbcConnection() override
    {
        statements_.reset();   // the statements end before Qt closes their connection
        close();
    }

    std::unique_ptr<ResultBackend> run(const QString& sql, const QVariantList* values, long* affected) override
    {
        // Statements bypass QSqlQuery and run on the ODBC handle with block fetch.
        return statements_->run(sql, values, affected);
    }

private:
    // Sets how texts travel (ChoosePostgresTexts): at most two statements, and none on the
    // Unicode driver without a code page.
    void chooseTexts(const QString& codePage)
    {
        // The lambda runs "SHOW server_encoding" only when ChoosePostgresTexts calls it, which is
        // when a code page is named. With no row it gives an empty name. For example, the Unicode
        // driver with code page "1252" on a SQL_ASCII database sets client_encoding to SQL_ASCII
        // and converts texts from 1252. The ANSI driver without a code page gets UTF8 and UTF-8.
        const PostgresTexts texts = ChoosePostgresTexts(statements_->takesWideTexts(), codePage, [&] {
            const std::unique_ptr<ResultBackend> rs = statements_->run(QStringLiteral("SHOW server_encoding"), nullptr, nullptr);
            return rs && !rs->eof() ? rs->value(0).toString().trimmed() : QString();
        });
        if (!texts.clientEncoding.isEmpty())
            statements_->run(QStringLiteral("SET client_encoding TO '%1'").arg(texts.clientEncoding), nullptr, nullptr);
        // An empty code page means texts travel as wide characters.
        statements_->setTextCodePage(texts.codePage);
    }

    std::unique_ptr<OdbcStatements> statements_;
};
#endif

}  // namespace

// Built with ODBC support, a QODBC target opens an OdbcConnection. Without it, and for every other
// driver, a QtSqlConnection runs its statements through QSqlQuery.
std::unique_ptr<ConnectionBackend> OpenServerBackend(const DriverTarget& target, const BackendOptions& options)
{
#ifdef BREVIX_HAVE_ODBC
    if (target.qtDriver == QLatin1String("QODBC")) return std::make_unique<OdbcConnection>(target, options);
#endif
    return std::make_unique<QtSqlConnection>(target, options);
}

}  // namespace brevix
