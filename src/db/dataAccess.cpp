/*
 * Implements the connection, result set and command by passing each call to a backend chosen when
 * the connection opens. OpenBackend picks the SQLite C-API backend for the QSQLITE driver and the
 * server backend for any other driver. Connection keeps its settings in Impl and turns them into
 * BackendOptions at open. It also decides the Dialect once at open, from the provider, the
 * backend's product and whether the backend keeps dates as text. Recordset owns the ResultBackend
 * a run returns and checks that it is open, on a row and in range before every read.
 */
#include "db/dataAccess.h"

#include "db/backend.h"
#include "db/connectionString.h"
#include "db/providerMapping.h"
#include "db/statement.h"
#include "platform/dateForms.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <vector>

namespace brevix {

namespace {

[[noreturn]] void throwClosed()
{
    throw RunError(kErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

[[noreturn]] void throwNoItem(const QString& what)
{
    throw RunError(kErrItemNotFound,
                   QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                  "name or ordinal: %1").arg(what));
}

// A statement's values as the backends bind them: texts as texts (empty, never NULL), dates as
// QDateTime (a typed null for NULL); each backend writes a date in its engine's own form.
QVariantList boundValues(const Statement& statement)
{
    QVariantList values;
    values.reserve(statement.values().size());
    for (const Statement::Value& v : statement.values()) {
        if (v.kind == Statement::Value::Text) {
            QString text = v.value.toString();
            if (text.isNull()) text = QStringLiteral("");   // an empty text, not NULL
            values << text;
        } else if (v.value.isNull() || !v.value.toDateTime().isValid()) {
            // A value that does not convert to a valid QDateTime is bound as NULL as well, never
            // as an invalid date.
            values << QVariant(QMetaType::fromType<QDateTime>());
        } else {
            values << v.value.toDateTime();
        }
    }
    return values;
}

}  // namespace

RunError ConnectionClosedError()
{
    return RunError(kErrConnectionClosed, QStringLiteral("The connection cannot be used to perform this operation. "
                                                         "It is either closed or invalid in this context."));
}

namespace {

// Per thread: LastFailureState gives the failure the calling thread last built through
// DatabaseError, or an empty FailureState if that thread built none.
thread_local FailureState lastFailure;

}  // namespace

RunError DatabaseError(long number, QString text, const QString& secret, const QString& state)
{
    // The steps run in order: trim, give a default to empty text, collapse runs of whitespace,
    // mask passwords, then replace the connection's secret. The secret is therefore matched
    // against the text after its whitespace has been collapsed.
    text = text.trimmed();
    if (text.isEmpty()) text = QStringLiteral("Unspecified error");
    text = MaskPasswords(text.simplified());
    if (secret.size() >= 4) text.replace(secret, QStringLiteral("***"));
    // Recorded before the return, so LastFailureState holds the same cleaned text the thrown
    // RunError carries, together with the SQLSTATE.
    lastFailure = {state, text};
    return RunError(number, text);
}

FailureState LastFailureState() { return lastFailure; }

quint64 NextBackendSerial()
{
    // One counter for the whole program, raised atomically. The first call returns 1, so 0 is
    // never handed out, even when several threads open backends at once.
    static std::atomic<quint64> opened{0};
    return ++opened;
}

void ThrowNoRow()
{
    throw RunError(kErrBofEof, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
}

std::unique_ptr<ConnectionBackend> OpenBackend(const DriverTarget& target, const BackendOptions& options)
{
    // SQLite files (the SQLite provider, and Jet files that are SQLite databases) on the C API;
    // everything else through Qt's driver for it.
    if (target.qtDriver == QLatin1String("QSQLITE")) return OpenSqliteBackend(target, options);
    // Every driver name other than QSQLITE goes to the server backend, an empty name included.
    return OpenServerBackend(target, options);
}

// ---------------------------------------------------------------------------------------------
// Recordset

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

namespace {

// The checks run in this order: a closed set reports closed, and a set at its end reports BOF/EOF
// even when the index is also out of range.
void checkRow(const std::unique_ptr<ResultBackend>& d, int index)
{
    if (!d) throwClosed();
    if (d->eof()) ThrowNoRow();
    if (index < 0 || index >= d->fieldCount()) throwNoItem(QString::number(index));
}

// No row check, so names and types can still be read once the set is at its end or was empty from
// the start.
void checkField(const std::unique_ptr<ResultBackend>& d, int index)
{
    if (!d) throwClosed();
    if (index < 0 || index >= d->fieldCount()) throw RunError(kErrItemNotFound, QStringLiteral("No field %1").arg(index));
}

}  // namespace

bool Recordset::isOpen() const { return d != nullptr; }

bool Recordset::eof() const
{
    if (!d) throwClosed();
    return d->eof();
}

QVariant Recordset::field(int index) const
{
    checkRow(d, index);
    return d->value(index);
}

// An exact match wins over a case-insensitive one. With fields "id" and "ID", the name "ID" picks
// the second field and "Id" picks the first. The found field is read through field(int), so it
// still throws at the end of the set.
QVariant Recordset::field(const QString& name) const
{
    if (!d) throwClosed();
    const int count = d->fieldCount();
    for (int i = 0; i < count; ++i) {
        if (d->fieldName(i) == name) return field(i);
    }
    for (int i = 0; i < count; ++i) {
        if (d->fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return field(i);
    }
    throwNoItem(name);
}

QString Recordset::text(int index) const
{
    checkRow(d, index);
    QString out;
    d->appendText(index, out);
    return out;
}

QString Recordset::exactText(int index) const
{
    checkRow(d, index);
    return d->exactText(index);
}

// Only QDateTime and QTime get exact forms here; every other type, QDate included, gets the text
// appendText writes. A null value gives a null QString.
QString ResultBackend::exactText(int index) const
{
    const QVariant v = value(index);
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(kExactDateTimeForm);
    case QMetaType::QTime: return v.toTime().toString(kExactTimeForm);
    default: {
        QString out;
        appendText(index, out);
        return out;
    }
    }
}

bool Recordset::isExact(int index) const
{
    checkRow(d, index);
    return d->isExact(index);
}

void Recordset::appendText(int index, QString& out) const
{
    checkRow(d, index);
    d->appendText(index, out);
}

void Recordset::readTexts(TextRowSink& sink)
{
    if (!d) throwClosed();
    d->readTexts(sink);
}

// One QString is reused for every row. ends[i] is the offset just past field i, before the next
// tab. For fields "a" and "bc" the row is "a\tbc" and ends is {1, 4}.
void ResultBackend::readTexts(TextRowSink& sink)
{
    QString row;
    std::vector<quint32> ends(static_cast<size_t>(count_));
    while (!eof_) {
        row.resize(0);
        for (int i = 0; i < count_; ++i) {
            if (i > 0) row += QLatin1Char('\t');
            appendText(i, row);
            ends[static_cast<size_t>(i)] = static_cast<quint32>(row.size());
        }
        // The sink gives room for exactly this row's length. The row is copied in before addRow,
        // and the row buffer is reused for the next row.
        char16_t* space = sink.rowSpace(row.size());
        std::copy(row.utf16(), row.utf16() + row.size(), space);
        sink.addRow(row.size(), ends.data(), count_);
        moveNext();
    }
}

int Recordset::fieldCount() const
{
    if (!d) throwClosed();
    return d->fieldCount();
}

QString Recordset::fieldName(int index) const
{
    checkField(d, index);
    return d->fieldName(index);
}

int Recordset::fieldType(int index) const
{
    checkField(d, index);
    return d->fieldType(index);
}

// Moving past the last row throws instead of staying at the end.
void Recordset::moveNext()
{
    if (!d) throwClosed();
    if (d->eof()) ThrowNoRow();
    d->moveNext();
}

// A second close throws, because the first one already dropped the result.
void Recordset::close()
{
    if (!d) throwClosed();
    d.reset();
}

// ---------------------------------------------------------------------------------------------
// Connection

struct Connection::Impl {
    QString connectionString;
    int connectionTimeout = 15;
    int commandTimeout = 30;
    int busyTimeout = -1;    // milliseconds; -1 for 1000 times the connection time-out
    QString codePage;
    std::unique_ptr<ConnectionBackend> backend;
    Dialect dialect;   // of the open backend, decided once as it opens

    // An explicit value, 0 included, is used as it stands. Otherwise it is derived from the
    // connection time-out: 15 seconds gives 15000 ms, and a time-out of 0 or less also gives
    // 15000.
    int busyTimeoutMs() const
    {
        if (busyTimeout >= 0) return busyTimeout;
        return connectionTimeout > 0 ? connectionTimeout * 1000 : 15000;
    }

    // A backend that exists but reports itself closed counts as no connection.
    ConnectionBackend& open() const
    {
        if (!backend || !backend->isOpen())
            throw ConnectionClosedError();
        return *backend;
    }
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection() = default;

// Null while the connection is closed, so callers never reach a backend that is not open.
ConnectionBackend* BackendOf(const Connection& connection)
{
    return connection.isOpen() ? connection.d->backend.get() : nullptr;
}

void Connection::setConnectionTimeout(int seconds) { d->connectionTimeout = seconds; }
void Connection::setCommandTimeout(int seconds) { d->commandTimeout = seconds; }
int Connection::connectionTimeout() const { return d->connectionTimeout; }
int Connection::commandTimeout() const { return d->commandTimeout; }
void Connection::setConnectionString(const QString& cs) { d->connectionString = cs; }
QString Connection::connectionString() const { return d->connectionString; }

// Stored even while closed; the next open passes it on through BackendOptions. An open backend
// gets the resolved value at once.
void Connection::setBusyTimeout(int ms)
{
    d->busyTimeout = ms;
    if (isOpen()) d->backend->setBusyTimeout(d->busyTimeoutMs());
}

int Connection::busyTimeout() const { return d->busyTimeoutMs(); }

void Connection::setCodePage(const QString& name) { d->codePage = name; }
QString Connection::codePage() const { return d->codePage; }

// Throws before the string is replaced, so an open connection keeps the string it opened with.
void Connection::open(const QString& connectionString)
{
    if (isOpen()) throw RunError(kErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    d->connectionString = connectionString;
    open();
}

void Connection::open()
{
    if (isOpen()) throw RunError(kErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    // Drops a backend that exists but has closed before a new one is opened.
    d->backend.reset();
    BackendOptions options;
    // The Password or PWD value goes to the backend in options.secret.
    ConnectionString(d->connectionString).find({QStringLiteral("Password"), QStringLiteral("PWD")}, &options.secret);
    options.connectionTimeout = d->connectionTimeout;
    options.busyTimeoutMs = d->busyTimeoutMs();
    options.codePage = d->codePage.trimmed();
    const DriverTarget target = MapConnectionString(d->connectionString);
    d->backend = OpenBackend(target, options);
    // If OpenBackend throws, backend stays empty, so the connection stays closed and the dialect
    // is left unchanged.
    d->dialect = Dialect::Of(target.provider, d->backend->product(), d->backend->keepsDatesAsText());
}

bool Connection::isOpen() const { return d->backend && d->backend->isOpen(); }

QString Connection::provider() const { return ConnectionString(d->connectionString).provider(); }

QString Connection::property(const QString& name) const { return ConnectionString(d->connectionString).property(name); }

Recordset Connection::execute(const QString& sql, long* affected)
{
    Recordset rs;
    // d->open() throws ConnectionClosedError when closed. Otherwise the result set takes ownership
    // of the backend's result.
    rs.d = d->open().run(sql, nullptr, affected);
    return rs;
}

Recordset Connection::executePrepared(const QString& sql, const QVariantList& values, long* affected)
{
    Recordset rs;
    rs.d = d->open().run(sql, &values, affected);
    return rs;
}

Recordset Connection::execute(const Statement& statement, long* affected)
{
    d->open();
    // A statement with no values is sent as plain text, without binding.
    if (statement.values().isEmpty()) return execute(statement.preparedText(), affected);
    return executePrepared(statement.preparedText(), boundValues(statement), affected);
}

bool Connection::supportsTransactions() const { return isOpen() && d->backend->supportsTransactions(); }

QString Connection::product() const { return isOpen() ? d->backend->product() : QString(); }

// While closed, only the provider decides the dialect, with an empty product and no file store.
Dialect Connection::dialect() const { return isOpen() ? d->dialect : Dialect::Of(provider()); }

SavepointStatements Connection::savepoints() const { return isOpen() ? d->dialect.savepoints() : SavepointStatements(); }

bool Connection::keepsDatesAsText() const { return isOpen() && d->dialect.keepsDatesAsText(); }

namespace {
[[noreturn]] void throwNoTransactions()
{
    throw RunError(kErrNotSupported, QStringLiteral("Current provider does not support the requested operation: transactions"));
}
}  // namespace

void Connection::beginTrans()
{
    ConnectionBackend& backend = d->open();
    if (!backend.supportsTransactions()) throwNoTransactions();
    // Only a SQLite file's dialect gives a begin statement, which is run as SQL. Every other store
    // uses the driver's own begin, and commit and rollback always go through the driver.
    const QString begin = d->dialect.beginStatement();
    if (begin.isEmpty()) backend.beginTrans();
    else backend.run(begin, nullptr, nullptr);
}

void Connection::commitTrans()
{
    ConnectionBackend& backend = d->open();
    if (!backend.supportsTransactions()) throwNoTransactions();
    backend.commitTrans();
}

void Connection::rollbackTrans()
{
    ConnectionBackend& backend = d->open();
    if (!backend.supportsTransactions()) throwNoTransactions();
    backend.rollbackTrans();
}

// ---------------------------------------------------------------------------------------------
// Command

Recordset Command::execute(const QString& parameterValue)
{
    if (!connection_)
        throw RunError(kErrConnectionClosed, QStringLiteral("The command has no active connection."));
    // A null parameter is sent as empty text, just as Statement texts are in boundValues.
    QString value = parameterValue;
    if (value.isNull()) value = QStringLiteral("");
    return connection_->executePrepared(text_, {value});
}

}  // namespace brevix
