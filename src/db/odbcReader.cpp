#ifdef BREVIX_HAVE_ODBC

#include "db/odbcReader.h"

#include "db/dataAccess.h"
#include "platform/codePage.h"
#include "platform/dateForms.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <charconv>
#include <optional>
#include <vector>

namespace brevix {

static_assert(sizeof(SQLWCHAR) == sizeof(QChar), "the driver manager's wide characters are UTF-16");

namespace {

// Bound buffers of one result set stay within this many bytes; a block holds at most kMaxRows.
constexpr size_t kBlockBytes = 512 * 1024;
constexpr SQLULEN kMaxRows = 256;
// A text column is bound with room for this many characters at most; a longer value is read
// whole with SQLGetData when it is asked for.
constexpr SQLULEN kBoundChars = 512;
constexpr SQLULEN kBoundBytes = 1024;   // the same for binary columns

const QChar* wide(const SQLWCHAR* text) { return reinterpret_cast<const QChar*>(text); }
SQLWCHAR* wide(const QString& text) { return reinterpret_cast<SQLWCHAR*>(const_cast<QChar*>(text.constData())); }

// SQLSTATE 22021: bytes that are no character of the encoding they were taken in. A PostgreSQL
// database of encoding SQL_ASCII holding another code page's bytes answers so to a UTF8 client.
const QString kNotInEncoding = QStringLiteral("22021");

// The failure a handle reports: the first native number that is not 0 (the driver's own),
// every message in order; before them, for texts the encoding refused, what to do about it.
RunError odbcError(SQLSMALLINT type, SQLHANDLE handle, const QString& secret)
{
    long number = 0;
    QString sqlState;
    QStringList texts;
    bool notInEncoding = false;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6];
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> message(512);
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLGetDiagRecW(type, handle, record, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        if (r == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<size_t>(length) + 1);
            r = SQLGetDiagRecW(type, handle, record, state, &native, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(r)) break;
        if (number == 0 && native != 0) number = native;
        if (sqlState.isEmpty()) sqlState = QString(wide(state), 5);
        notInEncoding = notInEncoding || QString(wide(state), 5) == kNotInEncoding;
        texts << QString(wide(message.data()), std::min<qsizetype>(length, static_cast<qsizetype>(message.size()) - 1));
    }
    if (notInEncoding)
        texts.prepend(QStringLiteral("The store holds texts that are not in the encoding they are read in: for a "
                                     "database of encoding SQL_ASCII, name their code page with DBCodePage in the "
                                     "settings (DBCodePage=Big5)."));
    return DatabaseError(number != 0 ? number : kErrUnspecified, texts.join(QLatin1Char(' ')), secret, sqlState);
}

// The value of one parameter, kept where the driver reads it until the statement has run.
struct Parameter {
    QString text;
    QByteArray bytes;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    SQLINTEGER integer = 0;
    SQLBIGINT bigInteger = 0;
    double real = 0;
    SQLLEN indicator = 0;
};

// A text the store's code page cannot write: writing it would change its characters.
RunError unwritableText(const NamedCodePage& codePage, const QString& text)
{
    return RunError(kErrUnspecified, QStringLiteral("The text \"%1\" has characters that the store's code page %2 does not have")
                                         .arg(text, codePage.name()));
}

// Binds values to the placeholders, in order: texts as wide characters, or as bytes of the code
// page when one is given; dates as timestamps. A typed null binds NULL of its type.
void bindParameters(SQLHSTMT stmt, const QVariantList& values, std::vector<Parameter>& parameters,
                    const NamedCodePage* codePage, const QString& secret)
{
    parameters.resize(static_cast<size_t>(values.size()));   // never again: the driver keeps their addresses
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        Parameter& p = parameters[static_cast<size_t>(i)];
        const bool null = value.isNull();
        p.indicator = null ? SQL_NULL_DATA : 0;
        SQLSMALLINT cType = codePage ? SQL_C_CHAR : SQL_C_WCHAR, sqlType = codePage ? SQL_VARCHAR : SQL_WVARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
        SQLPOINTER data = nullptr;
        SQLLEN length = 0;
        const bool typedText = value.metaType() == QMetaType::fromType<TypedText>();
        if (typedText) {
            // The driver converts the text to the type: a fraction or a scale is never rounded here.
            const TypedText typed = value.value<TypedText>();
            p.text = typed.text;
            const qsizetype point = p.text.indexOf(QLatin1Char('.'));
            const qsizetype fraction = point < 0 ? 0 : p.text.size() - point - 1;
            if (typed.type == adDBTimeStamp || typed.type == adDBTime) {
                sqlType = typed.type == adDBTime ? SQL_TYPE_TIME : SQL_TYPE_TIMESTAMP;
                size = static_cast<SQLULEN>((typed.type == adDBTime ? 8 : 19) + (fraction ? fraction + 1 : 0));
            } else {
                sqlType = SQL_NUMERIC;
                qsizetype precision = 0;
                for (const QChar c : p.text) precision += c.isDigit() ? 1 : 0;
                size = static_cast<SQLULEN>(std::max<qsizetype>(precision, 1));
            }
            digits = static_cast<SQLSMALLINT>(fraction);
            if (codePage) {
                // Digits, signs, points and colons: the same bytes in every code page.
                p.bytes = p.text.toLatin1();
                cType = SQL_C_CHAR;
                data = p.bytes.data();
                length = static_cast<SQLLEN>(p.bytes.size());
            } else {
                data = wide(p.text);
                length = static_cast<SQLLEN>(p.text.size() * sizeof(SQLWCHAR));
            }
            if (!null) p.indicator = length;
        }
        switch (typedText ? QMetaType::UnknownType : value.userType()) {
        case QMetaType::UnknownType: break;
        case QMetaType::QDateTime: {
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            const QDateTime dt = value.toDateTime();
            // To the second, as the store keeps its dates; a time with milliseconds (a row the
            // correction journal puts back) keeps them.
            const int ms = dt.time().msec();
            size = ms ? 23 : 19;
            digits = ms ? 3 : 0;
            p.timestamp = {static_cast<SQLSMALLINT>(dt.date().year()), static_cast<SQLUSMALLINT>(dt.date().month()),
                           static_cast<SQLUSMALLINT>(dt.date().day()), static_cast<SQLUSMALLINT>(dt.time().hour()),
                           static_cast<SQLUSMALLINT>(dt.time().minute()), static_cast<SQLUSMALLINT>(dt.time().second()),
                           static_cast<SQLUINTEGER>(ms) * 1000000u};
            data = &p.timestamp;
            break;
        }
        case QMetaType::QDate: {
            cType = SQL_C_TYPE_DATE;
            sqlType = SQL_TYPE_DATE;
            size = 10;
            const QDate d = value.toDate();
            p.date = {static_cast<SQLSMALLINT>(d.year()), static_cast<SQLUSMALLINT>(d.month()), static_cast<SQLUSMALLINT>(d.day())};
            data = &p.date;
            break;
        }
        case QMetaType::QTime: {
            cType = SQL_C_TYPE_TIME;
            sqlType = SQL_TYPE_TIME;
            size = 8;
            const QTime t = value.toTime();
            p.time = {static_cast<SQLUSMALLINT>(t.hour()), static_cast<SQLUSMALLINT>(t.minute()), static_cast<SQLUSMALLINT>(t.second())};
            data = &p.time;
            break;
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            size = 10;
            p.integer = value.toInt();
            data = &p.integer;
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            size = 19;
            p.bigInteger = value.toLongLong();
            data = &p.bigInteger;
            break;
        case QMetaType::Double:
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
            p.real = value.toDouble();
            data = &p.real;
            break;
        case QMetaType::QByteArray:
            p.bytes = value.toByteArray();
            cType = SQL_C_BINARY;
            sqlType = p.bytes.size() > 254 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            size = static_cast<SQLULEN>(std::max<qsizetype>(p.bytes.size(), 1));
            data = p.bytes.data();
            length = p.bytes.size();
            if (!null) p.indicator = length;
            break;
        default: {
            p.text = value.toString();
            if (codePage) {
                if (!codePage->keeps(p.text)) throw unwritableText(*codePage, p.text);
                p.bytes = codePage->encode(p.text);
                const SQLLEN bytes = static_cast<SQLLEN>(p.bytes.size());
                cType = SQL_C_CHAR;
                sqlType = bytes > 254 ? SQL_LONGVARCHAR : SQL_VARCHAR;
                size = static_cast<SQLULEN>(std::max<qsizetype>(p.bytes.size(), 1));
                data = p.bytes.data();
                length = bytes;
                if (!null) p.indicator = bytes;
                break;
            }
            const SQLLEN bytes = static_cast<SQLLEN>(p.text.size() * sizeof(SQLWCHAR));
            sqlType = bytes > 254 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            size = static_cast<SQLULEN>(std::max<qsizetype>(p.text.size(), 1));
            data = wide(p.text);
            length = bytes;
            if (!null) p.indicator = bytes;
            break;
        }
        }
        const SQLRETURN r = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType, sqlType,
                                             size, digits, data, length, &p.indicator);
        if (!SQL_SUCCEEDED(r)) throw odbcError(SQL_HANDLE_STMT, stmt, secret);
    }
}

class OdbcResult;

}  // namespace

namespace {

// How a column is bound and read.
// Exact decimals and times of day are bound as text, which keeps every digit of a scale or a
// fraction (SQL_TIME_STRUCT has no fraction at all); their values are read from that text.
enum class Kind { Text, Integer, BigInteger, Real, Decimal, Date, Time, Timestamp, Binary };
bool boundAsText(Kind kind) { return kind == Kind::Text || kind == Kind::Decimal || kind == Kind::Time; }
// SQL Server's time(n) (SQL_SS_TIME2 of its driver's header).
constexpr SQLSMALLINT kSqlServerTime = -154;

struct Column {
    QString name;
    int type = adVarChar;        // its type code
    Kind kind = Kind::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN unit = sizeof(SQLWCHAR);   // bytes of one code unit of a column bound as text
    SQLLEN width = 0;            // bytes of one row's buffer
    std::vector<char> buffer;    // width bytes for each row of a block
    std::vector<SQLLEN> indicators;
};

// Texts as wide characters, or as bytes of a code page: their C type, and the bytes of one code
// unit. Bytes take room for three a character (UTF-8 of the characters of Chinese texts; Big5
// needs two); a longer value is read whole when asked for.
struct TextForm {
    SQLSMALLINT cType;
    SQLLEN unit;
    SQLLEN perCharacter;
};
TextForm textForm(bool bytes)
{
    return bytes ? TextForm{SQL_C_CHAR, 1, 3} : TextForm{SQL_C_WCHAR, sizeof(SQLWCHAR), sizeof(SQLWCHAR)};
}

void describe(SQLSMALLINT sqlType, SQLULEN size, const TextForm& text, Column& c)
{
    c.unit = text.unit;
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
        c.kind = Kind::Integer;
        c.type = adInteger;
        c.cType = SQL_C_SLONG;
        c.width = sizeof(SQLINTEGER);
        return;
    case SQL_BIGINT:
        c.kind = Kind::BigInteger;
        c.type = adBigInt;
        c.cType = SQL_C_SBIGINT;
        c.width = sizeof(SQLBIGINT);
        return;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        c.kind = Kind::Decimal;
        c.type = adNumeric;
        c.cType = text.cType;
        // Digits, sign, point and a leading zero.
        c.width = static_cast<SQLLEN>(std::clamp<SQLULEN>(size, 38, kBoundChars) + 4) * text.unit;
        return;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        c.kind = Kind::Real;
        c.type = adDouble;
        c.cType = SQL_C_DOUBLE;
        c.width = sizeof(double);
        return;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        c.kind = Kind::Date;
        c.type = adDBDate;
        c.cType = SQL_C_TYPE_DATE;
        c.width = sizeof(SQL_DATE_STRUCT);
        return;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case kSqlServerTime:
        c.kind = Kind::Time;
        c.type = adDBTime;
        c.cType = text.cType;
        c.width = 32 * text.unit;   // "HH:MM:SS.fffffffff"
        return;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        c.kind = Kind::Timestamp;
        c.type = adDBTimeStamp;
        c.cType = SQL_C_TYPE_TIMESTAMP;
        c.width = sizeof(SQL_TIMESTAMP_STRUCT);
        return;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        c.kind = Kind::Binary;
        c.type = adVarBinary;
        c.cType = SQL_C_BINARY;
        c.width = static_cast<SQLLEN>(size == 0 || size > kBoundBytes ? kBoundBytes : size);
        return;
    default:   // characters, and whatever else the driver can give as text
        c.kind = Kind::Text;
        c.type = adVarChar;
        c.cType = text.cType;
        c.width = static_cast<SQLLEN>(size == 0 || size > kBoundChars ? kBoundChars : size) * text.perCharacter + text.unit;
        return;
    }
}

QDate dateOf(SQLSMALLINT year, SQLUSMALLINT month, SQLUSMALLINT day) { return QDate(year, month, day); }

class OdbcResult final : public ResultBackend {
public:
    // Takes over an executed statement with result columns and fetches its first block.
    // Texts come as bytes of codePage when it is given, else as wide characters.
    OdbcResult(SQLHSTMT stmt, SQLSMALLINT columns, std::shared_ptr<OpenResults> owner, const QString& secret,
               bool blockGetData, std::shared_ptr<const NamedCodePage> codePage)
        : stmt_(stmt), owner_(std::move(owner)), secret_(secret), codePage_(std::move(codePage))
    {
        owner_->add(this);
        try {
            bind(columns, blockGetData);
            fetch();
        } catch (...) {
            release();
            throw;
        }
    }
    ~OdbcResult() override { release(); }
    OdbcResult(const OdbcResult&) = delete;
    OdbcResult& operator=(const OdbcResult&) = delete;

    // Frees the statement (the set closes, or its connection does).
    void release() override
    {
        if (!stmt_) return;
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
        eof_ = true;
        owner_->remove(this);
    }

    QString fieldName(int index) const override { return column(index).name; }
    int fieldType(int index) const override { return column(index).type; }

    QVariant value(int index) const override
    {
        const Column& c = column(index);
        const SQLLEN indicator = c.indicators[row_];
        const char* cell = c.buffer.data() + static_cast<size_t>(c.width) * row_;
        switch (c.kind) {
        case Kind::Text: {
            if (indicator == SQL_NULL_DATA) return QVariant(QMetaType::fromType<QString>());
            QString text;
            appendText(index, text);
            return text;
        }
        case Kind::Integer:
            if (indicator == SQL_NULL_DATA) return QVariant(QMetaType::fromType<int>());
            return QVariant(static_cast<int>(*reinterpret_cast<const SQLINTEGER*>(cell)));
        case Kind::BigInteger:
            if (indicator == SQL_NULL_DATA) return QVariant(QMetaType::fromType<qlonglong>());
            return QVariant(static_cast<qlonglong>(*reinterpret_cast<const SQLBIGINT*>(cell)));
        case Kind::Real:
            if (indicator == SQL_NULL_DATA) return QVariant(QMetaType::fromType<double>());
            return QVariant(*reinterpret_cast<const double*>(cell));
        case Kind::Decimal:
            if (indicator == SQL_NULL_DATA) return QVariant(QMetaType::fromType<double>());
            return QVariant(exactText(index).toDouble());
        case Kind::Date: {
            const auto* d = reinterpret_cast<const SQL_DATE_STRUCT*>(cell);
            const QDate date = indicator == SQL_NULL_DATA ? QDate() : dateOf(d->year, d->month, d->day);
            return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
        }
        case Kind::Time: {
            const QTime time = indicator == SQL_NULL_DATA ? QTime() : timeOf(exactText(index));
            return time.isValid() ? QVariant(time) : QVariant(QMetaType::fromType<QTime>());
        }
        case Kind::Timestamp: {
            const QDateTime dt = indicator == SQL_NULL_DATA ? QDateTime() : timestampOf(cell);
            return dt.isValid() ? QVariant(dt) : QVariant(QMetaType::fromType<QDateTime>());
        }
        case Kind::Binary:
            if (indicator == SQL_NULL_DATA) return QVariant(QMetaType::fromType<QByteArray>());
            if (truncated(c, indicator)) return completed(index);
            return QByteArray(cell, indicator);
        }
        return {};
    }

    void appendText(int index, QString& out) const override
    {
        const Column& c = column(index);
        const SQLLEN indicator = c.indicators[row_];
        if (indicator == SQL_NULL_DATA) return;
        const char* cell = c.buffer.data() + static_cast<size_t>(c.width) * row_;
        switch (c.kind) {
        case Kind::Text:
            appendCellText(index, out);
            return;
        case Kind::Decimal:
            out += QString::number(exactText(index).toDouble(), 'g', QLocale::FloatingPointShortest);
            return;
        case Kind::Integer:
            appendNumber(out, *reinterpret_cast<const SQLINTEGER*>(cell));
            return;
        case Kind::BigInteger:
            appendNumber(out, *reinterpret_cast<const SQLBIGINT*>(cell));
            return;
        case Kind::Real:
            out += QString::number(*reinterpret_cast<const double*>(cell), 'g', QLocale::FloatingPointShortest);
            return;
        case Kind::Date: {
            const auto* d = reinterpret_cast<const SQL_DATE_STRUCT*>(cell);
            out += dateOf(d->year, d->month, d->day).toString(kStoreDateForm);
            return;
        }
        case Kind::Time:
            out += timeOf(exactText(index)).toString(kStoreTimeForm);
            return;
        case Kind::Timestamp:
            out += timestampOf(cell).toString(kStoreDateTimeForm);
            return;
        case Kind::Binary:
            out += QString::fromUtf8(value(index).toByteArray());
            return;
        }
    }

    QString exactText(int index) const override
    {
        const Column& c = column(index);
        const SQLLEN indicator = c.indicators[row_];
        if (indicator == SQL_NULL_DATA) return QString();
        QString out;
        if (boundAsText(c.kind)) {
            appendCellText(index, out);
            return out.trimmed();
        }
        if (c.kind != Kind::Timestamp) {
            appendText(index, out);
            return out;
        }
        const auto* ts = reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(c.buffer.data() + static_cast<size_t>(c.width) * row_);
        const QDateTime dt = timestampOf(reinterpret_cast<const char*>(ts));
        if (!dt.isValid()) return QString();
        out = dt.toString(kStoreDateTimeForm);
        if (ts->fraction != 0) {
            // Nanoseconds, without the zeros that end them.
            QString fraction = QString::number(ts->fraction).rightJustified(9, QLatin1Char('0'));
            while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
            out += QLatin1Char('.') + fraction;
        }
        return out;
    }

    bool isExact(int index) const override
    {
        const Column& c = column(index);
        if (!codePage_ || c.kind != Kind::Text || c.indicators[row_] == SQL_NULL_DATA) return true;
        return codePage_->keeps(cellUnits(index));
    }

    void moveNext() override
    {
        if (!completed_.empty()) completed_.clear();
        if (++row_ < rowsInBlock_) return;
        fetch();
    }

private:
    const Column& column(int index) const { return columns_[static_cast<size_t>(index)]; }

    template <typename Integer>
    static void appendNumber(QString& out, Integer value)
    {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
        out.append(QLatin1String(digits, end - digits));
    }

    // The text of a column bound as text, read whole when it did not fit its buffer. Bytes of a
    // text column are the code page's; of a decimal or a time, plain ASCII.
    void appendCellText(int index, QString& out) const
    {
        const QByteArrayView units = cellUnits(index);
        const Column& c = column(index);
        if (c.unit == static_cast<SQLLEN>(sizeof(SQLWCHAR)))
            out.append(reinterpret_cast<const QChar*>(units.data()), units.size() / c.unit);
        else if (c.kind == Kind::Text)
            out += codePage_->decode(units);
        else
            out += QLatin1String(units.data(), units.size());
    }

    // The code units of a column bound as text, as the driver gave them.
    QByteArrayView cellUnits(int index) const
    {
        const Column& c = column(index);
        const SQLLEN indicator = c.indicators[row_];
        if (truncated(c, indicator)) return *completedCell(index);
        const char* cell = c.buffer.data() + static_cast<size_t>(c.width) * row_;
        return QByteArrayView(cell, indicator);
    }

    // A time of day from its text ("HH:MM:SS" and any fraction), to the millisecond.
    static QTime timeOf(const QString& text)
    {
        const QTime whole = QTime::fromString(text.left(8), kStoreTimeForm);
        const QString fraction = text.size() > 9 && text.at(8) == QLatin1Char('.') ? text.mid(9, 3) : QString();
        return whole.isValid() ? whole.addMSecs(fraction.leftJustified(3, QLatin1Char('0')).toInt()) : QTime();
    }

    // A date the driver cannot express as a date (MDB Tools gives day 0 for dates outside its
    // range) is no date: NULL, never a date made up from the fields.
    static QDateTime timestampOf(const char* cell)
    {
        const auto* ts = reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(cell);
        const QDate date = dateOf(ts->year, ts->month, ts->day);
        const QTime time(ts->hour, ts->minute, ts->second, static_cast<int>(ts->fraction / 1000000));
        if (!date.isValid() || !time.isValid()) return {};
        return QDateTime(date, time);
    }

    // The value did not fit the bound buffer: the driver says how long it is, or that it cannot tell.
    static bool truncated(const Column& c, SQLLEN indicator)
    {
        const SQLLEN room = boundAsText(c.kind) ? c.width - c.unit : c.width;
        return indicator == SQL_NO_TOTAL || indicator > room;
    }

    // The column's SQL type. psqlODBC answers the type as SQLDescribeCol gives it (the concise
    // type) only after a look-up of the column's table in the server's catalogue, a round trip the
    // first time a table is read on a connection; the verbose type (SQL_DESC_TYPE) it answers from
    // the result itself. The two are the same but for dates, times and intervals, whose verbose type
    // names only the group: those, and a driver that does not answer, take the concise type.
    SQLSMALLINT columnType(SQLUSMALLINT number) const
    {
        SQLLEN verbose = 0;
        if (SQL_SUCCEEDED(SQLColAttributeW(stmt_, number, SQL_DESC_TYPE, nullptr, 0, nullptr, &verbose)) && verbose != 0
            && verbose != SQL_DATETIME && verbose != SQL_INTERVAL)
            return static_cast<SQLSMALLINT>(verbose);
        // A name buffer all the same: the driver manager's conversion of the name refuses none.
        SQLWCHAR name[128];
        SQLSMALLINT nameLength = 0, concise = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt_, number, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLength,
                                           &concise, nullptr, nullptr, nullptr)))
            throw odbcError(SQL_HANDLE_STMT, stmt_, secret_);
        return concise;
    }

    // Binds every column to its buffer and chooses how many rows a fetch brings.
    void bind(SQLSMALLINT count, bool blockGetData)
    {
        columns_.resize(static_cast<size_t>(count));
        count_ = count;
        size_t rowBytes = 0;
        for (SQLSMALLINT i = 0; i < count; ++i) {
            Column& c = columns_[static_cast<size_t>(i)];
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            std::vector<SQLWCHAR> name(128);
            SQLSMALLINT nameLength = 0, digits = 0;
            SQLULEN size = 0;
            SQLRETURN r = SQLDescribeColW(stmt_, number, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength,
                                          nullptr, &size, &digits, nullptr);
            if (r == SQL_SUCCESS_WITH_INFO && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
                name.resize(static_cast<size_t>(nameLength) + 1);
                r = SQLDescribeColW(stmt_, number, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength, nullptr,
                                    &size, &digits, nullptr);
            }
            if (!SQL_SUCCEEDED(r)) throw odbcError(SQL_HANDLE_STMT, stmt_, secret_);
            c.name = QString(wide(name.data()), std::min<qsizetype>(nameLength, static_cast<qsizetype>(name.size()) - 1));
            describe(columnType(number), size, textForm(codePage_ != nullptr), c);
            rowBytes += static_cast<size_t>(c.width) + sizeof(SQLLEN);
        }

        // Many rows a fetch where the driver takes an array size and can complete a long value
        // on any row of the block; one row a fetch otherwise (MDB Tools refuses the array size).
        rowsPerFetch_ = 1;
        if (blockGetData) {
            const SQLULEN rows = std::clamp<SQLULEN>(kBlockBytes / std::max<size_t>(rowBytes, 1), 1, kMaxRows);
            if (rows > 1
                && SQL_SUCCEEDED(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))
                && SQL_SUCCEEDED(SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0))) {
                rowsPerFetch_ = rows;
                status_.resize(rows);
                SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0);
            } else {
                SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            }
        }
        for (SQLSMALLINT i = 0; i < count; ++i) {
            Column& c = columns_[static_cast<size_t>(i)];
            c.buffer.resize(static_cast<size_t>(c.width) * rowsPerFetch_);
            c.indicators.resize(rowsPerFetch_);
            if (!SQL_SUCCEEDED(SQLBindCol(stmt_, static_cast<SQLUSMALLINT>(i + 1), c.cType, c.buffer.data(), c.width,
                                          c.indicators.data())))
                throw odbcError(SQL_HANDLE_STMT, stmt_, secret_);
        }
    }

    void fetch()
    {
        row_ = 0;
        rowsInBlock_ = 0;
        if (!stmt_) {
            eof_ = true;
            return;
        }
        const SQLRETURN r = SQLFetch(stmt_);
        if (r == SQL_NO_DATA) {
            eof_ = true;
            SQLCloseCursor(stmt_);   // the server's side of the read ends now, not when the set closes
            return;
        }
        if (!SQL_SUCCEEDED(r)) {
            eof_ = true;
            throw odbcError(SQL_HANDLE_STMT, stmt_, secret_);
        }
        rowsInBlock_ = rowsPerFetch_ > 1 ? fetched_ : 1;
        eof_ = rowsInBlock_ == 0;
        for (SQLULEN i = 0; rowsPerFetch_ > 1 && i < rowsInBlock_; ++i) {
            if (status_[i] == SQL_ROW_ERROR) {
                eof_ = true;
                throw odbcError(SQL_HANDLE_STMT, stmt_, secret_);
            }
        }
        positioned_ = rowsPerFetch_ > 1 ? SQLULEN(-1) : 0;
    }

    // The whole of a value longer than its bound buffer, read with SQLGetData (a text's UTF-16
    // units, or bytes), once per row.
    QByteArray completed(int index) const { return *completedCell(index); }

    // The same, kept for the current row.
    std::optional<QByteArray>& completedCell(int index) const
    {
        if (completed_.empty()) completed_.resize(columns_.size());
        std::optional<QByteArray>& cached = completed_[static_cast<size_t>(index)];
        if (cached) return cached;
        if (positioned_ != row_) {
            if (!SQL_SUCCEEDED(SQLSetPos(stmt_, static_cast<SQLSETPOSIROW>(row_ + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                throw odbcError(SQL_HANDLE_STMT, stmt_, secret_);
            positioned_ = row_;
        }
        const Column& c = column(index);
        const SQLLEN terminator = boundAsText(c.kind) ? c.unit : 0;
        QByteArray whole;
        std::vector<char> chunk(64 * 1024);
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(index + 1), c.cType, chunk.data(),
                                           static_cast<SQLLEN>(chunk.size()), &indicator);
            if (r == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(r)) throw odbcError(SQL_HANDLE_STMT, stmt_, secret_);
            if (indicator == SQL_NULL_DATA) break;
            const SQLLEN room = static_cast<SQLLEN>(chunk.size()) - terminator;
            const bool more = indicator == SQL_NO_TOTAL || indicator > room;
            // A driver may stop a part short of a character that would not fit; the terminator
            // says where (a stored text holds no NUL).
            const SQLLEN part = !more ? indicator
                : terminator == 1 ? static_cast<SQLLEN>(qstrnlen(chunk.data(), static_cast<uint>(room)))
                                  : room;
            whole.append(chunk.data(), part);
            if (!more) break;
        }
        cached = std::move(whole);
        return cached;
    }

    SQLHSTMT stmt_;
    std::shared_ptr<OpenResults> owner_;
    QString secret_;
    std::vector<Column> columns_;
    SQLULEN rowsPerFetch_ = 1;
    SQLULEN fetched_ = 0;              // rows the last fetch brought (block fetch)
    std::vector<SQLUSMALLINT> status_; // their status
    SQLULEN rowsInBlock_ = 0;
    SQLULEN row_ = 0;                  // the current row within the block
    mutable SQLULEN positioned_ = 0;   // the row SQLGetData reads
    mutable std::vector<std::optional<QByteArray>> completed_;
    std::shared_ptr<const NamedCodePage> codePage_;   // texts come as its bytes; wide when null
};

}  // namespace

OdbcStatements::OdbcStatements(SQLHDBC connection, const QString& secret)
    : dbc_(connection), secret_(secret), open_(std::make_shared<OpenResults>())
{
    SQLUINTEGER getData = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
        blockGetData_ = (getData & SQL_GD_BLOCK) != 0;
    // A driver that converts characters to wide ones says so; an ANSI driver (psqlODBC's
    // "PostgreSQL ANSI") does not, and refuses a wide column or parameter outright.
    SQLUINTEGER converts = 0;
    wideTexts_ = SQL_SUCCEEDED(SQLGetInfo(dbc_, SQL_CONVERT_VARCHAR, &converts, sizeof converts, nullptr))
        && (converts & SQL_CVT_WVARCHAR) != 0;
    // Such a driver takes the bytes of the system's code page, as the programs of the system do.
    if (!wideTexts_) codePage_ = std::make_shared<const NamedCodePage>(CodePageName());
}

void OdbcStatements::setTextCodePage(const QString& name)
{
    if (name.isEmpty()) {
        codePage_.reset();
        return;
    }
    auto codePage = std::make_shared<const NamedCodePage>(name);
    if (!codePage->isValid())
        throw RunError(kErrUnspecified, QStringLiteral("The code page %1 is not known").arg(name));
    codePage_ = std::move(codePage);
}

OdbcStatements::~OdbcStatements() { closeAll(); }

void OdbcStatements::closeAll()
{
    open_->releaseAll();
}

std::unique_ptr<ResultBackend> OdbcStatements::run(const QString& sql, const QVariantList* values, long* affected)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) throw odbcError(SQL_HANDLE_DBC, dbc_, secret_);
    struct Owner {
        SQLHSTMT stmt;
        ~Owner() { if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt); }
    } owner{stmt};

    std::vector<Parameter> parameters;
    if (values) bindParameters(stmt, *values, parameters, codePage_.get(), secret_);
    // A driver that takes bytes gets the statement in its code page; the driver manager's own
    // conversion of a wide text for it would not follow the code page (nor surrogate pairs).
    SQLRETURN r = SQL_ERROR;
    if (codePage_ && !wideTexts_) {
        if (!codePage_->keeps(sql)) throw unwritableText(*codePage_, sql);
        QByteArray text = codePage_->encode(sql);
        r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    } else {
        r = SQLExecDirectW(stmt, wide(sql), static_cast<SQLINTEGER>(sql.size()));
    }
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) throw odbcError(SQL_HANDLE_STMT, stmt, secret_);

    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns))) throw odbcError(SQL_HANDLE_STMT, stmt, secret_);
    if (columns > 0) {
        if (affected) *affected = -1;
        owner.stmt = SQL_NULL_HSTMT;
        return std::make_unique<OdbcResult>(stmt, columns, open_, secret_, blockGetData_, codePage_);
    }
    SQLLEN rows = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(stmt, &rows))) rows = r == SQL_NO_DATA ? 0 : -1;
    if (affected) *affected = static_cast<long>(rows);
    return nullptr;
}

}  // namespace brevix

#endif
