// The settings reader on arbitrary file contents: never fails, never returns more than 127 bytes
// of the code page, and finds the same value whatever the letter case of the key.
#include "fuzzSupport.h"
#include "platform/codePage.h"
#include "platform/profile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace brevix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (const char* key : {"GCNT", "gcnt", "Calendar", ""}) {
        const QString value = ReadIni(path, QStringLiteral("PARAM"), QString::fromLatin1(key));
        fuzz::require(ToCodePage(value).size() <= 127);
        fuzz::require(value == value.trimmed() || value.isEmpty() || value.front() != QLatin1Char(' '));
    }
    fuzz::require(ReadIni(path, QStringLiteral("PARAM"), QStringLiteral("GCNT"))
                  == ReadIni(path, QStringLiteral("param"), QStringLiteral("gcnt")));
    return 0;
}
