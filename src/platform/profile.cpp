/*
 * Reads one value from an INI file. GetPrivateProfileText reads the whole file, drops a UTF-8
 * byte-order mark, converts the bytes from the code page and hands the text to findValue, which
 * scans it line by line. The value found, or else the default, is cut to the byte budget, and a
 * cut is logged without its content. ReadIni calls it with a 128-byte budget and an empty default,
 * and turns any exception into an empty text.
 */
#include "platform/profile.h"

#include "platform/codePage.h"
#include "platform/errorLog.h"

#include <QFile>
#include <optional>

namespace brevix {

QString gIniFile;

namespace {

QStringView trimmed(QStringView s) { return s.trimmed(); }

// The value of key within section; nothing when either is missing.
std::optional<QString> findValue(const QString& text, const QString& section, const QString& key)
{
    bool inSection = false;
    bool sectionSeen = false;
    const QStringView all(text);
    qsizetype start = 0;
    // The bound includes size() so that a last line without a line break is still read; at start
    // == size() the line is empty and skipped.
    while (start <= all.size()) {
        qsizetype end = start;
        while (end < all.size() && all.at(end) != QLatin1Char('\n') && all.at(end) != QLatin1Char('\r')) ++end;
        const QStringView line = trimmed(all.mid(start, end - start));
        // Only one break character is stepped over, so a "\r\n" pair yields an empty line between
        // them, which the next check skips.
        start = end + 1;
        if (line.isEmpty()) continue;

        if (line.startsWith(QLatin1Char('['))) {
            // Only the first section of that name is searched, as the Windows reader does.
            if (inSection) return std::nullopt;
            // A header without ']' takes the rest of the line after '[' as its name.
            qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            const QStringView name = trimmed(close > 0 ? line.mid(1, close - 1) : line.mid(1));
            inSection = !sectionSeen && name.compare(section, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        // The key is whatever comes before the first '=': "a=b=c" gives key "a" and value "b=c". A
        // line such as ";x=1" is not a comment; its key is ";x".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (trimmed(line.left(eq)).compare(key, Qt::CaseInsensitive) != 0) continue;
        QStringView value = trimmed(line.mid(eq + 1));
        // Both ends must hold the same quote: 'abc' gives abc, "abc' stays as written, and a lone
        // quote character stays.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // The first matching key in the section wins; any later duplicates are never reached.
        return value.toString();
    }
    return std::nullopt;
}

}  // namespace

QString GetPrivateProfileText(const QString& section, const QString& key, const QString& defaultValue,
                              int bufferSize, const QString& file)
{
    std::optional<QString> value;
    try {
        QFile f(file);
        // The open is tried only when file, section and key are all non-empty, so an empty name
        // gives the default.
        if (!file.isEmpty() && !section.isEmpty() && !key.isEmpty() && f.open(QIODevice::ReadOnly)) {
            QByteArray bytes = f.readAll();
            if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
            value = findValue(FromCodePage(bytes), section, key);
        }
    } catch (...) {
        // Any exception while reading or converting gives the default.
        value.reset();
    }
    const QString whole = value.value_or(defaultValue);
    // One byte of the budget is held back, so a bufferSize of 128 keeps at most 127 bytes.
    const QString cut = CutToCodePageBytes(whole, bufferSize - 1);
    // The value may hold a password: only the key and the lengths are logged.
    if (cut.size() != whole.size())
        Ignored([&] {
            LogRunError(QStringLiteral("ReadIni"),
                        RunError(kErrValueCut, QStringLiteral("The setting [%1] %2 in %3 holds %4 bytes; only its first %5 are read")
                                                   .arg(section, key, file)
                                                   .arg(ToCodePage(whole).size())
                                                   .arg(ToCodePage(cut).size())));
        });
    return cut;
}

QString ReadIni(const QString& file, const QString& section, const QString& key)
{
    try {
        // Any exception becomes the empty text, so callers never see a failure.
        return GetPrivateProfileText(section, key, QString(), 128, file);
    } catch (...) {
        return QString();
    }
}

}  // namespace brevix
