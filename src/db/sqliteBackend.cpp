// SQLite stores, on the SQLite C API that the program links: the connection, its statements with
// bound values, its transactions, and result sets that step their own statement.
#include "db/sqliteBackend.h"

#include "db/backend.h"
#include "db/dataAccess.h"
#include "db/providerMapping.h"
#include "platform/businessDates.h"
#include "platform/dateForms.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace brevix {

namespace {

RunError sqliteError(int rc, sqlite3* db, const QString& secret)
{
    return DatabaseError(rc != SQLITE_OK ? rc : kErrUnspecified, QString::fromUtf8(sqlite3_errmsg(db)), secret);
}

// Writes UTF-8 text as UTF-16 at out, never more characters than bytes; gives the end. Well-formed
// sequences of up to three bytes are decoded here; at anything else (four-byte sequences,
// surrogates, noncharacters, a byte order mark, malformed bytes) the whole text is decoded again
// by QStringDecoder, so that every text reads exactly as QString::fromUtf8 reads it.
char16_t* writeUtf8(char16_t* out, const char* text, int bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    char16_t* p = out;
    int i = 0;
    while (i < bytes) {
        // Eight ASCII bytes at a time while eight are left.
        if (i + 8 <= bytes) {
            quint64 eight;
            std::memcpy(&eight, in + i, sizeof eight);
            if ((eight & 0x8080808080808080ULL) == 0) {
                for (int k = 0; k < 8; ++k) p[k] = in[i + k];
                p += 8;
                i += 8;
                continue;
            }
        }
        const unsigned lead = in[i];
        if (lead < 0x80) {
            *p++ = static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead < 0xE0 && i + 1 < bytes && (in[i + 1] & 0xC0) == 0x80) {
            *p++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (lead >= 0xE0 && lead < 0xF0 && i + 2 < bytes && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
            const unsigned u = ((lead & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
            if (u >= 0x800 && (u < 0xD800 || (u > 0xDFFF && u < 0xFDD0))) {
                *p++ = static_cast<char16_t>(u);
                i += 3;
                continue;
            }
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView(text, bytes));
        return reinterpret_cast<char16_t*>(end);
    }
    return p;
}

// One value of the current row, ready to be written as text: its kind and, for text and blobs,
// its bytes.
struct CellValue {
    int kind = SQLITE_NULL;
    const char* bytes = nullptr;
    int size = 0;

    // The most characters write() may give.
    qsizetype bound() const
    {
        switch (kind) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER: return 20;   // "-9223372036854775808"
        case SQLITE_FLOAT: return 32;     // the shortest form of a double is at most 24
        default: return size;
        }
    }
};

CellValue cellValue(sqlite3_stmt* stmt, int index)
{
    CellValue v;
    v.kind = sqlite3_column_type(stmt, index);
    if (v.kind == SQLITE_BLOB) {
        v.bytes = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        v.size = sqlite3_column_bytes(stmt, index);
    } else if (v.kind == SQLITE_TEXT) {
        v.bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
        v.size = sqlite3_column_bytes(stmt, index);
    }
    return v;
}

// Writes the value's text at out (at most v.bound() characters); gives the end.
char16_t* writeCell(char16_t* out, sqlite3_stmt* stmt, int index, const CellValue& v)
{
    switch (v.kind) {
    case SQLITE_NULL: return out;
    case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_column_int64(stmt, index);
        auto magnitude = static_cast<quint64>(value);
        if (value < 0) {
            *out++ = u'-';
            magnitude = 0 - magnitude;
        }
        char16_t digits[20];
        char16_t* first = digits + 20;
        do {
            *--first = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        return std::copy(first, digits + 20, out);
    }
    case SQLITE_FLOAT: {
        const QString text = QString::number(sqlite3_column_double(stmt, index), 'g', QLocale::FloatingPointShortest);
        return std::copy(text.utf16(), text.utf16() + text.size(), out);
    }
    default: return writeUtf8(out, v.bytes, v.size);
    }
}

// Type code of a column from its declared type; -1 when it has none (an expression).
int declaredType(const char* declared)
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

// Type code of an expression column from the kind of its value.
int valueType(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return adInteger;
    case SQLITE_FLOAT: return adNumeric;
    case SQLITE_BLOB: return adVarBinary;
    default: return adVarChar;
    }
}

class SqliteResult final : public ResultBackend {
public:
    // Takes over a prepared and bound statement with result columns, and steps to its first row.
    SqliteResult(sqlite3_stmt* stmt, std::shared_ptr<OpenResults> owner, const QString& secret)
        : stmt_(stmt), owner_(std::move(owner)), secret_(secret)
    {
        count_ = sqlite3_column_count(stmt);
        owner_->add(this);
        names_.reserve(count_);
        for (int i = 0; i < count_; ++i) names_ << QString::fromUtf8(sqlite3_column_name(stmt_, i));
        try {
            step();
        } catch (...) {
            release();
            throw;
        }
        // SQLite columns carry no type of their own; the declared type of the column says whether
        // it holds dates. Expressions take the type of their first value.
        types_.resize(static_cast<size_t>(count_));
        for (int i = 0; i < count_; ++i) {
            const int declared = declaredType(sqlite3_column_decltype(stmt_, i));
            types_[static_cast<size_t>(i)] =
                declared >= 0 ? declared : (eof_ ? adVarChar : valueType(sqlite3_column_type(stmt_, i)));
        }
    }
    ~SqliteResult() override { release(); }
    SqliteResult(const SqliteResult&) = delete;
    SqliteResult& operator=(const SqliteResult&) = delete;

    // Finalizes the statement (the set closes, or its connection does).
    void release() override
    {
        if (!stmt_) return;
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        eof_ = true;
        owner_->remove(this);
    }

    QString fieldName(int index) const override { return names_.at(index); }
    int fieldType(int index) const override { return types_[static_cast<size_t>(index)]; }

    QVariant value(int index) const override
    {
        switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt_, index)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, index));
        case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(stmt_, index);
            return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, index));
        }
        default: break;
        }
        const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        const QString text = QString::fromUtf8(utf8, sqlite3_column_bytes(stmt_, index));
        const int type = fieldType(index);
        if (type == adDBTimeStamp || type == adDBDate) {
            QDateTime dt;
            if (ReadsAsDate(text, &dt)) return type == adDBDate ? QVariant(dt.date()) : QVariant(dt);
        }
        return text;
    }

    void appendText(int index, QString& out) const override
    {
        const CellValue v = cellValue(stmt_, index);
        const qsizetype start = out.size();
        out.resize(start + v.bound());
        const char16_t* end = writeCell(reinterpret_cast<char16_t*>(out.data()) + start, stmt_, index, v);
        out.truncate(end - reinterpret_cast<const char16_t*>(out.constData()));
    }

    // Each row written straight into the sink's room: the values' sizes first, for the room's
    // bound, then their texts.
    void readTexts(TextRowSink& sink) override
    {
        QVarLengthArray<CellValue, 16> values(count_);
        QVarLengthArray<quint32, 16> ends(count_);
        while (!eof_) {
            qsizetype bound = count_;   // the separators, and one to spare
            for (int i = 0; i < count_; ++i) {
                values[i] = cellValue(stmt_, i);
                bound += values[i].bound();
            }
            char16_t* const row = sink.rowSpace(bound);
            char16_t* out = row;
            for (int i = 0; i < count_; ++i) {
                if (i > 0) *out++ = u'\t';
                out = writeCell(out, stmt_, i, values[i]);
                ends[i] = static_cast<quint32>(out - row);
            }
            sink.addRow(out - row, ends.data(), count_);
            step();
        }
    }

    void moveNext() override { step(); }

private:
    void step()
    {
        if (!stmt_) {
            eof_ = true;
            return;
        }
        const int rc = sqlite3_step(stmt_);
        eof_ = rc != SQLITE_ROW;
        if (rc == SQLITE_ROW) return;
        if (rc != SQLITE_DONE) throw sqliteError(rc, sqlite3_db_handle(stmt_), secret_);
        sqlite3_reset(stmt_);   // ends the read at once: no lock is held until the set closes
    }

    sqlite3_stmt* stmt_;
    std::shared_ptr<OpenResults> owner_;
    QString secret_;
    QStringList names_;
    std::vector<int> types_;
};

class SqliteConnection final : public ConnectionBackend {
public:
    SqliteConnection(sqlite3* db, const QString& secret) : db_(db), secret_(secret) {}
    ~SqliteConnection() override
    {
        results_->releaseAll();
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return db_; }

    bool isOpen() const override { return db_ != nullptr; }

    std::unique_ptr<ResultBackend> run(const QString& sql, const QVariantList* values, long* affected) override
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, &tail);
        if (rc != SQLITE_OK) {
            const RunError e = sqliteError(rc, db_, secret_);
            sqlite3_finalize(stmt);
            throw e;
        }
        if (tail && !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            throw DatabaseError(SQLITE_MISUSE, QStringLiteral("Unable to execute multiple statements at a time"), secret_);
        }
        if (!stmt) {   // nothing but blanks or a comment
            if (affected) *affected = 0;
            return nullptr;
        }
        if (values) bind(stmt, *values);
        if (sqlite3_column_count(stmt) > 0) {
            if (affected) *affected = -1;
            return std::make_unique<SqliteResult>(stmt, results_, secret_);
        }
        const sqlite3_int64 before = sqlite3_total_changes64(db_);
        const int done = sqlite3_step(stmt);
        if (done != SQLITE_DONE && done != SQLITE_ROW) {
            const RunError e = sqliteError(done, db_, secret_);
            sqlite3_finalize(stmt);
            throw e;
        }
        sqlite3_finalize(stmt);
        // sqlite3_changes() keeps the count of the last INSERT, UPDATE or DELETE; a statement
        // that changed nothing (a CREATE, say) changed no rows.
        if (affected) *affected = sqlite3_total_changes64(db_) == before ? 0 : static_cast<long>(sqlite3_changes64(db_));
        return nullptr;
    }

    bool supportsTransactions() const override { return true; }
    QString product() const override { return QStringLiteral("SQLite"); }
    bool keepsDatesAsText() const override { return true; }

    // A deferred transaction. The connection begins its own with its dialect's statement, which
    // takes the write lock at the start (Dialect::beginStatement).
    void beginTrans() override { run(QStringLiteral("BEGIN"), nullptr, nullptr); }
    void commitTrans() override { run(QStringLiteral("COMMIT"), nullptr, nullptr); }
    void rollbackTrans() override { run(QStringLiteral("ROLLBACK"), nullptr, nullptr); }

    void setBusyTimeout(int ms) override { sqlite3_busy_timeout(db_, ms); }

private:
    void bind(sqlite3_stmt* stmt, const QVariantList& values)
    {
        if (sqlite3_bind_parameter_count(stmt) != values.size()) {
            sqlite3_finalize(stmt);
            throw DatabaseError(kErrUnspecified, QStringLiteral("Parameter count mismatch"), secret_);
        }
        for (int i = 0; i < values.size(); ++i) {
            const int bound = BindSqliteValue(stmt, i + 1, values.at(i));
            if (bound != SQLITE_OK) {
                const RunError e = sqliteError(bound, db_, secret_);
                sqlite3_finalize(stmt);
                throw e;
            }
        }
    }

    sqlite3* db_;
    QString secret_;
    std::shared_ptr<OpenResults> results_ = std::make_shared<OpenResults>();
};

}  // namespace

std::unique_ptr<ConnectionBackend> OpenSqliteBackend(const DriverTarget& target, const BackendOptions& options)
{
    // Read and write an existing file; a missing one is an error, never a new empty store. A
    // connection is used by one thread at a time, so SQLite need not lock around every call.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(target.databaseName.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DatabaseError(rc, QStringLiteral("%1: %2").arg(why, target.databaseName), options.secret);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    return std::make_unique<SqliteConnection>(db, options.secret);
}

sqlite3* SqliteHandle(const Connection& connection)
{
    const auto* sqlite = dynamic_cast<const SqliteConnection*>(BackendOf(connection));
    return sqlite ? sqlite->handle() : nullptr;
}

int BindSqliteValue(sqlite3_stmt* stmt, int index, const QVariant& value)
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
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        text = dt.toString(kStoreDateTimeForm);
        if (dt.time().msec() != 0) text += dt.toString(QStringLiteral(".zzz"));
        break;
    }
    case QMetaType::QDate: text = value.toDate().toString(kStoreDateForm); break;
    case QMetaType::QTime: text = value.toTime().toString(kExactTimeForm); break;
    default:
        text = value.metaType() == QMetaType::fromType<TypedText>() ? value.value<TypedText>().text : value.toString();
        break;
    }
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace brevix
