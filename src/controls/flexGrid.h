#pragma once
// The grid control of both lists and of the calendar: a QTableView over FlexGridModel with the
// operations the window and the calendar use.
//
// Rows and columns count from 0. Row 0 is the one fixed row, drawn as the column header; it can be
// read and written like any row but the user can't select it. Data rows start at 1. Sizes are in
// twips (controls/twips.h). An index outside the grid raises RunError 381 ("Subscript out of
// range"); a layout file that can't be written raises RunError 75.
//
// Two display settings suit a read-only list with one current row:
//   SelectionMode: what the highlight of the current cell covers. Cell (0, the default): the cell
//     alone; Row (1) and ListBox (3): the whole current row; Column (2): the whole column. One
//     cell is current at a time whatever the mode.
//   FocusRect: the frame drawn round the current cell while the grid has the keyboard focus.
//     None (0): no frame, the highlight alone marks it; Light (1, the default): the style's
//     focus frame; Heavy (2): a two-pixel frame.
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

class QFontMetricsF;
class QHeaderView;
class QMouseEvent;
class QTableView;

namespace brevix {

class FlexGridModel;

// One row for FlexGrid::addRow, built cell by cell: each cell's text appended to text() whole,
// whatever it holds (tabs and line breaks included), then endCell(). Kept from row to row it keeps
// its capacity, so building a row allocates nothing.
class FlexGridRow {
public:
    QString& text() { return text_; }
    void endCell()
    {
        ends_.push_back(static_cast<quint32>(text_.size()));
        text_ += QLatin1Char('\t');   // the separator the grid skips; any character would do
    }
    void clear()
    {
        text_.resize(0);
        ends_.clear();
    }
    void reserve(qsizetype characters) { text_.reserve(characters); }

private:
    friend class FlexGrid;
    QString text_;
    std::vector<quint32> ends_;
};

class FlexGrid : public QWidget {
    Q_OBJECT
public:
    enum class SelectionMode { Cell = 0, Row = 1, Column = 2, ListBox = 3 };
    enum class FocusRect { None = 0, Light = 1, Heavy = 2 };

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Row count, header row included. A lower count drops the rows beyond it (never the header:
    // 0 counts as 1); a higher one adds empty rows.
    int rows() const;
    void setRows(int rows);
    int fixedRows() const { return 1; }
    // Columns are added (empty) or dropped at the right.
    int cols() const;
    void setCols(int cols);
    // Headings separated by "|": sets the column count and the header texts. A "^" before a
    // heading centres its column, "<" aligns it left, ">" right; unmarked columns align left.
    void setFormatString(const QString& format);

    // Any cell, header row included.
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    // The current cell. -1 means none. A user's click on a data cell moves it there; code may
    // also make the header row current. Dropping the current row moves it to the last row that
    // stays, or to -1 when only the header is left.
    int row() const { return row_; }
    void setRow(int row);
    int col() const { return col_; }
    void setCol(int col);
    QString text() const;
    void setText(const QString& text);
    // Makes (row, col) the current, highlighted cell and scrolls it into view.
    void select(int row, int col);

    // Appends one row, cells separated by tab characters, filled from column 0. A final tab adds
    // nothing; cells beyond the last column are dropped; missing cells stay empty.
    void addItem(const QString& tabbedCells);
    // Appends one row whose cells are the texts of row exactly, filled from column 0; cells beyond
    // the last column are dropped, missing cells stay empty.
    void addRow(const FlexGridRow& row);
    // The same for a row written in place: rowSpace() gives room for at most size characters, the
    // caller writes the row's cells there, one separator character between two cells, and
    // addWrittenRow() appends them, cell c ending at ends[c]. The room is good until the grid
    // changes.
    char16_t* rowSpace(qsizetype size);
    void addWrittenRow(qsizetype length, const quint32* ends, int count);
    // Every cell empty, header included; rows, columns and layout stay.
    void clear();

    // Widths and heights in twips. A negative value restores the default.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden = true);
    // Fits the widths of columns firstCol to lastCol to their texts, header included.
    void autoSize(int firstCol, int lastCol);

    // With redraw off nothing is drawn and added rows are only collected; switching it back on
    // shows every change at once (one model reset) and draws once.
    bool redraw() const { return redraw_; }
    void setRedraw(bool on);

    SelectionMode selectionMode() const { return selectionMode_; }
    void setSelectionMode(SelectionMode mode);
    FocusRect focusRect() const { return focusRect_; }
    void setFocusRect(FocusRect rect);

    QString tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // Writes layout and contents to path in the grid's own text format (UTF-8): the whole file
    // replaces an older one, or nothing is written at all.
    void saveGrid(const QString& path) const;

    QTableView* view() const;

Q_SIGNALS:
    // Every button press on the grid. button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl,
    // 4 Alt; x, y: pixels from the grid's top-left corner. A left press on a data cell has
    // already made it current.
    void mouseDown(int button, int shift, int x, int y);
    // A data cell was clicked with the left button; it is the current cell by now.
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class View;
    class Header;
    class Delegate;
    friend class View;

    void checkRow(int row) const;
    void checkCol(int col) const;
    void checkCell(int row, int col) const;
    void emitMouseDown(const QMouseEvent* event, const QWidget* from);
    void onCurrentChanged(int modelRow, int col);
    void applyLayout();
    void applyColWidth(int col);
    void applyHeaderHeight();
    qreal widestCell(int col, const QFontMetricsF& metrics, std::vector<qreal>& advances) const;
    void updateDefaultRowHeight();
    void syncCurrent(bool scroll = false);

    FlexGridModel* model_;
    View* view_;
    Header* header_;
    Delegate* delegate_;
    int row_ = -1;
    int col_ = 0;
    bool redraw_ = true;
    bool syncing_ = false;    // the grid itself moves the view's current index
    bool applying_ = false;   // the grid itself sizes columns
    SelectionMode selectionMode_ = SelectionMode::Cell;
    FocusRect focusRect_ = FocusRect::Light;
    QString tag_;
    std::vector<int> colWidth_;      // twips, -1 for the default
    std::vector<char> colHidden_;
    int headerHeight_ = -1;          // twips, -1 for the default
    std::map<int, int> rowHeight_;   // grid row -> twips, rows set explicitly
};

}  // namespace brevix
