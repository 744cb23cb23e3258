#include "window/savedRows.h"

#include "db/connection.h"
#include "db/connectionString.h"
#include "db/statement.h"

#include <QDateTime>

#include <algorithm>
#include <functional>

namespace brevix {

namespace {

const QString kDateTimeForm = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

struct NamedKind {
    SavedValue::Kind kind;
    const char* name;
};
const NamedKind kKindNames[] = {
    {SavedValue::Kind::Null, "Null"},         {SavedValue::Kind::Integer, "Integer"},
    {SavedValue::Kind::Real, "Real"},         {SavedValue::Kind::Text, "Text"},
    {SavedValue::Kind::Blob, "Blob"},         {SavedValue::Kind::Decimal, "Decimal"},
    {SavedValue::Kind::DateTime, "DateTime"}, {SavedValue::Kind::Date, "Date"},
    {SavedValue::Kind::Time, "Time"},
};

// One value of the current row of rs.
SavedValue readValue(const Recordset& rs, int i, const QString& column, int type, bool datesAsText, bool decimalAsText)
{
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
    if (decimalAsText) {
        v.kind = SavedValue::Kind::Decimal;
        v.value = value.toString().trimmed();
        return v;
    }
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
    case QMetaType::QDateTime:
        v.kind = SavedValue::Kind::DateTime;
        v.value = value.toDateTime();
        break;
    case QMetaType::QDate:
        v.kind = SavedValue::Kind::Date;
        v.value = value.toDate();
        break;
    case QMetaType::QTime:
        v.kind = SavedValue::Kind::Time;
        v.value = value.toTime();
        break;
    default:
        v.kind = SavedValue::Kind::Text;
        v.value = value.toString();
        break;
    }
    return v;
}

struct Read {
    QStringList columns;
    QVector<int> types;
    std::vector<SavedRow> rows;
};

// Runs "SELECT <columns> FROM <table>" followed by the caller's clause.
using Select = std::function<Recordset(const QString& head)>;

Read readAll(const QString& table, const Select& select, const QString& head, bool datesAsText,
             const QVector<bool>& decimalsAsText)
{
    Read out;
    Recordset rs = select(head);
    const int fields = rs.fieldCount();
    for (int i = 0; i < fields; ++i) {
        out.columns << rs.fieldName(i);
        out.types << rs.fieldType(i);
    }
    for (; !rs.eof(); rs.moveNext()) {
        SavedRow row;
        row.table = table;
        row.values.reserve(static_cast<size_t>(fields));
        for (int i = 0; i < fields; ++i) {
            const bool decimal = i < decimalsAsText.size() && decimalsAsText[i];
            row.values.push_back(readValue(rs, i, out.columns[i], out.types[i], datesAsText, decimal));
        }
        out.rows.push_back(std::move(row));
    }
    rs.close();
    return out;
}

}  // namespace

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
    case Kind::DateTime: text = value.toDateTime().toString(kDateTimeForm); break;
    case Kind::Date: text = value.toDate().toString(Qt::ISODate); break;
    case Kind::Time: text = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")); break;
    }
    return KindName(kind) + QLatin1Char(':') + text;
}

QVariant SavedValue::bound() const
{
    switch (kind) {
    case Kind::Null: return QVariant(QMetaType::fromType<QString>());
    case Kind::Text:
    case Kind::Decimal: {
        const QString text = value.toString();
        return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
    }
    default: return value;
    }
}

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

bool StoreKeepsDatesAsText(const Connection& cnt)
{
    bool sqlite = false;
    try {
        sqlite = MapConnectionString(cnt.connectionString()).qtDriver == QLatin1String("QSQLITE");
    } catch (const RunError&) {
        sqlite = false;
    }
    return sqlite;
}

namespace {

std::vector<SavedRow> readRows(const Connection& cnt, const QString& table, const Select& select)
{
    const bool datesAsText = StoreKeepsDatesAsText(cnt);
    Read read = readAll(table, select, QStringLiteral("SELECT * FROM ") + table, datesAsText, {});
    if (datesAsText || !read.types.contains(adNumeric) || read.rows.empty()) return std::move(read.rows);

    // A server hands exact decimals over as floating-point numbers: read them again as their
    // digits, with their scale.
    QStringList columns;
    QVector<bool> asText;
    for (int i = 0; i < read.columns.size(); ++i) {
        const bool decimal = read.types[i] == adNumeric;
        asText << decimal;
        columns << (decimal ? QStringLiteral("CAST(%1 AS VARCHAR(100)) AS %1").arg(read.columns[i]) : read.columns[i]);
    }
    Read again = readAll(table, select,
                         QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table,
                         datesAsText, asText);
    for (SavedRow& row : again.rows)
        for (int i = 0; i < static_cast<int>(row.values.size()) && i < read.types.size(); ++i) row.values[i].type = read.types[i];
    return std::move(again.rows);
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

std::vector<SavedRow> ReadRows(Connection& cnt, const QString& table, const QString& where, const QVariantList& values)
{
    return readRows(cnt, table, [&](const QString& head) { return cnt.executePrepared(head + where, values); });
}

void InsertRow(Connection& cnt, const SavedRow& row, long* affected)
{
    QStringList columns, marks;
    QVariantList values;
    for (const SavedValue& v : row.values) {
        columns << v.column;
        marks << QStringLiteral("?");
        values << v.bound();
    }
    cnt.executePrepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(row.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                        values, affected);
}

QString MatchRow(const SavedRow& row, const QStringList& except, QVariantList& values)
{
    QString sql;
    for (const SavedValue& v : row.values) {
        if (except.contains(v.column, Qt::CaseInsensitive)) continue;
        switch (v.kind) {
        case SavedValue::Kind::Null:
            sql += QStringLiteral(" AND %1 IS NULL").arg(v.column);
            break;
        case SavedValue::Kind::Real:
        case SavedValue::Kind::DateTime:
        case SavedValue::Kind::Date:
        case SavedValue::Kind::Time:
            break;
        default:
            sql += QStringLiteral(" AND %1 = ?").arg(v.column);
            values << v.bound();
            break;
        }
    }
    return sql;
}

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

QString MatchIdentity(const SavedRow& row, const QStringList& keys, const QStringList& except, QVariantList& values)
{
    if (keys.isEmpty()) return MatchRow(row, except, values);
    SavedRow identity{row.table, {}};
    for (const QString& key : keys) {
        if (except.contains(key, Qt::CaseInsensitive)) continue;
        const SavedValue* v = row.find(key);
        if (!v) return MatchRow(row, except, values);
        identity.values.push_back(*v);
    }
    QString sql;
    for (const SavedValue& v : identity.values) {
        if (v.kind == SavedValue::Kind::Null) {
            sql += QStringLiteral(" AND %1 IS NULL").arg(v.column);
        } else {
            sql += QStringLiteral(" AND %1 = ?").arg(v.column);
            values << v.bound();
        }
    }
    return sql;
}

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
