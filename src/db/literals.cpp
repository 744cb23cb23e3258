/*
 * Builds SQL literal text from values: strings trimmed of spaces and quoted with embedded quotes
 * doubled, and dates in the connected database's literal form.
 */
#include "db/literals.h"

#include "platform/text.h"

namespace brevix {

QString SqlText(const QVariant& value)
{
    if (value.isNull() || !value.canConvert<QString>()) return {};
    return TrimBlanks(value.toString());
}

QString QuotStr(const QVariant& value)
{
    QString text = SqlText(value);
    // Doubling each quote keeps the literal closed: " O'Neil " becomes 'O''Neil'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QVariant QuotStrVar(const QVariant& value) { return QVariant(QuotStr(value)); }

QString QuotDate(const QVariant& value)
{
    QDateTime dt;
    // A value that does not read as a date gives bare NULL, unquoted.
    if (!ReadsAsDate(value, &dt)) return QStringLiteral("NULL");
    const QString text = FormatDatePattern(dt, QStringLiteral("YYYY/MM/DD hh:mm:ss"));
    if (gSqlDateDelim == QLatin1String("TO_DATE"))
        return QStringLiteral("TO_DATE('") + text + QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
    return gSqlDateDelim + text + gSqlDateDelim;
}

}  // namespace brevix
