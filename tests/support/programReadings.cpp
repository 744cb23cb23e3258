/*
 * Reads the program's error log back through its code page and counts its records by a marker text
 * that each record contains.
 */
#include "support/programReadings.h"

#include "platform/codePage.h"
#include "platform/errorLog.h"

#include <QFile>

namespace brevix::test {

QString ErrorLog()
{
    QFile file(gErrFile);
    if (gErrFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    return FromCodePage(file.readAll());
}

int ErrorRecords(const QString& log) { return static_cast<int>(log.count(QStringLiteral("處理程序: ("))); }

}  // namespace brevix::test
