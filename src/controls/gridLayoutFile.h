#pragma once
// The grid's layout file: a grid's layout and cells in the grid's own text format (UTF-8). The
// format needs the cells (the model) and a few numbers, never the widget that shows them.
#include <QString>
#include <Qt>

#include <map>
#include <vector>

namespace brevix {

class FlexGridModel;

struct GridColumnLayout {
    int widthTwips = -1;   // -1 for the default
    bool hidden = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// What the file keeps of a grid besides its cells.
struct GridLayout {
    int fixedRows = 1;
    int row = -1;                    // the current cell
    int col = 0;
    int selectionMode = 0;           // FlexGrid::SelectionMode as a number
    int focusRect = 0;               // FlexGrid::FocusRect as a number
    QString tag;
    std::vector<GridColumnLayout> columns;
    int headerHeightTwips = -1;      // -1 for the default
    std::map<int, int> rowHeights;   // grid row -> twips, rows set explicitly
};

// Writes layout and the cells of model to path: the whole file replaces an older one, or nothing
// is written at all. A file that can't be written raises RunError 75.
void WriteGridLayoutFile(const QString& path, const GridLayout& layout, const FlexGridModel& model);

}  // namespace brevix
