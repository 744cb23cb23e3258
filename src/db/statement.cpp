/*
 * Builds a statement as an ordered list of pieces, each either fixed SQL text or the index of a
 * value in a separate list. preparedText() puts "?" where each value piece stands, and literal()
 * puts that value's quoted literal there. Values are appended in call order, so values() lines up
 * one for one with the placeholders of preparedText().
 */
#include "db/statement.h"

#include "db/literals.h"
#include "db/numbers.h"
#include "platform/runError.h"

namespace brevix {

Statement& Statement::sql(const QString& fragment)
{
    pieces_.push_back({false, fragment, -1});
    return *this;
}

Statement& Statement::text(const QVariant& value)
{
    values_.push_back({Value::Text, SqlText(value)});
    // The piece holds the index of the value just pushed, so it stays valid when later calls or
    // append() grow the list.
    pieces_.push_back({true, QString(), int(values_.size() - 1)});
    return *this;
}

Statement& Statement::date(const QVariant& value)
{
    QDateTime dt;
    // A value that ReadsAsDate rejects is kept as a null QVariant, which literal() renders through
    // QuotDate.
    values_.push_back({Value::Date, ReadsAsDate(value, &dt) ? QVariant(dt) : QVariant()});
    pieces_.push_back({true, QString(), int(values_.size() - 1)});
    return *this;
}

Statement& Statement::number(qint64 value) { return sql(QString::number(value)); }

Statement& Statement::number(const QString& digits)
{
    // Only digits may stand in the text itself.
    if (!AllDigits(digits)) throw RunError(kErrTypeMismatch, QStringLiteral("Type mismatch: \"%1\" is no number").arg(digits));
    return sql(NumericDigits(digits));
}

Statement& Statement::append(const Statement& other)
{
    // Other's indexes are shifted past ours: if this holds 2 values and other's piece points at
    // its value 0, that piece now points at 2.
    const int offset = static_cast<int>(values_.size());
    values_ += other.values_;
    for (Piece piece : other.pieces_) {
        if (piece.isValue) piece.valueIndex += offset;
        pieces_.push_back(piece);
    }
    return *this;
}

QString Statement::literal() const
{
    QString out;
    for (const Piece& p : pieces_) {
        if (!p.isValue) {
            out += p.sqlText;
            continue;
        }
        const Value& v = values_.at(p.valueIndex);
        out += v.kind == Value::Text ? QuotStr(v.value) : QuotDate(v.value);
    }
    return out;
}

QString Statement::preparedText() const
{
    QString out;
    for (const Piece& p : pieces_) out += p.isValue ? QStringLiteral("?") : p.sqlText;
    return out;
}

}  // namespace brevix
