#pragma once
// What tests read back from the program: its error log and the texts its lists show.
#include <QString>
#include <QStringList>

namespace brevix {
class FlexGrid;
}

namespace brevix::test {

// The error log (gErrFile) as the program wrote it, in its code page; empty when there is none.
QString ErrorLog();
// Number of error records in an error log text.
int ErrorRecords(const QString& log);
// The texts of column col of grid's data rows (the fixed top row left out). In the widgets' test
// support only (gridReadings.cpp).
QStringList ColumnTexts(const FlexGrid& grid, int col);

}  // namespace brevix::test
