#pragma once
// A statement made of fixed SQL fragments, in their order, and values that travel as bound
// parameters. literal() renders the same statement with the values as SQL literals (QuotStr,
// QuotDate), the form that reports and logs show.
#include <QString>
#include <QVariant>
#include <QVector>

namespace brevix {

class Statement {
public:
    struct Value {
        enum Kind { Text, Date } kind;
        QVariant value;   // Text: the trimmed text (apostrophes not doubled). Date: a QDateTime, or null for NULL.
    };

    Statement() = default;
    explicit Statement(const QString& fragment) { sql(fragment); }

    Statement& sql(const QString& fragment);        // fixed text, as written
    Statement& text(const QVariant& value);         // a string value (trimmed as QuotStr trims)
    Statement& date(const QVariant& value);         // a date value (NULL where QuotDate gives "NULL")
    Statement& number(qint64 value);                // a plain decimal number in the text
    Statement& number(const QString& digits);       // digits of any length, already without leading zeros
    Statement& append(const Statement& other);      // other's fragments and values after these

    QString literal() const;                        // with QuotStr / QuotDate literals
    QString preparedText() const;                   // with "?" placeholders
    const QVector<Value>& values() const { return values_; }

private:
    struct Piece { bool isValue; QString sqlText; int valueIndex; };
    QVector<Piece> pieces_;
    QVector<Value> values_;
};

}  // namespace brevix
