#include "db/connectionString.h"

#include <QRegularExpression>

namespace brevix {

namespace {

// Reads a value enclosed by open/close from text at i (standing on open); doubled close
// characters stand for one. Leaves i after the closing character.
QString readEnclosed(const QString& text, qsizetype& i, QChar close)
{
    QString value;
    const qsizetype n = text.size();
    ++i;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == close) {
            if (i + 1 < n && text.at(i + 1) == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        value += c;
        ++i;
    }
    return value;
}

}  // namespace

QString QuoteOdbcValue(const QString& value)
{
    // A bare value that opens with a quote would be read back as a quoted one.
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}'))
        || (!value.isEmpty()
            && (value.front().isSpace() || value.back().isSpace() || value.front() == QLatin1Char('"')
                || value.front() == QLatin1Char('\'')));
    if (!needsBraces) return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

ConnectionString::ConnectionString(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(';')) ++i;
        if (i >= n || text.at(i) == QLatin1Char(';')) {   // a segment without "="
            ++i;
            continue;
        }
        const QString key = text.mid(start, i - start).trimmed();
        ++i;
        while (i < n && text.at(i) != QLatin1Char(';') && text.at(i).isSpace()) ++i;
        QString value;
        const QChar first = i < n ? text.at(i) : QChar();
        if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('{')) {
            value = readEnclosed(text, i, first == QLatin1Char('{') ? QLatin1Char('}') : first);
            while (i < n && text.at(i) != QLatin1Char(';')) ++i;   // anything after the closing mark
        } else {
            const qsizetype vs = i;
            while (i < n && text.at(i) != QLatin1Char(';')) ++i;
            value = text.mid(vs, i - vs).trimmed();
        }
        ++i;
        if (!key.isEmpty()) set(key, value);
    }
}

bool ConnectionString::has(const QString& key) const
{
    for (const auto& p : pairs_)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString ConnectionString::value(const QString& key) const
{
    for (const auto& p : pairs_)
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) return p.value;
    return {};
}

bool ConnectionString::find(const QStringList& keys, QString* value) const
{
    for (const auto& k : keys) {
        if (has(k)) {
            if (value) *value = this->value(k);
            return true;
        }
    }
    return false;
}

void ConnectionString::set(const QString& key, const QString& value)
{
    for (auto& p : pairs_) {
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) {
            p.key = key;
            p.value = value;
            return;
        }
    }
    pairs_.push_back({key, value});
}

void ConnectionString::remove(const QString& key)
{
    pairs_.removeIf([&](const Pair& p) { return p.key.compare(key, Qt::CaseInsensitive) == 0; });
}

QString ConnectionString::toOdbc() const
{
    QStringList parts;
    for (const auto& p : pairs_) parts << p.key + QLatin1Char('=') + QuoteOdbcValue(p.value);
    return parts.join(QLatin1Char(';'));
}

QString ConnectionString::provider() const
{
    return has(QStringLiteral("Provider")) ? value(QStringLiteral("Provider")) : QStringLiteral("MSDASQL");
}

QString ConnectionString::property(const QString& name) const
{
    // The data source is the server for the server providers and psqlODBC ("Servername"), the
    // data source name for ODBC, and the file for a file DSN or an Access driver ("DBQ").
    QStringList keys{name};
    if (name.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
        keys << QStringLiteral("Server") << QStringLiteral("Servername") << QStringLiteral("Address")
             << QStringLiteral("Addr") << QStringLiteral("Network Address") << QStringLiteral("DSN")
             << QStringLiteral("FILEDSN") << QStringLiteral("DBQ");
    else if (name.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0)
        keys << QStringLiteral("Database");
    QString found;
    find(keys, &found);
    return found;
}

QString MaskPasswords(const QString& text)
{
    // A quoted or braced value that is never closed runs to the end of the text, as the parser
    // reads it; blanks are Unicode blanks, as the parser skips them. Whatever follows a closing
    // mark up to the next ";" is masked too: the parser drops it, but after "***" it would be read
    // as the rest of a bare value, and it may hold the password's text.
    static const QRegularExpression re(
        QStringLiteral(R"((password|pwd)(\s*=\s*)(?:"(?:[^"]|"")*(?:"|$)|'(?:[^']|'')*(?:'|$)|\{(?:[^}]|\}\})*(?:\}|$))?[^;]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1\\2***"));
    return out;
}

}  // namespace brevix
