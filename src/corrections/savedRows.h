#pragma once
// Rows of the store as a correction saves them before it changes them: every column with its type
// and its value exactly as the store keeps it, so that writing a row back gives the same row. On
// SQLite a value keeps its storage class, and a date column its text; on a server a date and time
// or a time of day keeps its type and its whole fraction, and an exact decimal its digits and
// scale (as text the database reads back as its type).
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace brevix {

class Connection;
class Statement;

struct SavedValue {
    enum class Kind { Null, Integer, Real, Text, Blob, Decimal, DateTime, Date, Time };
    QString column;
    int type = 0;                // the store's field type code
    Kind kind = Kind::Null;
    // qlonglong, double, QString, QByteArray or QDate; a decimal, date and time or time of day
    // as its exact text ("1.50", "2024-01-02 12:34:56.789123", "12:34:56.5").
    QVariant value;
    // True when the store's bytes did not read back exactly (a text whose bytes the store's code
    // page does not carry both ways): the journal cannot keep such a value (UnkeptValue).
    bool unkept = false;

    // The value as text that tells equal values from different ones (for comparing rows).
    QString key() const;
    // The value as a statement binds it (an empty text stays an empty text, not NULL).
    QVariant bound() const;
};

struct SavedRow {
    QString table;
    std::vector<SavedValue> values;

    const SavedValue* find(const QString& column) const;   // by name in any letter case
    SavedValue* find(const QString& column);
    QString key() const;
};

// Kind names as the journal stores them ("Integer", "Text", ...), and back: none for a name this
// version does not know.
QString KindName(SavedValue::Kind kind);
std::optional<SavedValue::Kind> KindFromName(const QString& name);

// The rows of table that match where (a statement that begins " Where ..."), read whole on cnt
// inside the caller's transaction.
std::vector<SavedRow> ReadRows(Connection& cnt, const QString& table, const Statement& where);
// The same with a clause of "?" placeholders and the values bound to them as they are.
std::vector<SavedRow> ReadRows(Connection& cnt, const QString& table, const QString& where, const QVariantList& values);

// Writes rows (all of one table) back, leaving the columns the database generates to it and giving
// an identity column its value where the database allows it, as many rows to a statement as the
// database takes in one (a round trip each, inside an undo's locks); affected receives the rows
// inserted. InsertRow writes one.
void InsertRows(Connection& cnt, const std::vector<SavedRow>& rows, long* affected = nullptr);
void InsertRow(Connection& cnt, const SavedRow& row, long* affected = nullptr);

// " AND col = ?" for every column of row except those in except (NULL values as "IS NULL"), with
// the values that bind to the placeholders appended to values, column names quoted for cnt's
// database. Columns of floating-point values and of dates are left out: they are no way to find a
// row.
QString MatchRow(const Connection& cnt, const SavedRow& row, const QStringList& except, QVariantList& values);

// " AND col = ?" for the columns that identify row: its key columns when keys is not empty, else
// MatchRow's columns. Columns in except are left out (the caller matches them itself).
QString MatchIdentity(const Connection& cnt, const SavedRow& row, const QStringList& keys, const QStringList& except,
                      QVariantList& values);

// A date and time or a time of day kept as a saved value, as text with its whole fraction.
QString ExactTimeText(const QVariant& value);

// Why the journal can't keep rows exactly, when it can't: the first value that would come back
// changed ("值無法完整保存:TABLE.Column"), none when every value is kept as it is. Such a value is a
// floating-point NaN or infinity (the journal's SQLite keeps a NaN as NULL), a server's date and
// time at the latest moment its driver can give (how psqlODBC hands over "infinity", which can't
// be told from it) or outside the dates it can read ("-infinity" comes as year -9999), and a text
// that UTF-8 or the store's code page can't carry. A correction of such rows still runs; its entry says why it can never be undone.
std::optional<QString> UnkeptValue(const std::vector<SavedRow>& rows);

// True when both hold the same rows, in any order.
bool SameRows(std::vector<SavedRow> a, std::vector<SavedRow> b);

}  // namespace brevix
