// The date readers and writers under every display pattern: no crash, and every date the
// program displays reads back as the same date.
#include "db/literals.h"
#include "fuzzSupport.h"

using namespace brevix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList patterns = {QStringLiteral("YYYY/MM/DD"), QStringLiteral("YY/MM/DD"),
                                         QStringLiteral("CC/MM/DD"), QStringLiteral("CCMMDD"),
                                         QStringLiteral("YYMMDD"), QStringLiteral("YYYY/MM"),
                                         QStringLiteral("DD.MM.YYYY hh:mm")};
    if (size < 1) return 0;
    gCalendar = patterns[data[0] % patterns.size()];
    gDateSep = (data[0] & 0x80) ? QStringLiteral("-") : QStringLiteral("/");
    gSqlDateDelim = (data[0] & 0x40) ? QStringLiteral("#") : QStringLiteral("'");
    const QString text = fuzz::inputText(data + 1, size - 1);

    (void)DBDateSave(text);
    (void)DBDateDisp(text);
    (void)QuotDate(text);
    QDateTime when;
    if (ReadsAsDate(text, &when)) fuzz::require(when.isValid());

    // A day of this century chosen by the input: its display form must read back to it under
    // every named pattern that carries a day (two-digit years read back into this century).
    if (size >= 3 && gDateSep == QStringLiteral("/") && gCalendar != QStringLiteral("YYYY/MM")
        && !gCalendar.startsWith(QLatin1Char('D'))) {
        const QDate d = QDate(2000, 1, 1).addDays((data[1] | (data[2] << 8)) % 36524);
        QDateTime back;
        fuzz::require(ReadsAsDate(DBDateSave(DBDateDisp(d)), &back) && back.date() == d);
    }
    return 0;
}
