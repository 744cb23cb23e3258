// The readings of programReadings.h that need the widgets.
#include "support/programReadings.h"

#include "controls/flexGrid.h"

namespace brevix::test {

QStringList ColumnTexts(const FlexGrid& grid, int col)
{
    QStringList texts;
    for (int row = 1; row < grid.rows(); ++row) texts << grid.textMatrix(row, col);
    return texts;
}

}  // namespace brevix::test
