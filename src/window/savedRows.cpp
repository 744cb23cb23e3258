/*
 * Reads table rows into typed SavedValue and SavedRow records, turns them into comparable text
 * keys and bindable parameters, and writes or finds them again. ReadRows runs a SELECT through
 * readAll, which builds each value with readValue. SavedValue::key and SavedRow::key feed
 * comparisons such as SameRows. SavedValue::bound supplies the parameters for InsertRow, MatchRow
 * and MatchIdentity. Column traits, key columns and name quoting branch on the connection's
 * product (SQLite, PostgreSQL, SQL Server, MySQL).
 */
#include "window/savedRows.h"

#include "db/connection.h"
#include "db/statement.h"
#include "platform/dateForms.h"

#include <QDateTime>

#include <algorithm>
#include <functional>

namespace brevix {

namespace {

struct NamedKind {
    SavedValue::Kind kind;
    const char* name;
};
// KindName and KindFromName both search this one table, so a name written by one is read back as
// the same kind by the other.
const NamedKind kKindNames[] = {
    {SavedValue::Kind::Null, "Null"},         {SavedValue::Kind::Integer, "Integer"},
    {SavedValue::Kind::Real, "Real"},         {SavedValue::Kind::Text, "Text"},
    {SavedValue::Kind::Blob, "Blob"},         {SavedValue::Kind::Decimal, "Decimal"},
    {SavedValue::Kind::DateTime, "DateTime"}, {SavedValue::Kind::Date, "Date"},
    {SavedValue::Kind::Time, "Time"},
};

// One value of the current row of rs.
SavedValue readValue(const Recordset& rs, int i, const QString& column, int type, bool datesAsText)
{
    // The column name and declared type are kept even for a null field, which returns before any
    // kind or value is set.
    SavedValue v;
    v.column = column;
    v.type = type;
    const QVariant value = rs.field(i);
    if (value.isNull()) return v;
    const int id = value.typeId();
    // SQLite keeps a date as text; the data layer reads it as a date, but the text is what is kept.
    if (datesAsText && (id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime)) {
        v.kind = SavedValue::Kind::Text;
        v.value = rs.text(i);
        return v;
    }
    // A server's exact decimal, date and time, and time of day keep every digit as text.
    if (!datesAsText && type == adNumeric) {
        v.kind = SavedValue::Kind::Decimal;
        v.value = rs.exactText(i);
        return v;
    }
    // Any other date-time or time of day is kept as the recordset's exact text; a plain date falls
    // through to the switch and stays a QDate.
    if (id == QMetaType::QDateTime || id == QMetaType::QTime) {
        v.kind = id == QMetaType::QTime ? SavedValue::Kind::Time : SavedValue::Kind::DateTime;
        v.value = rs.exactText(i);
        return v;
    }
    // Every integer-like type, bool included, is widened to a 64-bit integer; any type not listed,
    // such as a string, is kept as text.
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        v.kind = SavedValue::Kind::Integer;
        v.value = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        v.kind = SavedValue::Kind::Real;
        v.value = value.toDouble();
        break;
    case QMetaType::QByteArray:
        v.kind = SavedValue::Kind::Blob;
        v.value = value.toByteArray();
        break;
    case QMetaType::QDate:
        v.kind = SavedValue::Kind::Date;
        v.value = value.toDate();
        break;
    default:
        v.kind = SavedValue::Kind::Text;
        v.value = value.toString();
        break;
    }
    return v;
}

// Runs "SELECT * FROM <table>" followed by the caller's clause.
using Select = std::function<Recordset(const QString& head)>;

// Column names and types are read once from the result, then each row's values follow the result's
// column order, an order that SavedRow::key depends on. An empty table gives an empty vector.
std::vector<SavedRow> readAll(const QString& table, const Select& select, bool datesAsText)
{
    std::vector<SavedRow> rows;
    Recordset rs = select(QStringLiteral("SELECT * FROM ") + table);
    const int fields = rs.fieldCount();
    QStringList columns;
    QVector<int> types;
    for (int i = 0; i < fields; ++i) {
        columns << rs.fieldName(i);
        types << rs.fieldType(i);
    }
    for (; !rs.eof(); rs.moveNext()) {
        SavedRow row;
        row.table = table;
        row.values.reserve(static_cast<size_t>(fields));
        for (int i = 0; i < fields; ++i) row.values.push_back(readValue(rs, i, columns[i], types[i], datesAsText));
        rows.push_back(std::move(row));
    }
    rs.close();
    return rows;
}

}  // namespace

// An unknown kind gives "Null", just as KindFromName turns an unknown name into Kind::Null.
QString KindName(SavedValue::Kind kind)
{
    for (const auto& k : kKindNames)
        if (k.kind == kind) return QLatin1String(k.name);
    return QStringLiteral("Null");
}

SavedValue::Kind KindFromName(const QString& name)
{
    for (const auto& k : kKindNames)
        if (name == QLatin1String(k.name)) return k.kind;
    return SavedValue::Kind::Null;
}

// The key tells values apart by kind as well as content: Integer 5 gives "Integer:5" and Text "5"
// gives "Text:5", so they never compare equal. Reals use 17 significant digits so distinct doubles
// keep distinct text, and blobs are written as hex.
QString SavedValue::key() const
{
    QString text;
    switch (kind) {
    case Kind::Null: break;
    case Kind::Integer: text = QString::number(value.toLongLong()); break;
    case Kind::Real: text = QString::number(value.toDouble(), 'g', 17); break;
    case Kind::Text:
    case Kind::Decimal: text = value.toString(); break;
    case Kind::Blob: text = QString::fromLatin1(value.toByteArray().toHex()); break;
    case Kind::DateTime:
    case Kind::Time: text = ExactTimeText(value); break;
    case Kind::Date: text = value.toDate().toString(Qt::ISODate); break;
    }
    return KindName(kind) + QLatin1Char(':') + text;
}

// Null binds a null of string type. Decimal, DateTime and Time go as TypedText, their text tagged
// with the server type. Integer, Real, Blob and Date bind the stored QVariant.
QVariant SavedValue::bound() const
{
    switch (kind) {
    case Kind::Null: return QVariant(QMetaType::fromType<QString>());
    case Kind::Text: {
        const QString text = value.toString();
        // A null QString would bind as SQL NULL, so an empty text is bound as an empty string
        // instead.
        return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
    }
    case Kind::Decimal: return QVariant::fromValue(TypedText{value.toString(), adNumeric});
    case Kind::DateTime: return QVariant::fromValue(TypedText{ExactTimeText(value), adDBTimeStamp});
    case Kind::Time: return QVariant::fromValue(TypedText{ExactTimeText(value), adDBTime});
    default: return value;
    }
}

// Column names compare without case; the first match wins, and nullptr means the row has no such
// column.
const SavedValue* SavedRow::find(const QString& column) const
{
    for (const SavedValue& v : values)
        if (v.column.compare(column, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

SavedValue* SavedRow::find(const QString& column)
{
    return const_cast<SavedValue*>(static_cast<const SavedRow*>(this)->find(column));
}

// The table comes first, then each column lowercased with its value key, joined by 0x1e and 0x1f.
// Table T with A = 1 gives T, 0x1e, a, 0x1f, Integer:1. Values keep their read order, so the same
// columns in another order give another key.
QString SavedRow::key() const
{
    QString text = table;
    for (const SavedValue& v : values) {
        text += QChar(0x1e);
        text += v.column.toLower();
        text += QChar(0x1f);
        text += v.key();
    }
    return text;
}

// Anything that is not a QDateTime or QTime is taken as written, except that a 'T' at index 10
// becomes a space, so stored text and a converted value read alike.
QString ExactTimeText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(kExactDateTimeForm);
    case QMetaType::QTime: return value.toTime().toString(kExactTimeForm);
    default: {
        // "2024-01-02T12:34:56.789" as journals kept it before, or the store's own text.
        QString text = value.toString();
        if (text.size() > 10 && text.at(10) == QLatin1Char('T')) text[10] = QLatin1Char(' ');
        return text;
    }
    }
}

// A quote inside the name is doubled, so a"b becomes "a""b" (or uses backticks on MySQL).
QString QuotedName(const Connection& cnt, const QString& name)
{
    const QChar quote = cnt.product() == QLatin1String("MySQL") ? QLatin1Char('`') : QLatin1Char('"');
    QString quoted = name;
    quoted.replace(quote, QString(2, quote));
    return quote + quoted + quote;
}

namespace {

std::vector<SavedRow> readRows(const Connection& cnt, const QString& table, const Select& select)
{
    return readAll(table, select, cnt.keepsDatesAsText());
}

}  // namespace

std::vector<SavedRow> ReadRows(Connection& cnt, const QString& table, const Statement& where)
{
    return readRows(cnt, table, [&](const QString& head) {
        Statement query(head);
        query.append(where);
        return cnt.execute(query);
    });
}

// The where text is joined directly to the head, so it must begin with a space; values bind its
// placeholders in order.
std::vector<SavedRow> ReadRows(Connection& cnt, const QString& table, const QString& where, const QVariantList& values)
{
    return readRows(cnt, table, [&](const QString& head) { return cnt.executePrepared(head + where, values); });
}

namespace {

// What the store says of table's columns that an insert cannot simply write: those it computes
// itself, and an identity it fills unless told otherwise.
struct ColumnTraits {
    QStringList generated;
    QStringList identities;
    bool identityAlways = false;   // PostgreSQL's GENERATED ALWAYS AS IDENTITY
};

// Each product's query returns the same four columns (name, generated, identity, always-identity),
// read by the one loop below. Only PostgreSQL can set identityAlways. A product not listed gets
// empty traits, so every column is written.
ColumnTraits TraitsOf(Connection& cnt, const QString& table)
{
    ColumnTraits traits;
    const QString product = cnt.product();
    Recordset rs;
    if (product == QLatin1String("SQLite")) {
        // Hidden 2 and 3: a generated column, virtual or stored.
        rs = cnt.executePrepared(QStringLiteral("SELECT name, hidden IN (2, 3), 0, 0 FROM pragma_table_xinfo(?)"), {table});
    } else if (product == QLatin1String("PostgreSQL")) {
        rs = cnt.executePrepared(
            QStringLiteral("SELECT column_name, CASE WHEN is_generated = 'ALWAYS' THEN 1 ELSE 0 END,"
                           " CASE WHEN is_identity = 'YES' THEN 1 ELSE 0 END,"
                           " CASE WHEN identity_generation = 'ALWAYS' THEN 1 ELSE 0 END"
                           " FROM information_schema.columns WHERE LOWER(table_name) = LOWER(?) AND table_schema = current_schema()"),
            {table});
    } else if (product == QLatin1String("Microsoft SQL Server")) {
        rs = cnt.executePrepared(QStringLiteral("SELECT name, CAST(is_computed AS int), CAST(is_identity AS int), 0"
                                                " FROM sys.columns WHERE object_id = OBJECT_ID(?)"),
                                 {table});
    } else {
        return traits;
    }
    for (; !rs.eof(); rs.moveNext()) {
        if (rs.field(1).toInt() != 0) traits.generated << rs.text(0);
        if (rs.field(2).toInt() != 0) traits.identities << rs.text(0);
        if (rs.field(3).toInt() != 0) traits.identityAlways = true;
    }
    rs.close();
    return traits;
}

}  // namespace

// When an identity column is among those written, SQL Server gets IDENTITY_INSERT switched on
// around this one statement. PostgreSQL's always-identity gets OVERRIDING SYSTEM VALUE. Either way
// the row keeps its saved id.
void InsertRow(Connection& cnt, const SavedRow& row, long* affected)
{
    const ColumnTraits traits = TraitsOf(cnt, row.table);
    QStringList columns, marks;
    QVariantList values;
    bool identity = false;
    for (const SavedValue& v : row.values) {
        // A generated column is the database's to compute again.
        if (traits.generated.contains(v.column, Qt::CaseInsensitive)) continue;
        identity = identity || traits.identities.contains(v.column, Qt::CaseInsensitive);
        columns << QuotedName(cnt, v.column);
        marks << QStringLiteral("?");
        values << v.bound();
    }
    // An identity goes back with its own value where the database lets it.
    const bool sqlServer = identity && cnt.product() == QLatin1String("Microsoft SQL Server");
    if (sqlServer) cnt.execute(QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(row.table));
    cnt.executePrepared(QStringLiteral("INSERT INTO %1 (%2)%3 VALUES (%4)")
                            .arg(row.table, columns.join(QStringLiteral(", ")),
                                 identity && traits.identityAlways ? QStringLiteral(" OVERRIDING SYSTEM VALUE") : QString(),
                                 marks.join(QStringLiteral(", "))),
                        values, affected);
    if (sqlServer) cnt.execute(QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(row.table));
}

// Each condition starts with " AND", so the caller puts them after a WHERE with a first condition
// of its own. Placeholders are appended to values in the same order. Columns in except are
// skipped, and an empty result leaves only the caller's condition.
QString MatchRow(const Connection& cnt, const SavedRow& row, const QStringList& except, QVariantList& values)
{
    QString sql;
    for (const SavedValue& v : row.values) {
        if (except.contains(v.column, Qt::CaseInsensitive)) continue;
        switch (v.kind) {
        case SavedValue::Kind::Null:
            sql += QStringLiteral(" AND %1 IS NULL").arg(QuotedName(cnt, v.column));
            break;
        // Reals, dates and times add no condition, so a row that differs only in those columns
        // matches as well.
        case SavedValue::Kind::Real:
        case SavedValue::Kind::DateTime:
        case SavedValue::Kind::Date:
        case SavedValue::Kind::Time:
            break;
        default:
            sql += QStringLiteral(" AND %1 = ?").arg(QuotedName(cnt, v.column));
            values << v.bound();
            break;
        }
    }
    return sql;
}

// Primary-key columns in key order, or empty when there are none. Outside SQLite the information
// schema is used, limited to the connection's schema only on PostgreSQL and SQL Server.
QStringList KeyColumns(Connection& cnt, const QString& table)
{
    QStringList keys;
    Recordset rs;
    const QString product = cnt.product();
    if (product == QLatin1String("SQLite")) {
        rs = cnt.executePrepared(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table});
    } else {
        // Unquoted names are folded by the server (PostgreSQL to lower case): compare without case,
        // in the connection's own schema.
        QString schema;
        if (product == QLatin1String("PostgreSQL")) schema = QStringLiteral(" AND tc.table_schema = current_schema()");
        else if (product == QLatin1String("Microsoft SQL Server")) schema = QStringLiteral(" AND tc.table_schema = SCHEMA_NAME()");
        rs = cnt.executePrepared(
            QStringLiteral("SELECT kcu.column_name FROM information_schema.table_constraints tc"
                           " JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name"
                           " AND kcu.table_schema = tc.table_schema AND kcu.table_name = tc.table_name"
                           " WHERE tc.constraint_type = 'PRIMARY KEY' AND LOWER(tc.table_name) = LOWER(?)")
                + schema + QStringLiteral(" ORDER BY kcu.ordinal_position"),
            {table});
    }
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) keys << rs.text(0);
    if (rs.isOpen()) rs.close();
    return keys;
}

// Keys of any kind are compared here, reals and dates included, unlike MatchRow.
QString MatchIdentity(const Connection& cnt, const SavedRow& row, const QStringList& keys, const QStringList& except,
                      QVariantList& values)
{
    if (keys.isEmpty()) return MatchRow(cnt, row, except, values);
    QString sql;
    // This first pass only checks, so falling back to MatchRow starts with no key value already
    // appended to values.
    for (const QString& key : keys) {
        if (except.contains(key, Qt::CaseInsensitive)) continue;
        const SavedValue* v = row.find(key);
        if (!v) return MatchRow(cnt, row, except, values);
    }
    for (const QString& key : keys) {
        if (except.contains(key, Qt::CaseInsensitive)) continue;
        const SavedValue* v = row.find(key);
        if (v->kind == SavedValue::Kind::Null) {
            sql += QStringLiteral(" AND %1 IS NULL").arg(QuotedName(cnt, v->column));
        } else {
            sql += QStringLiteral(" AND %1 = ?").arg(QuotedName(cnt, v->column));
            values << v->bound();
        }
    }
    return sql;
}

// Rows compare as multisets: order does not matter but duplicates count. With a = {x, x} and b =
// {x, y} the sizes agree but the sorted keys differ, so the result is false.
bool SameRows(std::vector<SavedRow> a, std::vector<SavedRow> b)
{
    if (a.size() != b.size()) return false;
    QStringList ka, kb;
    for (const SavedRow& r : a) ka << r.key();
    for (const SavedRow& r : b) kb << r.key();
    ka.sort();
    kb.sort();
    return ka == kb;
}

}  // namespace brevix
