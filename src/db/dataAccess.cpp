#include "db/dataAccess.h"

#include "db/connectionString.h"
#include "db/literals.h"
#include "db/psqlOdbc.h"
#include "db/statement.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>
#include <QVector>
#include <atomic>
#include <charconv>
#include <memory>
#include <set>
#include <sqlite3.h>

namespace brevix {

namespace {

std::atomic<quint64> connectionCounter{0};

const QString kSqliteDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A failure's number and text, on one line, with any password taken out.
RunError makeError(long number, QString text, const QString& secret)
{
    text = text.trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unspecified error");
    text = MaskPasswords(text.simplified());
    if (secret.size() >= 4) text.replace(secret, QStringLiteral("***"));
    return RunError(number, text);
}

// The driver's number and text of a failure.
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
    return makeError(number, text, secret);
}

// A failure of the SQLite library on handle, as the Qt driver reports it.
RunError sqliteError(int rc, sqlite3* handle, const QString& secret)
{
    return makeError(rc != SQLITE_OK ? rc : kErrUnspecified, QString::fromUtf8(sqlite3_errmsg(handle)), secret);
}

// Appends UTF-8 text to out, decoded straight into out's buffer.
void appendUtf8(QString& out, const char* text, int bytes)
{
    int i = 0;
    while (i < bytes && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    if (i == bytes) {
        out.append(QLatin1String(text, bytes));
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + bytes);   // never fewer UTF-8 bytes than UTF-16 units
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* end = decoder.appendToBuffer(out.data() + start, QByteArrayView(text, bytes));
    out.truncate(end - out.constData());
}

// Binds value to parameter index (from 1) the way the Qt SQLite driver does.
int bindSqliteValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (value.isNull()) return sqlite3_bind_null(stmt, index);
    QString text;
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool: return sqlite3_bind_int(stmt, index, value.toInt());
    case QMetaType::Double: return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong: return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::QDateTime: text = value.toDateTime().toString(Qt::ISODateWithMs); break;
    case QMetaType::QTime: text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")); break;
    default: text = value.toString(); break;
    }
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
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

// Result sets of statements run on an SQLite handle directly, so that the handle's owner can
// finalize them before it closes the handle.
struct NativeStatements {
    std::set<Recordset::Impl*> open;
};

struct Recordset::Impl {
    QSqlQuery query;
    QSqlRecord record;
    QVector<int> types;
    int count = 0;
    bool eof = true;
    bool sqlite = false;
    QString secret;

    // SQLite result sets step their statement themselves and read each value from the current
    // row when it is asked for: no copy of every row into variants, and text straight from the
    // row. stmt is null for the other drivers (and once the connection has closed).
    sqlite3_stmt* stmt = nullptr;
    std::shared_ptr<NativeStatements> owner;
    QStringList names;

    Impl(QSqlQuery&& q, bool isSqlite, const QString& password)
        : query(std::move(q)), sqlite(isSqlite), secret(password)
    {
        record = query.record();
        count = record.count();
        types.resize(count);
        sqlite3_stmt* handle = nullptr;
        if (sqlite) {
            const QVariant h = query.result() ? query.result()->handle() : QVariant();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
                handle = *static_cast<sqlite3_stmt* const*>(h.constData());
        }
        for (int i = 0; i < count; ++i) {
            const int declared = handle ? sqliteDeclaredType(sqlite3_column_decltype(handle, i)) : -1;
            types[i] = declared >= 0 ? declared : typeFromField(record.field(i));
        }
        fetch();
    }

    // Takes over a prepared and bound statement with result columns, and steps to its first row.
    Impl(sqlite3_stmt* prepared, std::shared_ptr<NativeStatements> statements, const QString& password)
        : sqlite(true), secret(password), stmt(prepared), owner(std::move(statements))
    {
        owner->open.insert(this);
        count = sqlite3_column_count(stmt);
        types.resize(count);
        names.reserve(count);
        for (int i = 0; i < count; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
        try {
            fetch();
        } catch (...) {
            release();
            throw;
        }
        // SQLite columns carry no type of their own; the declared type of the column says whether
        // it holds dates. Expressions take the type of their first value.
        for (int i = 0; i < count; ++i) {
            const int declared = sqliteDeclaredType(sqlite3_column_decltype(stmt, i));
            types[i] = declared >= 0 ? declared : (eof ? adVarChar : sqliteValueType(sqlite3_column_type(stmt, i)));
        }
    }

    ~Impl() { release(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Finalizes the native statement (the connection closes, or the set does).
    void release()
    {
        if (!stmt) return;
        sqlite3_finalize(stmt);
        stmt = nullptr;
        eof = true;
        owner->open.erase(this);
    }

    bool native() const { return owner != nullptr; }

    static int sqliteValueType(int type)
    {
        switch (type) {
        case SQLITE_INTEGER: return adInteger;
        case SQLITE_FLOAT: return adNumeric;
        case SQLITE_BLOB: return adVarBinary;
        default: return adVarChar;
        }
    }

    void fetch()
    {
        if (native()) {
            if (!stmt) {
                eof = true;
                return;
            }
            const int rc = sqlite3_step(stmt);
            eof = rc != SQLITE_ROW;
            if (rc == SQLITE_ROW) return;
            if (rc != SQLITE_DONE) throw sqliteError(rc, sqlite3_db_handle(stmt), secret);
            sqlite3_reset(stmt);   // ends the read at once
            return;
        }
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

    // The value of the current row, as the Qt SQLite driver gives it.
    QVariant value(int index) const
    {
        if (!native()) return query.value(index);
        switch (sqlite3_column_type(stmt, index)) {
        case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, index)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, index));
        case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(stmt, index);
            return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, index));
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
            return QString::fromUtf8(text, sqlite3_column_bytes(stmt, index));
        }
        }
    }

    int indexOf(const QString& name) const
    {
        if (!native()) return record.indexOf(name);
        for (int i = 0; i < count; ++i) {
            if (names[i] == name) return i;
        }
        for (int i = 0; i < count; ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        }
        return -1;
    }

    QString name(int index) const { return native() ? names[index] : record.fieldName(index); }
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
    QVariant v = d->value(index);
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
    const int index = d->indexOf(name);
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
    if (d->native()) {
        switch (sqlite3_column_type(d->stmt, index)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(d->stmt, index));
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(d->stmt, index)),
                                     sqlite3_column_bytes(d->stmt, index));
        default: break;
        }
    }
    const QVariant v = d->value(index);
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::QDateTime: return v.toDateTime().toString(kSqliteDateTimeFormat);
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default: return v.toString();
    }
}

void Recordset::appendText(int index, QString& out) const
{
    if (!d) throwClosed();
    d->checkRow(index);
    if (d->native()) {
        switch (sqlite3_column_type(d->stmt, index)) {
        case SQLITE_NULL: return;
        case SQLITE_INTEGER: {
            char digits[24];
            const char* end = std::to_chars(digits, digits + sizeof digits,
                                            static_cast<long long>(sqlite3_column_int64(d->stmt, index))).ptr;
            out.append(QLatin1String(digits, end - digits));
            return;
        }
        case SQLITE_TEXT:
            appendUtf8(out, reinterpret_cast<const char*>(sqlite3_column_text(d->stmt, index)),
                       sqlite3_column_bytes(d->stmt, index));
            return;
        default: break;
        }
    }
    out += text(index);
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
    return d->name(index);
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
    if (!d->native()) d->query.finish();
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
    std::shared_ptr<NativeStatements> native = std::make_shared<NativeStatements>();

    void release()
    {
        if (!db.isValid()) return;
        for (Recordset::Impl* open : std::set<Recordset::Impl*>(native->open)) open->release();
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

    sqlite3* sqliteHandle() const
    {
        if (!sqlite || !db.driver()) return nullptr;
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
        return *static_cast<sqlite3* const*>(handle.constData());
    }

    // A statement with result columns on SQLite runs on the handle directly (Recordset::Impl);
    // false, with nothing run, for any other statement, which then goes through Qt.
    bool sqliteQuery(const QString& sql, const QVariantList* values, Recordset& out, long* affected)
    {
        sqlite3* handle = sqliteHandle();
        if (!handle) return false;
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &stmt, &tail);
        if (rc != SQLITE_OK) {
            const RunError e = sqliteError(rc, handle, secret);
            sqlite3_finalize(stmt);
            throw e;
        }
        if (!stmt || sqlite3_column_count(stmt) == 0) {
            sqlite3_finalize(stmt);
            return false;
        }
        if (tail && !QByteArrayView(tail).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            throw makeError(SQLITE_MISUSE, QStringLiteral("Unable to execute multiple statements at a time"), secret);
        }
        if (values) {
            if (sqlite3_bind_parameter_count(stmt) != values->size()) {
                sqlite3_finalize(stmt);
                throw makeError(kErrUnspecified, QStringLiteral("Parameter count mismatch"), secret);
            }
            for (int i = 0; i < values->size(); ++i) {
                const int bound = bindSqliteValue(stmt, i + 1, values->at(i));
                if (bound != SQLITE_OK) {
                    const RunError e = sqliteError(bound, handle, secret);
                    sqlite3_finalize(stmt);
                    throw e;
                }
            }
        }
        out.d = std::make_unique<Recordset::Impl>(stmt, native, secret);
        if (affected) *affected = -1;
        return true;
    }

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
    // Through psqlODBC a failed statement is rolled back by the program, not by the driver.
    d->db.setDatabaseName(target.qtDriver == QLatin1String("QODBC") ? WithRollbackLeftToProgram(target.databaseName)
                                                                     : target.databaseName);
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

QString Connection::provider() const { return ConnectionString(d->connectionString).provider(); }

QString Connection::property(const QString& name) const { return ConnectionString(d->connectionString).property(name); }

Recordset Connection::execute(const QString& sql, long* affected)
{
    d->requireOpen();
    Recordset rs;
    if (d->sqliteQuery(sql, nullptr, rs, affected)) return rs;
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) throw d->error(query.lastError());
    return d->finish(query, affected);
}

Recordset Connection::executePrepared(const QString& sql, const QVariantList& values, long* affected)
{
    d->requireOpen();
    Recordset rs;
    if (d->sqliteQuery(sql, &values, rs, affected)) return rs;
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
    throw RunError(kErrNotSupported, QStringLiteral("Current provider does not support the requested operation: transactions"));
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
