/*
 * Stores the grid as one QString per row plus a flat array of per-column end offsets, and tells an
 * attached view about changes through the QAbstractTableModel signals. Rows come in three ways:
 * split at tabs (pushRow), given with their offsets and copied into shared blocks (appendCells),
 * or written straight into room from rowSpace (appendWritten). Every row added or removed while
 * not deferred passes through begin/end signals that keep shownRows_ in step. While deferred,
 * changes only set contentPending_ or leave shownRows_ behind, and setDeferred(false) settles both
 * with one reset.
 */
#include "controls/flexGridModel.h"

#include <QVarLengthArray>

#include <algorithm>

namespace brevix {

FlexGridModel::FlexGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Pushed first, so rows() is never below 1. cols_ is 0 here, so the header gets its offsets
    // when setCols first runs.
    pushRow(QString());  // the header row
}

QStringView FlexGridModel::cellView(int row, int col) const
{
    const quint32* e = ends(row);
    const quint32 end = e[col];
    // For text "ab\tcd" with ends {2,5}, cell 1 starts at min(3,5)=3 and has length 2, giving
    // "cd". For ends {3,3}, start is capped at 3, so cell 1 is empty.
    const quint32 start = col == 0 ? 0 : std::min(e[col - 1] + 1, end);
    return QStringView(text_[static_cast<size_t>(row)]).mid(start, end - start);
}

void FlexGridModel::pushRow(const QString& text)
{
    text_.push_back(text);
    QString& stored = text_.back();
    // A text built by appending carries spare capacity; keep a tight copy instead.
    if (stored.capacity() - stored.size() > 16) stored.squeeze();

    const size_t base = ends_.size();
    ends_.resize(base + static_cast<size_t>(cols_));
    quint32* e = ends_.data() + base;
    const qsizetype size = stored.size();
    qsizetype pos = 0;
    for (int c = 0; c < cols_; ++c) {
        // Splitting "a\t" into 2 columns: cell 0 ends at 1 and pos becomes 2, which equals size,
        // so cell 1 ends at 2 and is empty. A final tab therefore adds no cell.
        qsizetype end = pos < size ? stored.indexOf(QLatin1Char('\t'), pos) : size;
        if (end < 0) end = size;
        e[c] = static_cast<quint32>(end);
        pos = std::min(end + 1, size);
    }
}

namespace {
// Characters of one block: 64 KiB, below the size that malloc maps on its own, so that a reload
// reuses the heap the last load freed.
constexpr qsizetype kBlockChars = 32 * 1024 - 16;
}  // namespace

char16_t* FlexGridModel::rowSpace(qsizetype size)
{
    // Only rows of at most an eighth of a block share blocks. Longer rows get longRow_, which
    // holds one row at a time.
    roomInBlock_ = size <= kBlockChars / 8;
    if (!roomInBlock_) {
        longRow_.resize(static_cast<size_t>(size));
        return longRow_.data();
    }
    // When the row doesn't fit, a new block is started and the old block's tail is left unused.
    // blockFree_ changes only in pushWritten, so calling rowSpace twice without appending returns
    // the same place.
    if (size > blockFree_ || blocks_.empty()) {
        blocks_.emplace_back(new char16_t[kBlockChars]);
        blockFree_ = kBlockChars;
    }
    return blocks_.back().get() + (kBlockChars - blockFree_);
}

void FlexGridModel::releaseBlocks()
{
    blocks_.clear();
    blockFree_ = 0;
}

void FlexGridModel::pushWritten(qsizetype length, const quint32* given, int count)
{
    // An empty row gets a null string and takes no block space.
    if (length == 0) {
        text_.emplace_back();
    } else if (roomInBlock_) {
        // This is the address rowSpace returned, because blockFree_ has not moved since.
        char16_t* written = blocks_.back().get() + (kBlockChars - blockFree_);
        blockFree_ -= length;
        // fromRawData makes no copy: the row's QString refers to block memory, which must outlive
        // it.
        text_.push_back(QString::fromRawData(reinterpret_cast<const QChar*>(written), length));
    } else {
        // The long row is copied out at its exact length, and the buffer's memory is given back.
        text_.emplace_back(reinterpret_cast<const QChar*>(longRow_.data()), length);   // exact size
        longRow_ = {};
    }
    const size_t base = ends_.size();
    ends_.resize(base + static_cast<size_t>(cols_));
    quint32* e = ends_.data() + base;
    // Extra offsets are dropped. Missing cells are filled with length, so they are empty.
    const int kept = std::min(count, cols_);
    std::copy(given, given + kept, e);
    // Missing cells start and end at the end of the text: empty.
    std::fill(e + kept, e + cols_, static_cast<quint32>(length));
}

void FlexGridModel::announceRow(const std::function<void()>& push)
{
    if (deferred_) {
        push();
        return;
    }
    // The view is told before the row exists, at model row shownRows_.
    beginInsertRows(QModelIndex(), shownRows_, shownRows_);
    push();
    ++shownRows_;
    endInsertRows();
}

void FlexGridModel::appendRow(const QString& tabbed)
{
    // Pushing directly skips building the std::function.
    if (deferred_) {
        pushRow(tabbed);
        return;
    }
    announceRow([&] { pushRow(tabbed); });
}

void FlexGridModel::appendCells(QStringView text, const quint32* ends, int count)
{
    // The row's text always goes through rowSpace, so a short row lands in a shared block.
    char16_t* space = rowSpace(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), space);
    appendWritten(text.size(), ends, count);
}

void FlexGridModel::appendWritten(qsizetype length, const quint32* ends, int count)
{
    if (deferred_) {
        pushWritten(length, ends, count);
        return;
    }
    announceRow([&] { pushWritten(length, ends, count); });
}

QString FlexGridModel::displayText(QStringView cell)
{
    QString shown = cell.toString();
    for (QChar& ch : shown) ch = displayChar(ch);
    return shown;
}

void FlexGridModel::setRows(int rows)
{
    rows = std::max(rows, 1);
    const int now = this->rows();
    if (rows > now) {
        const bool announce = !deferred_;
        // For example, with 3 grid rows and shownRows_ 2, setRows(5) announces model rows 2..3 and
        // sets shownRows_ to 4.
        if (announce) beginInsertRows(QModelIndex(), shownRows_, rows - 2);
        text_.reserve(static_cast<size_t>(rows));
        for (int r = now; r < rows; ++r) pushRow(QString());
        if (announce) {
            shownRows_ = rows - 1;
            endInsertRows();
        }
        return;
    }
    if (rows == now) return;
    // Only rows the view knows of are announced, even while deferred. With shownRows_ 4 and rows
    // 2, model rows 1..3 go and shownRows_ becomes 1.
    const bool announce = shownRows_ > rows - 1;
    if (announce) beginRemoveRows(QModelIndex(), rows - 1, shownRows_ - 1);
    text_.resize(static_cast<size_t>(rows));
    ends_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols_));
    // The header row never lives in a block: with the data rows gone, so is every use of them.
    if (rows == 1) releaseBlocks();
    if (announce) {
        shownRows_ = rows - 1;
        endRemoveRows();
    }
}

void FlexGridModel::setCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols == cols_) return;
    // A reset, because every row's offsets are re-laid with a new stride.
    beginResetModel();
    std::vector<quint32> next(text_.size() * static_cast<size_t>(cols));
    const int kept = std::min(cols, cols_);
    for (size_t r = 0; r < text_.size(); ++r) {
        const quint32* from = ends(static_cast<int>(r));
        quint32* to = next.data() + r * static_cast<size_t>(cols);
        std::copy(from, from + kept, to);
        // New cells start and end where the last kept cell ended: empty.
        const quint32 tail = kept > 0 ? from[kept - 1] : 0;
        std::fill(to + kept, to + cols, tail);
    }
    ends_ = std::move(next);
    cols_ = cols;
    // New columns align left.
    align_.resize(static_cast<size_t>(cols), Qt::AlignLeft);
    // The reset shows every stored row, so rows added while deferred count as shown and nothing
    // stays pending.
    shownRows_ = rows() - 1;
    contentPending_ = false;
    endResetModel();
}

void FlexGridModel::setCell(int row, int col, const QString& text)
{
    // Rebuild the row: cells joined by one separator each, the new text in its place.
    QString& line = text_[static_cast<size_t>(row)];
    QString rebuilt;
    // One separator is counted per column, one more than is needed.
    qsizetype size = text.size() + cols_;
    for (int c = 0; c < cols_; ++c) {
        if (c != col) size += cellView(row, c).size();
    }
    rebuilt.reserve(size);
    // Up to 16 columns need no heap allocation.
    QVarLengthArray<quint32, 16> newEnds(cols_);
    for (int c = 0; c < cols_; ++c) {
        if (c > 0) rebuilt.append(QLatin1Char('\t'));
        if (c == col) rebuilt.append(text);
        else rebuilt.append(cellView(row, c));
        newEnds[c] = static_cast<quint32>(rebuilt.size());
    }
    // The offsets are replaced only after the loop, because cellView reads the old line and old
    // offsets throughout.
    std::copy(newEnds.begin(), newEnds.end(), ends(row));
    // The row now owns its string, even if it used to point into a block.
    line = std::move(rebuilt);

    if (deferred_) {
        contentPending_ = true;
        return;
    }
    if (row == 0) {
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    } else {
        // Grid row r is model row r - 1.
        const QModelIndex at = index(row - 1, col);
        Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
    }
}

void FlexGridModel::clearCells()
{
    // Every string is dropped before releaseBlocks, because block-backed rows point into that
    // memory.
    for (QString& line : text_) line = QString();
    releaseBlocks();
    std::fill(ends_.begin(), ends_.end(), 0);
    announceAll();
}

void FlexGridModel::setColAlignment(int col, Qt::Alignment alignment)
{
    align_[static_cast<size_t>(col)] = alignment;
    announceAll();
}

void FlexGridModel::announceAll()
{
    if (deferred_) {
        contentPending_ = true;
        return;
    }
    // With no columns there are no sections or indices to name.
    if (cols_ == 0) return;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    if (shownRows_ > 0) Q_EMIT dataChanged(index(0, 0), index(shownRows_ - 1, cols_ - 1));
}

void FlexGridModel::setDeferred(bool on)
{
    if (on == deferred_) return;
    deferred_ = on;
    if (on) return;
    // A reset happens only if rows were added or removed while deferred, or a cell changed.
    if (shownRows_ != rows() - 1 || contentPending_) {
        beginResetModel();
        shownRows_ = rows() - 1;
        contentPending_ = false;
        endResetModel();
    }
}

int FlexGridModel::rowCount(const QModelIndex& parent) const
{
    // shownRows_, not rows() - 1, so the view is never given rows it wasn't told about.
    return parent.isValid() ? 0 : shownRows_;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cols_;
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const
{
    // The row bound uses grid rows: model row i is valid while i + 1 < rows().
    if (!index.isValid() || index.column() >= cols_ || index.row() + 1 >= rows()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(cellView(index.row() + 1, index.column()));
    case Qt::TextAlignmentRole:
        return static_cast<int>(colAlignment(index.column()) | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= cols_) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cell(0, section);
    case Qt::TextAlignmentRole:
        return static_cast<int>(colAlignment(section) | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const
{
    // Cells can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace brevix
