#include "db/dataAccess.h"

#include "db/connectionString.h"
#include "db/literals.h"
#include "db/statement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVector>
#include <atomic>
#include <sqlite3.h>

namespace brevix {

namespace {

std::atomic<quint64> connectionCounter{0};

const QString kSqliteDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The driver's number and text of a failure, on one line, with any password taken out.
RunError fromSqlError(const QSqlError& error, const QString& secret)
{
    long number = kErrUnspecified;
    for (const QString& part : error.nativeErrorCode().split(QLatin1Char(';'))) {
        bool ok = false;
        const long value = part.trimmed().toLong(&ok);
        if (ok && value != 0) {
            number = value;
            break;
        }
    }
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unspecified error");
    text = MaskPasswords(text.simplified());
    if (secret.size() >= 4) text.replace(secret, QStringLiteral("***"));
    return RunError(number, text);
}

[[noreturn]] void throwNoRow()
{
    throw RunError(kErrBofEof, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
}

// Type code of a SQLite column from its declared type; -1 when it has none (an expression).
int sqliteDeclaredType(const char* declared)
{
    if (!declared || !*declared) return -1;
    const QByteArray t = QByteArray(declared).trimmed().toUpper();
    if (t.startsWith("DATETIME") || t.startsWith("TIMESTAMP")) return adDBTimeStamp;
    if (t.startsWith("DATE")) return adDBDate;
    if (t.startsWith("TIME")) return adDBTime;
    if (t.contains("BIGINT") || t.contains("INT8")) return adBigInt;
    if (t.contains("INT")) return adInteger;
    if (t.contains("BOOL") || t == "BIT") return adBoolean;
    if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB")) return adVarChar;
    if (t.contains("BLOB") || t.contains("BINARY")) return adVarBinary;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB")) return adDouble;
    if (t.contains("NUM") || t.contains("DEC") || t.contains("MONEY")) return adNumeric;
    return adVarChar;
}

int typeFromField(const QSqlField& field)
{
    // ODBC's SQL_NUMERIC (2) and SQL_DECIMAL (3) arrive as doubles; keep them apart from floats.
    if (field.metaType().id() == QMetaType::Double && (field.typeID() == 2 || field.typeID() == 3))
        return adNumeric;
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// Recordset

struct Recordset::Impl {
    QSqlQuery query;
    QSqlRecord record;
    QVector<int> types;
    int count = 0;
    bool eof = true;
    bool sqlite = false;
    QString secret;

    Impl(QSqlQuery&& q, bool isSqlite, const QString& password)
        : query(std::move(q)), sqlite(isSqlite), secret(password)
    {
        record = query.record();
        count = record.count();
        types.resize(count);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite) {
            // SQLite columns carry no type of their own; the declared type of the column says
            // whether it holds dates, and Qt does not pass it on.
            const QVariant handle = query.result() ? query.result()->handle() : QVariant();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
                stmt = *static_cast<sqlite3_stmt* const*>(handle.constData());
        }
        for (int i = 0; i < count; ++i) {
            const int declared = stmt ? sqliteDeclaredType(sqlite3_column_decltype(stmt, i)) : -1;
            types[i] = declared >= 0 ? declared : typeFromField(record.field(i));
        }
        fetch();
    }

    void fetch()
    {
        eof = !query.next();
        if (eof && query.lastError().type() != QSqlError::NoError) throw fromSqlError(query.lastError(), secret);
    }

    void checkRow(int index) const
    {
        if (eof) throwNoRow();
        if (index < 0 || index >= count)
            throw RunError(kErrItemNotFound,
                           QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                          "name or ordinal: %1").arg(index));
    }
};

namespace {
[[noreturn]] void throwClosed()
{
    throw RunError(kErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}
}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

bool Recordset::isOpen() const { return d != nullptr; }

bool Recordset::eof() const
{
    if (!d) throwClosed();
    return d->eof;
}

QVariant Recordset::field(int index) const
{
    if (!d) throwClosed();
    d->checkRow(index);
    QVariant v = d->query.value(index);
    if (d->sqlite && !v.isNull() && v.typeId() == QMetaType::QString) {
        const int type = d->types.at(index);
        if (type == adDBTimeStamp || type == adDBDate) {
            QDateTime dt;
            if (ReadsAsDate(v, &dt)) return type == adDBDate ? QVariant(dt.date()) : QVariant(dt);
        }
    }
    return v;
}

QVariant Recordset::field(const QString& name) const
{
    if (!d) throwClosed();
    const int index = d->record.indexOf(name);
    if (index < 0)
        throw RunError(kErrItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                      "name or ordinal: %1").arg(name));
    return field(index);
}

QString Recordset::text(int index) const
{
    if (!d) throwClosed();
    d->checkRow(index);
    const QVariant v = d->query.value(index);
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::QDateTime: return v.toDateTime().toString(kSqliteDateTimeFormat);
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: return v.toString();
    }
}

int Recordset::fieldCount() const
{
    if (!d) throwClosed();
    return d->count;
}

QString Recordset::fieldName(int index) const
{
    if (!d) throwClosed();
    if (index < 0 || index >= d->count) throw RunError(kErrItemNotFound, QStringLiteral("No field %1").arg(index));
    return d->record.fieldName(index);
}

int Recordset::fieldType(int index) const
{
    if (!d) throwClosed();
    if (index < 0 || index >= d->count) throw RunError(kErrItemNotFound, QStringLiteral("No field %1").arg(index));
    return d->types.at(index);
}

void Recordset::moveNext()
{
    if (!d) throwClosed();
    if (d->eof) throwNoRow();
    d->fetch();
}

void Recordset::close()
{
    if (!d) throwClosed();
    d->query.finish();
    d.reset();
}

// ---------------------------------------------------------------------------------------------
// Connection

struct Connection::Impl {
    QString name;
    QString connectionString;
    int connectionTimeout = 15;
    int commandTimeout = 30;
    QSqlDatabase db;
    QString secret;          // the password of the string, kept out of every error text
    bool sqlite = false;

    void release()
    {
        if (!db.isValid()) return;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    void requireOpen() const
    {
        if (!db.isValid() || !db.isOpen())
            throw RunError(kErrConnectionClosed,
                           QStringLiteral("The connection cannot be used to perform this operation. It is either "
                                          "closed or invalid in this context."));
    }

    RunError error(const QSqlError& e) const { return fromSqlError(e, secret); }

    Recordset finish(QSqlQuery& query, long* affected)
    {
        Recordset rs;
        if (query.isSelect()) {
            if (affected) *affected = -1;
            rs.d = std::make_unique<Recordset::Impl>(std::move(query), sqlite, secret);
        } else if (affected) {
            *affected = query.numRowsAffected();
        }
        return rs;
    }
};

Connection::Connection() : d(std::make_unique<Impl>())
{
    d->name = QStringLiteral("brevix-connection-%1").arg(++connectionCounter);
}

Connection::~Connection() { d->release(); }

void Connection::setConnectionTimeout(int seconds) { d->connectionTimeout = seconds; }
void Connection::setCommandTimeout(int seconds) { d->commandTimeout = seconds; }
int Connection::connectionTimeout() const { return d->connectionTimeout; }
int Connection::commandTimeout() const { return d->commandTimeout; }
void Connection::setConnectionString(const QString& cs) { d->connectionString = cs; }
QString Connection::connectionString() const { return d->connectionString; }

void Connection::open(const QString& connectionString)
{
    if (isOpen()) throw RunError(kErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    d->connectionString = connectionString;
    open();
}

void Connection::open()
{
    if (isOpen()) throw RunError(kErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    d->release();
    const ConnectionString parsed(d->connectionString);
    d->secret.clear();
    parsed.find({QStringLiteral("Password"), QStringLiteral("PWD")}, &d->secret);

    const DriverTarget target = MapConnectionString(d->connectionString);
    if (!QSqlDatabase::isDriverAvailable(target.qtDriver))
        throw RunError(kErrProviderNotFound,
                       QStringLiteral("Provider %1: the Qt SQL driver %2 is not installed").arg(target.provider, target.qtDriver));
    if (target.qtDriver == QLatin1String("QODBC") && !target.odbcDriver.isEmpty()
        && !OdbcDriverInstalled(target.odbcDriver))
        throw RunError(kErrProviderNotFound,
                       QStringLiteral("Provider %1: the ODBC driver \"%2\" is not installed").arg(target.provider, target.odbcDriver));

    d->db = QSqlDatabase::addDatabase(target.qtDriver, d->name);
    d->db.setDatabaseName(target.databaseName);
    if (!target.userName.isEmpty()) d->db.setUserName(target.userName);
    if (!target.password.isEmpty()) d->db.setPassword(target.password);
    d->sqlite = target.qtDriver == QLatin1String("QSQLITE");
    if (d->sqlite) {
        // The POS programs write to the store at the same time: wait for their locks.
        const int ms = d->connectionTimeout > 0 ? d->connectionTimeout * 1000 : 15000;
        d->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ms));
    } else if (target.qtDriver == QLatin1String("QODBC") && d->connectionTimeout > 0) {
        d->db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(d->connectionTimeout));
    }
    if (!d->db.open()) {
        const RunError e = d->error(d->db.lastError());
        d->release();
        throw e;
    }
}

bool Connection::isOpen() const { return d->db.isValid() && d->db.isOpen(); }

QString Connection::provider() const
{
    const ConnectionString cs(d->connectionString);
    return cs.has(QStringLiteral("Provider")) ? cs.value(QStringLiteral("Provider")) : QStringLiteral("MSDASQL");
}

QString Connection::property(const QString& name) const
{
    const ConnectionString cs(d->connectionString);
    QStringList keys{name};
    if (name.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
        keys << QStringLiteral("Server") << QStringLiteral("Address") << QStringLiteral("Addr")
             << QStringLiteral("Network Address") << QStringLiteral("DSN");
    else if (name.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0)
        keys << QStringLiteral("Database");
    QString value;
    if (!cs.find(keys, &value))
        throw RunError(kErrItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                      "name or ordinal: %1").arg(name));
    return value;
}

Recordset Connection::execute(const QString& sql, long* affected)
{
    d->requireOpen();
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) throw d->error(query.lastError());
    return d->finish(query, affected);
}

Recordset Connection::executePrepared(const QString& sql, const QVariantList& values, long* affected)
{
    d->requireOpen();
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw d->error(query.lastError());
    for (const QVariant& v : values) query.addBindValue(v);
    if (!query.exec()) throw d->error(query.lastError());
    return d->finish(query, affected);
}

Recordset Connection::execute(const Statement& statement, long* affected)
{
    d->requireOpen();
    QVariantList values;
    values.reserve(statement.values().size());
    for (const Statement::Value& v : statement.values()) {
        if (v.kind == Statement::Value::Text) {
            QString text = v.value.toString();
            if (text.isNull()) text = QStringLiteral("");   // an empty text, not NULL
            values << text;
        } else if (v.value.isNull() || !v.value.toDateTime().isValid()) {
            values << (d->sqlite ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<QDateTime>()));
        } else if (d->sqlite) {
            // The store keeps dates as text in this form; a bound date compares with it as text.
            values << v.value.toDateTime().toString(kSqliteDateTimeFormat);
        } else {
            values << v.value.toDateTime();
        }
    }
    if (values.isEmpty()) return execute(statement.preparedText(), affected);
    return executePrepared(statement.preparedText(), values, affected);
}

bool Connection::supportsTransactions() const
{
    return isOpen() && d->db.driver() && d->db.driver()->hasFeature(QSqlDriver::Transactions);
}

namespace {
[[noreturn]] void throwNoTransactions()
{
    throw RunError(3251, QStringLiteral("Current provider does not support the requested operation: transactions"));
}
}  // namespace

void Connection::beginTrans()
{
    d->requireOpen();
    if (!supportsTransactions()) throwNoTransactions();
    if (d->sqlite) {
        // The write lock is taken at the start, waiting through the busy time-out while a till
        // holds it. A transaction that reads first and then writes would not wait: SQLite refuses
        // the write at once while another connection holds the write lock.
        QSqlQuery begin(d->db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) throw d->error(begin.lastError());
        return;
    }
    if (!d->db.transaction()) throw d->error(d->db.lastError());
}

void Connection::commitTrans()
{
    d->requireOpen();
    if (!supportsTransactions()) throwNoTransactions();
    if (!d->db.commit()) throw d->error(d->db.lastError());
}

void Connection::rollbackTrans()
{
    d->requireOpen();
    if (!supportsTransactions()) throwNoTransactions();
    if (!d->db.rollback()) throw d->error(d->db.lastError());
}

QSqlDatabase Connection::database() const { return d->db; }

// ---------------------------------------------------------------------------------------------
// Command

Recordset Command::execute(const QString& parameterValue)
{
    if (!connection_)
        throw RunError(kErrConnectionClosed, QStringLiteral("The command has no active connection."));
    QString value = parameterValue;
    if (value.isNull()) value = QStringLiteral("");
    return connection_->executePrepared(text_, {value});
}

}  // namespace brevix
