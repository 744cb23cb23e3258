/*
 * Reads table rows into SavedRow values whose kind records how each column was kept. It also turns
 * those values into comparison keys and statement bindings, writes them back, or builds WHERE
 * fragments that find them again. readAll drives a Recordset through readValue for each column of
 * each row, and key() prefixes each value's text with its name from kKindNames. InsertRows,
 * MatchRow and MatchIdentity all bind through bound(), so the text forms chosen in readValue are
 * what reaches the database. Kept and UnkeptValue screen rows for values that would not come back
 * unchanged, and SameRows compares two row sets by their sorted keys.
 */
#include "corrections/savedRows.h"

#include "db/connection.h"
#include "db/storeCatalog.h"
#include "db/statement.h"
#include "platform/dateForms.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <functional>

namespace brevix {

namespace {

// Pairs a kind with the name the journal stores it under; kKindNames is the one table both
// KindName and KindFromName search, so a new kind needs only a new entry there.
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
SavedValue readValue(const Recordset& rs, int i, const QString& column, int type, bool datesAsText)
{
    SavedValue v;
    v.column = column;
    v.type = type;
    const QVariant value = rs.field(i);
    // A NULL field returns here with kind Null and unkept left false, so isExact is never
    // consulted for it.
    if (value.isNull()) return v;
    v.unkept = !rs.isExact(i);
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
    // Only reached when datesAsText is false, since the SQLite branch above already returned for
    // these types; the value stays text from exactText instead of a QDateTime or QTime, whose
    // precision stops at milliseconds.
    if (id == QMetaType::QDateTime || id == QMetaType::QTime) {
        v.kind = id == QMetaType::QTime ? SavedValue::Kind::Time : SavedValue::Kind::DateTime;
        v.value = rs.exactText(i);
        return v;
    }
    // Every integer type, Bool included, widens to qlonglong, so a bool true is saved as Integer
    // 1.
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
    // A plain date keeps its QDate; Date is the only date kind whose value is not text.
    case QMetaType::QDate:
        v.kind = SavedValue::Kind::Date;
        v.value = value.toDate();
        break;
    // Any other type, a QString for one, is saved as its toString text.
    default:
        v.kind = SavedValue::Kind::Text;
        v.value = value.toString();
        break;
    }
    return v;
}

// Runs "SELECT * FROM <table>" followed by the caller's clause.
using Select = std::function<Recordset(const QString& head)>;

// Column names and type codes are read once before the loop, so every row's values come in the
// recordset's column order; an empty result gives an empty vector and the recordset is still
// closed.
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

// A kind missing from kKindNames falls back to "Null", so key() always has a prefix.
QString KindName(SavedValue::Kind kind)
{
    for (const auto& k : kKindNames)
        if (k.kind == kind) return QLatin1String(k.name);
    return QStringLiteral("Null");
}

// Matching is exact and case-sensitive: "integer" gives nullopt.
std::optional<SavedValue::Kind> KindFromName(const QString& name)
{
    for (const auto& k : kKindNames)
        if (name == QLatin1String(k.name)) return k.kind;
    return std::nullopt;
}

// Integer 42 gives "Integer:42" and Text "42" gives "Text:42", so the prefix keeps kinds apart;
// Real 0.1 gives "Real:0.10000000000000001", since 17 significant digits give distinct text for
// distinct doubles; Null gives "Null:".
QString SavedValue::key() const
{
    QString text;
    switch (kind) {
    case Kind::Null: break;
    case Kind::Integer: text = QString::number(value.toLongLong()); break;
    case Kind::Real: text = QString::number(value.toDouble(), 'g', 17); break;
    case Kind::Text:
    case Kind::Decimal: text = value.toString(); break;
    // Hex writes each byte as two characters: a blob of bytes 0x01, 0xff becomes "01ff".
    case Kind::Blob: text = QString::fromLatin1(value.toByteArray().toHex()); break;
    case Kind::DateTime:
    case Kind::Time: text = ExactTimeText(value); break;
    case Kind::Date: text = value.toDate().toString(Qt::ISODate); break;
    }
    return KindName(kind) + QLatin1Char(':') + text;
}

// Null binds as a null QVariant of QString type, not an invalid QVariant.
QVariant SavedValue::bound() const
{
    switch (kind) {
    case Kind::Null: return QVariant(QMetaType::fromType<QString>());
    case Kind::Text: {
        const QString text = value.toString();
        return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
    }
    // Decimal, DateTime and Time go as TypedText, pairing the exact text with adNumeric,
    // adDBTimeStamp or adDBTime, so the digits are sent unchanged rather than through a double or
    // QDateTime.
    case Kind::Decimal: return QVariant::fromValue(TypedText{value.toString(), adNumeric});
    case Kind::DateTime: return QVariant::fromValue(TypedText{ExactTimeText(value), adDBTimeStamp});
    case Kind::Time: return QVariant::fromValue(TypedText{ExactTimeText(value), adDBTime});
    // Integer, Real, Blob and Date bind their stored QVariant as it is.
    default: return value;
    }
}

// Linear scan that returns the first value whose column matches ignoring case, or nullptr when
// none does.
const SavedValue* SavedRow::find(const QString& column) const
{
    for (const SavedValue& v : values)
        if (v.column.compare(column, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

SavedValue* SavedRow::find(const QString& column)
{
    // Reuses the const search; casting away const only restores the constness this object already
    // had.
    return const_cast<SavedValue*>(static_cast<const SavedRow*>(this)->find(column));
}

// U+001E separates columns and U+001F separates a name from its value; names are lowercased so
// letter case does not change the key. Table T with Id = Integer 7 gives "T", U+001E, "id",
// U+001F, "Integer:7".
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

// A QDateTime or QTime is formatted with the exact forms; anything else, such as text already
// taken from the store, is used as its string.
QString ExactTimeText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(kExactDateTimeForm);
    case QMetaType::QTime: return value.toTime().toString(kExactTimeForm);
    default: {
        // "2024-01-02T12:34:56.789" as journals kept it before, or the store's own text.
        QString text = value.toString();
        // Only position 10 is checked, so text in the space form or a bare time passes unchanged,
        // and the ISO and space forms of one moment give one text.
        if (text.size() > 10 && text.at(10) == QLatin1Char('T')) text[10] = QLatin1Char(' ');
        return text;
    }
    }
}

namespace {

// The connection decides once, for the whole read, whether dates are taken as text.
std::vector<SavedRow> readRows(const Connection& cnt, const QString& table, const Select& select)
{
    return readAll(table, select, cnt.keepsDatesAsText());
}

}  // namespace

std::vector<SavedRow> ReadRows(Connection& cnt, const QString& table, const Statement& where)
{
    // The lambda captures where and cnt by reference and runs within this call, while both are
    // still alive.
    return readRows(cnt, table, [&](const QString& head) {
        Statement query(head);
        query.append(where);
        return cnt.execute(query);
    });
}

std::vector<SavedRow> ReadRows(Connection& cnt, const QString& table, const QString& where, const QVariantList& values)
{
    // where is appended directly after "SELECT * FROM table", so it must start with a space, and
    // its placeholders must line up with values in order.
    return readRows(cnt, table, [&](const QString& head) { return cnt.executePrepared(head + where, values); });
}

void InsertRows(Connection& cnt, const std::vector<SavedRow>& rows, long* affected)
{
    // affected is zeroed before the empty check, so an empty input reports 0 and runs no
    // statement.
    if (affected) *affected = 0;
    if (rows.empty()) return;
    // The table and column list come from the first row; each later row is looked up by name, and
    // a column it lacks binds as a QString-typed null.
    const SavedRow& first = rows.front();
    const ColumnTraits traits = ColumnTraitsOf(cnt, first.table);
    // The columns written: all but those the database generates.
    QStringList columns, quoted;
    bool identity = false;
    for (const SavedValue& v : first.values) {
        // A generated column is skipped entirely, so its saved value is never sent.
        if (traits.generated.contains(v.column, Qt::CaseInsensitive)) continue;
        identity = identity || traits.identities.contains(v.column, Qt::CaseInsensitive);
        columns << v.column;
        quoted << QuotedName(cnt, v.column);
    }
    // One placeholder group per row: three columns give "(?, ?, ?)".
    const QString marks = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    // A list of rows to a statement where the database takes one, at most about a thousand values
    // (SQL Server takes 2100); one row to a statement elsewhere.
    const bool manyRows = cnt.dialect().insertsManyRows();
    // 7 columns give 1000/7 = 142 rows a statement (994 values); 1500 columns give max(1, 0) = 1
    // row; the inner max keeps zero columns from dividing by zero.
    const size_t perStatement =
        manyRows ? static_cast<size_t>(std::max<qsizetype>(1, 1000 / std::max<qsizetype>(1, columns.size()))) : 1;
    // An identity goes back with its own value where the database lets it.
    const IdentityInsert insert = identity ? IdentityInsertOf(cnt, first.table, traits) : IdentityInsert();
    // before runs once ahead of all batches and after once behind them, so the identity handling
    // brackets every statement.
    if (!insert.before.isEmpty()) cnt.execute(insert.before);
    // With 300 rows and 142 to a statement, the batches cover rows 0–141, 142–283 and 284–299.
    for (size_t from = 0; from < rows.size(); from += perStatement) {
        const size_t to = std::min(rows.size(), from + perStatement);
        QStringList tuples;
        QVariantList values;
        for (size_t r = from; r < to; ++r) {
            for (const QString& column : columns) {
                const SavedValue* v = rows[r].find(column);
                values << (v ? v->bound() : QVariant(QMetaType::fromType<QString>()));
            }
            tuples << marks;
        }
        long inserted = 0;
        // overriding is placed between the column list and VALUES.
        cnt.executePrepared(QStringLiteral("INSERT INTO %1 (%2)%3 VALUES %4")
                                .arg(first.table, quoted.join(QStringLiteral(", ")), insert.overriding, tuples.join(QStringLiteral(", "))),
                            values, &inserted);
        if (affected) *affected += inserted;
    }
    if (!insert.after.isEmpty()) cnt.execute(insert.after);
}

// Wraps the row in a one-element vector for InsertRows.
void InsertRow(Connection& cnt, const SavedRow& row, long* affected) { InsertRows(cnt, {row}, affected); }

// Every fragment begins with " AND ", so the caller appends it after a condition of its own; a row
// whose columns are all excepted or skipped gives empty text and adds no values.
QString MatchRow(const Connection& cnt, const SavedRow& row, const QStringList& except, QVariantList& values)
{
    QString sql;
    for (const SavedValue& v : row.values) {
        if (except.contains(v.column, Qt::CaseInsensitive)) continue;
        switch (v.kind) {
        case SavedValue::Kind::Null:
            sql += QStringLiteral(" AND %1 IS NULL").arg(QuotedName(cnt, v.column));
            break;
        case SavedValue::Kind::Real:
        case SavedValue::Kind::DateTime:
        case SavedValue::Kind::Date:
        case SavedValue::Kind::Time:
            break;
        default:
            // Integer, Text, Blob and Decimal compare through bound(), so a decimal is matched by
            // its exact text.
            sql += QStringLiteral(" AND %1 = ?").arg(QuotedName(cnt, v.column));
            values << v.bound();
            break;
        }
    }
    return sql;
}

QString MatchIdentity(const Connection& cnt, const SavedRow& row, const QStringList& keys, const QStringList& except,
                      QVariantList& values)
{
    if (keys.isEmpty()) return MatchRow(cnt, row, except, values);
    QString sql;
    // This first pass only checks that every key not excepted exists in row; one missing key sends
    // the whole row to MatchRow, so a partial key is never used.
    for (const QString& key : keys) {
        if (except.contains(key, Qt::CaseInsensitive)) continue;
        const SavedValue* v = row.find(key);
        if (!v) return MatchRow(cnt, row, except, values);
    }
    for (const QString& key : keys) {
        if (except.contains(key, Qt::CaseInsensitive)) continue;
        const SavedValue* v = row.find(key);
        // Unlike MatchRow, a key column is matched whatever its kind, Real and date kinds
        // included.
        if (v->kind == SavedValue::Kind::Null) {
            sql += QStringLiteral(" AND %1 IS NULL").arg(QuotedName(cnt, v->column));
        } else {
            sql += QStringLiteral(" AND %1 = ?").arg(QuotedName(cnt, v->column));
            values << v->bound();
        }
    }
    return sql;
}

namespace {

bool Kept(const SavedValue& v)
{
    if (v.unkept) return false;
    switch (v.kind) {
    // NaN and both infinities fail; any finite double passes.
    case SavedValue::Kind::Real: return std::isfinite(v.value.toDouble());
    case SavedValue::Kind::DateTime: {
        // A driver's stand-in for an endless time, or a time it could not give as a date.
        const QString text = ExactTimeText(v.value);
        // Only the first 19 characters, up to the seconds, are parsed, so a fraction does not fail
        // the check.
        const QDateTime time = QDateTime::fromString(text.left(19), kStoreDateTimeForm);
        return time.isValid() && !text.startsWith(QLatin1String("9999-12-31 23:59:59"));
    }
    case SavedValue::Kind::Date: return v.value.toDate().isValid();
    case SavedValue::Kind::Text: {
        const QString text = v.value.toString();
        // A text passes only if a UTF-8 round trip gives it back; a lone surrogate, which encodes
        // as a replacement character, fails.
        return QString::fromUtf8(text.toUtf8()) == text;
    }
    default: return true;
    }
}

}  // namespace

// Returns at the first failing value, scanning rows and then columns in order, so only that one is
// named.
std::optional<QString> UnkeptValue(const std::vector<SavedRow>& rows)
{
    for (const SavedRow& row : rows)
        for (const SavedValue& v : row.values)
            if (!Kept(v)) return QStringLiteral("值無法完整保存:%1.%2").arg(row.table, v.column);
    return std::nullopt;
}

// Both are taken by value and reduced to sorted lists of row keys, so order is ignored but
// duplicates count: [A, A, B] differs from [A, B, B].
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
