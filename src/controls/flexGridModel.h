#pragma once
// The table behind FlexGrid. Grid row 0 is the header row: it is served as the horizontal header
// data, and model row i is grid row i + 1.
//
// Storage is compact for lists of a million rows: one QString per row and, for every row, one end
// offset per column in one flat array. Rows appended whole (appendCells, the list loads) keep their
// text in large shared blocks that the row's QString only points into, so that a load allocates
// (and a reload frees) a block per few thousand rows rather than one string per row; a row
// written cell by cell gets a string of its own. The blocks go when no data row is left. Cell c of a row spans [start(c), end(c)) of the row's text,
// where start(0) is 0 and start(c) is end(c - 1) + 1 (one separator character follows each cell,
// whatever character it is), capped at end(c). The offsets, not the separators, say where a cell
// ends, so a cell may hold any character, tabs and line breaks included: appendCells takes a row
// with its offsets as built, and a row written cell by cell is rebuilt in the same form. Only
// appendRow finds the offsets by splitting its text at tabs.
//
// The view is shown each control character of a cell (tab, line break, ...) as its visible
// picture (U+2400 to U+2421), so that a row stays one line and nothing of the field is hidden;
// cell() and cellView() give the stored text.
//
// Deferred mode (the grid's redraw switched off): appended rows and cell changes are not
// announced; rowCount() keeps what the view was last told. Switching deferral off announces
// everything that changed with one model reset. Removing announced rows is announced at once,
// in one signal per cut, so the view never holds rows that no longer exist.
#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace brevix {

class FlexGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FlexGridModel(QObject* parent = nullptr);

    // ---- the grid's table (grid rows, header included) ----
    int rows() const { return static_cast<int>(text_.size()); }
    int cols() const { return cols_; }
    QString cell(int row, int col) const { return cellView(row, col).toString(); }
    QStringView cellView(int row, int col) const;
    void setCell(int row, int col, const QString& text);
    // Appends one row from text, cells separated by tab characters; cells beyond the column count
    // are dropped, missing cells are empty.
    void appendRow(const QString& tabbed);
    // Appends one row of `count` cells laid out in text as above: cell c ends at ends[c] and one
    // separator character follows it. Cells beyond the column count are dropped, missing cells are
    // empty. The text is stored as an exact-size copy.
    void appendCells(QStringView text, const quint32* ends, int count);
    // The same for a row written in place: rowSpace() gives room for at most size characters at
    // the end of the rows, the caller writes the row's text there, and appendWritten() appends it
    // (length characters) with its cell ends, no copy made. The room is good until the next call
    // that changes the model.
    char16_t* rowSpace(qsizetype size);
    void appendWritten(qsizetype length, const quint32* ends, int count);
    // Grows to rows (adding empty rows) or cuts to rows (rows >= 1: the header row stays).
    void setRows(int rows);
    // Columns are added (empty) or dropped at the right.
    void setCols(int cols);
    // Every cell, header included, becomes empty.
    void clearCells();

    // The text a view shows for a cell: control characters as their visible pictures.
    static QString displayText(QStringView cell);
    static QChar displayChar(QChar ch)
    {
        const char16_t u = ch.unicode();
        return u < 0x20 ? QChar(char16_t(0x2400 + u)) : u == 0x7f ? QChar(char16_t(0x2421)) : ch;
    }

    Qt::Alignment colAlignment(int col) const { return align_[static_cast<size_t>(col)]; }
    void setColAlignment(int col, Qt::Alignment alignment);

    bool deferred() const { return deferred_; }
    void setDeferred(bool on);

    // ---- QAbstractTableModel ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    quint32* ends(int row) { return ends_.data() + static_cast<size_t>(row) * static_cast<size_t>(cols_); }
    const quint32* ends(int row) const
    {
        return ends_.data() + static_cast<size_t>(row) * static_cast<size_t>(cols_);
    }
    void pushRow(const QString& text);
    void pushWritten(qsizetype length, const quint32* given, int count);
    void releaseBlocks();
    void announceRow(const std::function<void()>& push);
    void announceAll();

    std::vector<QString> text_;   // one per grid row; a data row's may point into blocks_
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    qsizetype blockFree_ = 0;     // characters left at the end of the last block
    std::vector<char16_t> longRow_;   // the room of a row too long to share a block
    bool roomInBlock_ = false;    // the last room given is at the end of the last block
    std::vector<quint32> ends_;   // rows() * cols_ end offsets
    std::vector<Qt::Alignment> align_;
    int cols_ = 0;
    int shownRows_ = 0;           // data rows the view has been told of
    bool deferred_ = false;
    bool contentPending_ = false; // a cell changed while deferred
};

}  // namespace brevix
