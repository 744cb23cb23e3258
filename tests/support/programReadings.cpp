#include "support/programReadings.h"

#include "controls/flexGrid.h"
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

QStringList ColumnTexts(const FlexGrid& grid, int col)
{
    QStringList texts;
    for (int row = 1; row < grid.rows(); ++row) texts << grid.textMatrix(row, col);
    return texts;
}

}  // namespace brevix::test
