/*
 * Converts business dates between stored values and the text of the calendar named by gCalendar.
 * ReadsAsDate accepts dates, date-times and year-month-day text through parseDateText. DBDateDisp
 * formats such a value for display, putting gDateSep between the parts of the layouts it builds by
 * hand. DBDateSave turns display text back into text that ReadsAsDate accepts, or an empty string.
 */
#include "platform/businessDates.h"

#include "platform/text.h"

namespace brevix {

// The display calendar and separator shared by DBDateDisp and DBDateSave; both compare gCalendar
// with exact upper-case names.
QString gCalendar = QStringLiteral("YYYY/MM/DD");
QString gDateSep = QStringLiteral("/");

namespace {

QString pad(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Reads 1..maxDigits digits at i into *value; returns how many were read.
int readNumber(const QString& s, qsizetype& i, int maxDigits, int* value)
{
    int n = 0;
    int v = 0;
    // Stops at maxDigits even when more digits follow, leaving i on the next digit for the caller
    // to check.
    while (i < s.size() && n < maxDigits && IsAsciiDigit(s.at(i))) {
        v = v * 10 + (s.at(i).unicode() - '0');
        ++i;
        ++n;
    }
    *value = v;
    return n;
}

bool parseDateText(const QString& text, QDateTime* out)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    int year = 0, month = 0, day = 0;
    const int yearDigits = readNumber(s, i, 4, &year);
    // One, two or four year digits are allowed; three are rejected, and a fifth digit after four
    // is refused on the next line.
    if (yearDigits == 0 || yearDigits == 3) return false;
    if (i < s.size() && IsAsciiDigit(s.at(i))) return false;   // more than four digits
    if (i >= s.size()) return false;
    const QChar sep = s.at(i);
    if (sep != QLatin1Char('/') && sep != QLatin1Char('-') && sep != QLatin1Char('.')) return false;
    ++i;
    if (readNumber(s, i, 2, &month) == 0) return false;
    if (i >= s.size() || s.at(i) != sep) return false;
    ++i;
    if (readNumber(s, i, 2, &day) == 0) return false;
    // One- or two-digit years pivot at 30: "29" becomes 2029 and "30" becomes 1930.
    if (yearDigits <= 2) year += year < 30 ? 2000 : 1900;
    const QDate date(year, month, day);
    if (!date.isValid()) return false;

    QTime time(0, 0);
    if (i < s.size()) {
        if (s.at(i) == QLatin1Char('T')) {
            ++i;
        } else if (s.at(i).isSpace()) {
            while (i < s.size() && s.at(i).isSpace()) ++i;
        } else {
            return false;
        }
        int hour = 0, minute = 0, second = 0, ms = 0;
        if (readNumber(s, i, 2, &hour) == 0) return false;
        if (i >= s.size() || s.at(i) != QLatin1Char(':')) return false;
        ++i;
        // Hours may have one digit, but minutes and seconds need exactly two: "9:05" passes and
        // "9:5" fails.
        if (readNumber(s, i, 2, &minute) != 2) return false;
        if (i < s.size() && s.at(i) == QLatin1Char(':')) {
            ++i;
            if (readNumber(s, i, 2, &second) != 2) return false;
            if (i < s.size() && s.at(i) == QLatin1Char('.')) {
                ++i;
                int fraction = 0;
                const int digits = readNumber(s, i, 9, &fraction);
                if (digits == 0) return false;
                // The fraction is scaled to milliseconds: ".5" gives 500 and ".1234" gives 123.
                for (int k = digits; k < 3; ++k) fraction *= 10;
                for (int k = digits; k > 3; --k) fraction /= 10;
                ms = fraction;
            }
        }
        // Anything left after the time makes the whole text fail, as does an out-of-range time
        // such as hour 25.
        if (i != s.size()) return false;
        time = QTime(hour, minute, second, ms);
        if (!time.isValid()) return false;
    }
    if (out) *out = QDateTime(date, time);
    return true;
}

// "YYYY/MM/DD" with the year as a plain number: the candidate texts of DBDateSave.
QString candidate(int year, const QString& month, const QString& day)
{
    return QString::number(year) + QLatin1Char('/') + month + QLatin1Char('/') + day;
}

// A ROC year part: two or three characters, digits with an optional leading minus sign.
bool rocYearPart(const QString& part, int* westernYear)
{
    if (part.size() < 2 || part.size() > 3) return false;
    // A leading minus admits ROC years before the era: "-5" gives 1906 and "12" gives 1923.
    const qsizetype start = part.front() == QLatin1Char('-') ? 1 : 0;
    if (start == part.size()) return false;
    for (qsizetype k = start; k < part.size(); ++k)
        if (!IsAsciiDigit(part.at(k))) return false;
    *westernYear = part.toInt() + 1911;
    return true;
}

QString readBack(const QString& text)
{
    const QString t = TrimBlanks(text);
    // Every branch's candidate goes through ReadsAsDate, so an impossible date such as month 13
    // gives an empty string.
    auto accept = [](const QString& c) { return ReadsAsDate(c) ? c : QString(); };

    if (gCalendar == QLatin1String("CC/MM/DD")) {
        // Two-digit ROC years before 2011 (8 characters), three-digit ones from then on (9).
        if ((text.size() != 8 && text.size() != 9) || t.size() != text.size()) return {};
        const int yearLength = int(t.size()) - 6;
        int year = 0;
        if (!rocYearPart(t.left(yearLength), &year)) return {};
        return accept(candidate(year, t.mid(yearLength + 1, 2), t.right(2)));
    }
    if (gCalendar == QLatin1String("CCMMDD")) {
        if ((text.size() != 6 && text.size() != 7) || t.size() != text.size()) return {};
        const int yearLength = int(t.size()) - 4;
        int year = 0;
        // "1120304" splits into year 112 (2023), month 03 and day 04.
        if (!rocYearPart(t.left(yearLength), &year) || !AllDigits(t.right(4))) return {};
        return accept(candidate(year, t.mid(yearLength, 2), t.right(2)));
    }
    if (gCalendar == QLatin1String("YYMMDD")) {
        if (text.size() != 6 || !AllDigits(text)) return {};
        // This calendar always reads into the 2000s, unlike the pivot at 30 in parseDateText:
        // "990304" gives 2099.
        return accept(QStringLiteral("20") + t.left(2) + QLatin1Char('/') + t.mid(2, 2) + QLatin1Char('/') + t.right(2));
    }
    if (gCalendar == QLatin1String("YYYY/MM/DD")) {
        if (text.size() != 10) return {};
        // The text is returned as typed, so one written with "-" or "." keeps that separator.
        return accept(t);
    }
    // Other calendars are read by putting "20" before the trimmed text: "23/03/04" becomes
    // "2023/03/04".
    return accept(QStringLiteral("20") + t);
}

}  // namespace

bool ReadsAsDate(const QVariant& value, QDateTime* out)
{
    if (!value.isValid() || value.isNull()) return false;
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (!value.toDate().isValid()) return false;
        if (out) *out = QDateTime(value.toDate(), QTime(0, 0));
        return true;
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid()) return false;
        if (out) *out = value.toDateTime();
        return true;
    case QMetaType::QString:
        return parseDateText(value.toString(), out);
    case QMetaType::QByteArray:
        return parseDateText(QString::fromLatin1(value.toByteArray()), out);
    default:
        return false;   // numbers and everything else
    }
}

QString FormatDatePattern(const QDateTime& value, const QString& pattern)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;   // "MM" right after an hour (and its ":") means minutes
    qsizetype i = 0;
    auto at = [&](const char* token) {
        const qsizetype n = qsizetype(qstrlen(token));
        return pattern.mid(i, n).compare(QLatin1String(token), Qt::CaseInsensitive) == 0;
    };
    while (i < pattern.size()) {
        // Tokens match in either case, and "YYYY" is tried before "YY" so that a four-letter year
        // is not split in two.
        if (at("YYYY")) {
            out += pad(d.year(), 4);
            i += 4;
            afterHour = false;
        } else if (at("YY")) {
            out += pad(d.year() % 100, 2);
            i += 2;
            afterHour = false;
        } else if (at("MM")) {
            // In "HH:MM" the MM is minutes, while in "YYYY/MM" it is the month; only a ":" keeps
            // the hour context going.
            out += afterHour ? pad(t.minute(), 2) : pad(d.month(), 2);
            i += 2;
            afterHour = false;
        } else if (at("DD")) {
            out += pad(d.day(), 2);
            i += 2;
            afterHour = false;
        } else if (at("HH")) {
            out += pad(t.hour(), 2);
            i += 2;
            afterHour = true;
        } else if (at("SS")) {
            out += pad(t.second(), 2);
            i += 2;
            afterHour = false;
        } else {
            const QChar c = pattern.at(i);
            out += c;   // "/" and ":" are this system's date and time separators already
            if (c != QLatin1Char(':')) afterHour = false;
            ++i;
        }
    }
    return out;
}

QString RocYear(int westernYear)
{
    const int roc = westernYear - 1911;
    // Always at least two digits: 2023 gives "112", 1920 gives "09" and 1900 gives "-11".
    return roc < 0 ? QLatin1Char('-') + pad(-roc, 2) : pad(roc, 2);
}

QString DBDateDisp(const QVariant& value)
{
    QDateTime dt;
    if (!ReadsAsDate(value, &dt)) return {};
    const QDate d = dt.date();
    // The time is dropped, so every layout shows only the day.
    const QDateTime day(d, QTime(0, 0));
    const QString mm = pad(d.month(), 2);
    const QString dd = pad(d.day(), 2);
    if (gCalendar == QLatin1String("CCMMDD")) return RocYear(d.year()) + mm + dd;
    // These two layouts and the fallback go through FormatDatePattern, where "/" is written as it
    // stands rather than as gDateSep.
    if (gCalendar == QLatin1String("YYYY/MM")) return FormatDatePattern(day, QStringLiteral("YYYY/MM"));
    if (gCalendar == QLatin1String("YYMMDD")) return FormatDatePattern(day, QStringLiteral("YYMMDD"));
    if (gCalendar == QLatin1String("CC/MM/DD")) return RocYear(d.year()) + gDateSep + mm + gDateSep + dd;
    if (gCalendar == QLatin1String("YYYY/MM/DD")) return pad(d.year(), 4) + gDateSep + mm + gDateSep + dd;
    // Only the last two digits of the year are kept: 2023 gives "23".
    if (gCalendar == QLatin1String("YY/MM/DD")) return pad(d.year(), 2).right(2) + gDateSep + mm + gDateSep + dd;
    return FormatDatePattern(day, gCalendar);
}

QString DBDateSave(const QString& text) { return readBack(text); }

}  // namespace brevix
