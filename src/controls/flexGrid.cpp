/*
 * A grid widget over a QTableView and a FlexGridModel, addressed by grid rows: row 0 is the
 * heading, drawn by the horizontal header, and grid row r is model row r - 1. Cell text lives in
 * the model, while the grid keeps the current cell, column widths, hidden flags and row heights in
 * twips, and applies them to the view again after every model reset and font change. syncCurrent
 * pushes the current cell into the view's selection and onCurrentChanged pulls it back, with
 * syncing_ keeping each from echoing the other. applying_ keeps the header from recording widths
 * the grid sets itself.
 */
#include "controls/flexGrid.h"

#include "controls/flexGridModel.h"
#include "controls/gridLayoutFile.h"
#include "controls/twips.h"
#include "platform/runError.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brevix {

namespace {

// Every index check ends here: a row of 7 gives "Subscript out of range (row 7)" with the
// subscript-out-of-range error code.
[[noreturn]] void throwOutOfRange(const char* what, int value)
{
    throw RunError(kErrSubscriptOutOfRange,
                   QStringLiteral("Subscript out of range (%1 %2)").arg(QLatin1String(what)).arg(value));
}

// The style of the cells: texts one pixel from the cell's edges, as in the grid the windows'
// column widths were made for (the usual wider margin cuts a member number short in its 900-twip
// column of the bill list). Everything else is the application's style.
class CellStyle final : public QProxyStyle {
public:
    // A zero horizontal focus-frame margin puts texts one pixel from the cell's edge. autoSize
    // reads the same metric, so its padding matches what is drawn.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One for every grid, living as long as the application.
QStyle* cellStyle()
{
    // The QPointer is cleared if the style is destroyed, and a new style is made on the next call;
    // as a child of the application object it is deleted along with it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new CellStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

// The view: only the left button moves the current cell, and every press is reported.
class FlexGrid::View final : public QTableView {
public:
    explicit View(FlexGrid* grid) : QTableView(grid), grid_(grid) {}
    void relayout() { updateGeometries(); }

protected:
    // Other buttons neither move the current cell nor start a selection, but every press, from any
    // button, reaches mouseDown.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) QTableView::mousePressEvent(event);
        grid_->emitMouseDown(event, viewport());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) QTableView::mouseReleaseEvent(event);
    }
    // One highlighted cell (or row, or column) at a time: no Ctrl-click toggling.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override
    {
        Q_UNUSED(event);
        if (!index.isValid()) return QItemSelectionModel::NoUpdate;
        // Every selecting event replaces the selection; with row or column behaviour the whole row
        // or column is taken.
        return QItemSelectionModel::ClearAndSelect | behaviorFlags(selectionBehavior());
    }

public:
    // SelectItems adds no flag, so only the cell is selected.
    static QItemSelectionModel::SelectionFlags behaviorFlags(SelectionBehavior behavior)
    {
        switch (behavior) {
        case SelectRows: return QItemSelectionModel::Rows;
        case SelectColumns: return QItemSelectionModel::Columns;
        default: return QItemSelectionModel::NoUpdate;
        }
    }

private:
    FlexGrid* grid_;
};

// The column header, which draws row 0. Its height can be fixed from outside.
class FlexGrid::Header final : public QHeaderView {
public:
    explicit Header(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    // A negative height returns the header to its own size; updateGeometry makes the layout ask
    // sizeHint again.
    void setExplicitHeight(int pixels)
    {
        explicitHeight_ = pixels;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        if (explicitHeight_ >= 0) size.setHeight(explicitHeight_);
        return size;
    }
    // The base class's hint, ignoring the fixed height; rowHeight(0) reports it when no height is
    // set.
    int naturalHeight() const { return QHeaderView::sizeHint().height(); }

private:
    int explicitHeight_ = -1;
};

// Draws cells with the focus frame that FocusRect asks for.
class FlexGrid::Delegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Light keeps the style's own focus frame. Any other value removes it, and Heavy then draws a
    // two-pixel frame one pixel inside the cell instead.
    FocusRect focusRect = FocusRect::Light;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const bool hasFocus = option.state & QStyle::State_HasFocus;
        QStyleOptionViewItem opt(option);
        if (focusRect != FocusRect::Light) opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);
        if (focusRect == FocusRect::Heavy && hasFocus) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Text), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }
};

// The header is a child of the view and replaces the view's horizontal header; the delegate is
// also owned by the view.
FlexGrid::FlexGrid(QWidget* parent)
    : QWidget(parent), model_(new FlexGridModel(this)), view_(new View(this)), header_(new Header(view_)),
      delegate_(new Delegate(view_))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    view_->setStyle(cellStyle());

    view_->setHorizontalHeader(header_);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->verticalHeader()->hide();
    // Rows may be as low as one pixel, so small heights set in twips are not raised to the
    // header's minimum.
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->setTabKeyNavigation(false);
    view_->setWordWrap(false);
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    // A column may be made zero pixels wide.
    header_->setMinimumSectionSize(0);
    // Presses on the heading row go through eventFilter to mouseDown, just like presses on cells.
    header_->viewport()->installEventFilter(this);
    updateDefaultRowHeight();

    // Moves of the current cell made in the view, by click or by key, reach row_ and col_ through
    // onCurrentChanged.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) onCurrentChanged(current.row(), current.column());
            });
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) Q_EMIT clicked();
    });
    // A reset drops the view's section sizes, hidden columns and selection, so all of them are
    // applied again from the grid's own record.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyLayout();
        syncCurrent();
    });
    // Widths the user drags are kept as the columns' widths.
    connect(header_, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        // Three kinds of width are not recorded: those the grid applies itself (applying_ is set),
        // zero widths and hidden columns, and sections past the last column.
        if (applying_ || size <= 0 || col >= cols() || colHidden_[static_cast<size_t>(col)]) return;
        colWidth_[static_cast<size_t>(col)] = pixelsToTwips(size);
    });
    // The grid starts with one column; setCols also sizes colWidth_ and colHidden_ to match.
    setCols(1);
}

FlexGrid::~FlexGrid() = default;

QTableView* FlexGrid::view() const
{
    return view_;
}

// ---- checks ---------------------------------------------------------------------------------

void FlexGrid::checkRow(int row) const
{
    // Valid rows run from 0, the heading, to rows() - 1.
    if (row < 0 || row >= rows()) throwOutOfRange("row", row);
}

void FlexGrid::checkCol(int col) const
{
    if (col < 0 || col >= cols()) throwOutOfRange("column", col);
}

void FlexGrid::checkCell(int row, int col) const
{
    checkRow(row);
    checkCol(col);
}

// ---- rows and columns -------------------------------------------------------------------------

int FlexGrid::rows() const
{
    return model_->rows();
}

void FlexGrid::setRows(int rows)
{
    if (rows < 0) throwOutOfRange("row count", rows);
    {
        // syncing_ is held while the model changes, so current-cell signals from the view during
        // the change do not overwrite row_.
        const QScopedValueRollback guard(syncing_, true);
        model_->setRows(rows);
    }
    const int now = model_->rows();
    // The current row is pulled back to the last row, or to -1 when only the heading or nothing is
    // left: going from 10 rows to 5 with row_ at 9 gives row_ 4.
    if (row_ >= now) row_ = now > 1 ? now - 1 : -1;
    // Heights of rows that no longer exist are dropped; with 5 rows left, keys 5 and up go. Row
    // 0's height is never kept in this map.
    rowHeight_.erase(rowHeight_.lower_bound(std::max(now, 1)), rowHeight_.end());
    syncCurrent();
}

int FlexGrid::cols() const
{
    return model_->cols();
}

void FlexGrid::setCols(int cols)
{
    if (cols < 0) throwOutOfRange("column count", cols);
    // With no columns the current column becomes -1; going from no columns to some makes it 0.
    if (col_ >= cols) col_ = cols - 1;
    if (col_ < 0 && cols > 0) col_ = 0;
    // New columns get -1, meaning the default width, and start shown; existing entries are kept.
    colWidth_.resize(static_cast<size_t>(cols), -1);
    colHidden_.resize(static_cast<size_t>(cols), 0);
    const QScopedValueRollback guard(syncing_, true);
    model_->setCols(cols);  // resets the model, which lays the view out again
}

// Each '|'-separated piece becomes one column's heading, placed in row 0. A leading '^', '>' or
// '<' sets that column's alignment to centre, right or left and is removed. "^Name|>Amount|Note"
// gives three columns: "Name" centred, "Amount" right-aligned and "Note" left-aligned.
void FlexGrid::setFormatString(const QString& format)
{
    const QStringList headings = format.split(QLatin1Char('|'));
    setCols(static_cast<int>(headings.size()));
    for (int c = 0; c < headings.size(); ++c) {
        QString heading = headings[c];
        // A heading with no mark, or an empty heading, is left-aligned.
        Qt::Alignment alignment = Qt::AlignLeft;
        if (!heading.isEmpty()) {
            switch (heading.front().unicode()) {
            case '^': alignment = Qt::AlignHCenter; break;
            case '>': alignment = Qt::AlignRight; break;
            case '<': alignment = Qt::AlignLeft; break;
            default: break;
            }
            if (QStringLiteral("^<>").contains(heading.front())) heading.remove(0, 1);
        }
        model_->setColAlignment(c, alignment);
        model_->setCell(0, c, heading);
    }
}

// ---- cells --------------------------------------------------------------------------------

QString FlexGrid::textMatrix(int row, int col) const
{
    checkCell(row, col);
    return model_->cell(row, col);
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    checkCell(row, col);
    model_->setCell(row, col, text);
}

// -1 means no current row, and syncCurrent then clears the selection; row 0 clears it too, since
// the heading is not a view row.
void FlexGrid::setRow(int row)
{
    if (row != -1) checkRow(row);
    row_ = row;
    syncCurrent(true);
}

void FlexGrid::setCol(int col)
{
    if (col != -1) checkCol(col);
    col_ = col;
    syncCurrent(true);
}

// Reads the current cell, so it throws while the current row or column is -1.
QString FlexGrid::text() const
{
    return textMatrix(row_, col_);
}

void FlexGrid::setText(const QString& text)
{
    setTextMatrix(row_, col_, text);
}

void FlexGrid::select(int row, int col)
{
    checkCell(row, col);
    row_ = row;
    col_ = col;
    syncCurrent(true);
}

void FlexGrid::addItem(const QString& tabbedCells)
{
    model_->appendRow(tabbedCells);
}

void FlexGrid::addRow(const FlexGridRow& row)
{
    model_->appendCells(row.text_, row.ends_.data(), static_cast<int>(row.ends_.size()));
}

char16_t* FlexGrid::rowSpace(qsizetype size)
{
    return model_->rowSpace(size);
}

void FlexGrid::addWrittenRow(qsizetype length, const quint32* ends, int count)
{
    model_->appendWritten(length, ends, count);
}

void FlexGrid::clear()
{
    model_->clearCells();
}

// ---- the current cell in the view ---------------------------------------------------------------

void FlexGrid::onCurrentChanged(int modelRow, int col)
{
    if (syncing_) return;
    row_ = modelRow + 1;
    col_ = col;
}

void FlexGrid::syncCurrent(bool scroll)
{
    if (model_->deferred()) return;  // done when redraw comes back on
    const QScopedValueRollback guard(syncing_, true);
    QItemSelectionModel* selection = view_->selectionModel();
    // Only a grid row of 1 or more that exists in the model, with a valid column, can be current
    // in the view; row 0, -1, or a row not yet in the model clears the selection.
    if (row_ >= 1 && row_ - 1 < model_->rowCount() && col_ >= 0 && col_ < cols()) {
        const QModelIndex at = model_->index(row_ - 1, col_);
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                           View::behaviorFlags(view_->selectionBehavior()));
        // Only setRow, setCol and select ask for scrolling.
        if (scroll) view_->scrollTo(at);
    } else {
        selection->clear();
    }
}

// ---- sizes --------------------------------------------------------------------------------

int FlexGrid::colWidth(int col) const
{
    checkCol(col);
    const int twips = colWidth_[static_cast<size_t>(col)];
    // A column with no width of its own (-1) reports the header's default section size, converted
    // to twips.
    return twips >= 0 ? twips : pixelsToTwips(header_->defaultSectionSize());
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    // Any negative width becomes -1, the default.
    colWidth_[static_cast<size_t>(col)] = twips < 0 ? -1 : twips;
    applyColWidth(col);
}

void FlexGrid::applyColWidth(int col)
{
    // applying_ keeps the resulting sectionResized from replacing a -1 default with a pixel width
    // converted back to twips.
    const QScopedValueRollback guard(applying_, true);
    const int twips = colWidth_[static_cast<size_t>(col)];
    header_->resizeSection(col, twips >= 0 ? twipsToPixels(twips) : header_->defaultSectionSize());
}

int FlexGrid::rowHeight(int row) const
{
    checkRow(row);
    // Row 0 is the header: its fixed height, or the header's natural height when none is set.
    if (row == 0) return headerHeight_ >= 0 ? headerHeight_ : pixelsToTwips(header_->naturalHeight());
    const auto found = rowHeight_.find(row);
    return found != rowHeight_.end() ? found->second
                                     : pixelsToTwips(view_->verticalHeader()->defaultSectionSize());
}

void FlexGrid::setRowHeight(int row, int twips)
{
    checkRow(row);
    if (row == 0) {
        headerHeight_ = twips < 0 ? -1 : twips;
        applyHeaderHeight();
        return;
    }
    // A negative height drops the row's own height, which returns the row to the default.
    if (twips < 0) rowHeight_.erase(row);
    else rowHeight_[row] = twips;
    // Rows not yet in the view, and any row while redraw is off, keep the height only in the map;
    // applyLayout resizes them on the next model reset.
    if (!model_->deferred() && row - 1 < model_->rowCount()) {
        QHeaderView* rowsHeader = view_->verticalHeader();
        rowsHeader->resizeSection(row - 1, twips < 0 ? rowsHeader->defaultSectionSize() : twipsToPixels(twips));
    }
}

void FlexGrid::applyHeaderHeight()
{
    header_->setExplicitHeight(headerHeight_ >= 0 ? twipsToPixels(headerHeight_) : -1);
    // The view lays out its header again, so the new height shows at once.
    view_->relayout();
}

bool FlexGrid::colHidden(int col) const
{
    checkCol(col);
    return colHidden_[static_cast<size_t>(col)] != 0;
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    checkCol(col);
    colHidden_[static_cast<size_t>(col)] = hidden ? 1 : 0;
    // Showing a column resizes its section back, and that resize must not be taken as a width set
    // by the user.
    const QScopedValueRollback guard(applying_, true);
    view_->setColumnHidden(col, hidden);
}

qreal FlexGrid::widestCell(int col, const QFontMetricsF& metrics, std::vector<qreal>& advances) const
{
    // Measuring every cell of a long list costs seconds. So each text is estimated as the sum of
    // its characters' advances (each looked up once, kept in advances), and only the few distinct
    // texts with the largest estimates are measured exactly, which catches a text that shaping
    // makes wider than its characters. Texts with characters outside the basic plane are always
    // measured. Widths stay fractional: rounded per character or per text they come out short.
    constexpr size_t kMeasured = 32;
    // Texts are measured as the view shows them: control characters as their pictures.
    auto estimate = [&](QStringView text) -> qreal {
        qreal width = 0;
        for (const QChar stored : text) {
            // -1 marks a text containing a surrogate: its characters have no single-unit advance,
            // so the text is measured exactly instead.
            if (stored.isSurrogate()) return -1;
            const QChar ch = FlexGridModel::displayChar(stored);
            // advances is indexed by UTF-16 code unit, where -1 means not yet looked up; the
            // caller passes one table for all columns.
            qreal& known = advances[ch.unicode()];
            if (known < 0) known = metrics.horizontalAdvance(ch);
            width += known;
        }
        return width;
    };
    auto measure = [&](QStringView text) {
        const bool asStored = std::none_of(text.begin(), text.end(),
                                           [](QChar ch) { return FlexGridModel::displayChar(ch) != ch; });
        // When no character is changed for display, the cell's own characters are measured in
        // place.
        if (asStored) return metrics.horizontalAdvance(QString::fromRawData(text.data(), text.size()));  // no copy
        return metrics.horizontalAdvance(FlexGridModel::displayText(text));
    };
    struct Candidate {
        qreal estimate;
        QStringView text;
    };
    // The largest estimates so far, smallest first (a min-heap).
    std::vector<Candidate> top;
    top.reserve(kMeasured);
    // later puts larger estimates first, which makes the heap's front the smallest estimate kept.
    const auto later = [](const Candidate& a, const Candidate& b) { return a.estimate > b.estimate; };
    const int rowCount = rows();
    qreal widestEstimate = 0;
    qreal widest = 0;
    // Row 0 is skipped here; autoSize measures the heading with the header's font.
    for (int r = 1; r < rowCount; ++r) {
        const QStringView cell = model_->cellView(r, col);
        if (cell.isEmpty()) continue;
        const qreal width = estimate(cell);
        if (width < 0) {
            widest = std::max(widest, measure(cell));
            continue;
        }
        widestEstimate = std::max(widestEstimate, width);
        // Once the list is full, a text that cannot beat its smallest estimate is skipped.
        if (top.size() == kMeasured && width <= top.front().estimate) continue;
        // A text already kept is not kept twice, so up to 32 distinct texts are measured.
        if (std::any_of(top.begin(), top.end(), [&](const Candidate& c) { return c.text == cell; })) continue;
        if (top.size() == kMeasured) {
            std::pop_heap(top.begin(), top.end(), later);
            top.pop_back();
        }
        top.push_back({width, cell});
        std::push_heap(top.begin(), top.end(), later);
    }
    for (const Candidate& c : top) widest = std::max(widest, measure(c.text));
    // The largest estimate counts too, so the result is never below any text's estimate.
    return std::max(widest, widestEstimate);
}

namespace {
// Whole pixels that hold a text of this width (advances are multiples of 1/64 pixel).
int wholePixels(qreal width)
{
    // Subtracting half of 1/64 pixel absorbs rounding in summed advances: 40.0 gives 40 pixels,
    // while 40 + 1/64 gives 41.
    return width > 0 ? static_cast<int>(std::ceil(width - 1.0 / 128)) : 0;
}
}  // namespace

// Sets each column from firstCol to lastCol, both included, to fit its widest text; when firstCol
// is past lastCol, nothing changes.
void FlexGrid::autoSize(int firstCol, int lastCol)
{
    checkCol(firstCol);
    checkCol(lastCol);
    const QFontMetricsF cellMetrics(view_->font());
    const QFontMetricsF headMetrics(header_->font());
    // One table of advances covers every character of the basic plane and is shared by all the
    // columns measured.
    std::vector<qreal> advances(0x10000, -1);
    // Room on both sides of a cell text, plus one pixel: with the cell style's zero margin this is
    // 3 pixels.
    const int cellPadding = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 1;
    const int headPadding = 2 * view_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header_) + 1;
    for (int c = firstCol; c <= lastCol; ++c) {
        const QString heading = model_->cell(0, c);
        // The heading counts only when it is not empty, and the cells only when one of them has
        // width; a column with neither gets width 0.
        int width = heading.isEmpty() ? 0 : wholePixels(headMetrics.horizontalAdvance(heading)) + headPadding;
        const int widest = wholePixels(widestCell(c, cellMetrics, advances));
        if (widest > 0) width = std::max(width, widest + cellPadding);
        // Kept in twips like a width set by hand, so it is applied again after a reset and is
        // saved.
        colWidth_[static_cast<size_t>(c)] = pixelsToTwips(width);
        applyColWidth(c);
    }
}

void FlexGrid::updateDefaultRowHeight()
{
    // The default row height is the font's line height plus 6 pixels.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
}

void FlexGrid::applyLayout()
{
    const QScopedValueRollback guard(applying_, true);
    for (int c = 0; c < cols(); ++c) {
        applyColWidth(c);
        view_->setColumnHidden(c, colHidden_[static_cast<size_t>(c)] != 0);
    }
    QHeaderView* rowsHeader = view_->verticalHeader();
    const int shown = model_->rowCount();
    for (const auto& [row, twips] : rowHeight_) {
        // rowHeight_ is ordered by row, so the first row past the model's rows ends the loop.
        if (row - 1 >= shown) break;
        rowsHeader->resizeSection(row - 1, twipsToPixels(twips));
    }
    applyHeaderHeight();
}

// ---- redraw and display settings ----------------------------------------------------------------

void FlexGrid::setRedraw(bool on)
{
    if (on == redraw_) return;
    redraw_ = on;
    // Turning redraw off stops the view's painting and makes the model defer its changes.
    if (!on) {
        view_->setUpdatesEnabled(false);
        model_->setDeferred(true);
        return;
    }
    model_->setDeferred(false);  // one reset when anything changed meanwhile
    // The current cell was not synced while deferred, so it is set now, before painting resumes.
    syncCurrent();
    view_->setUpdatesEnabled(true);
}

void FlexGrid::setSelectionMode(SelectionMode mode)
{
    selectionMode_ = mode;
    switch (mode) {
    case SelectionMode::Cell: view_->setSelectionBehavior(QAbstractItemView::SelectItems); break;
    case SelectionMode::Row:
    // Row and ListBox both highlight whole rows.
    case SelectionMode::ListBox: view_->setSelectionBehavior(QAbstractItemView::SelectRows); break;
    case SelectionMode::Column: view_->setSelectionBehavior(QAbstractItemView::SelectColumns); break;
    }
    // Selects the current cell again, so the highlight takes the new behaviour.
    syncCurrent();
}

void FlexGrid::setFocusRect(FocusRect rect)
{
    focusRect_ = rect;
    delegate_->focusRect = rect;
    view_->viewport()->update();
}

// ---- events -------------------------------------------------------------------------------

void FlexGrid::emitMouseDown(const QMouseEvent* event, const QWidget* from)
{
    // x and y are in the grid's coordinates whether the press was on a cell or on the heading.
    // shift holds Shift as 1, Ctrl as 2 and Alt as 4, so Ctrl+Shift gives 3.
    const QPoint at = from->mapTo(this, event->position().toPoint());
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int shift = (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) |
                      (mods & Qt::AltModifier ? 4 : 0);
    Q_EMIT mouseDown(static_cast<int>(event->button()), shift, at.x(), at.y());
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header_->viewport() && event->type() == QEvent::MouseButtonPress)
        emitMouseDown(static_cast<QMouseEvent*>(event), header_->viewport());
    // The press is reported, not consumed: the header still receives it.
    return QWidget::eventFilter(watched, event);
}

void FlexGrid::changeEvent(QEvent* event)
{
    // A new font changes the default row height, and the twip sizes are applied to the view again.
    if (event->type() == QEvent::FontChange) {
        updateDefaultRowHeight();
        applyLayout();
    }
    QWidget::changeEvent(event);
}

// ---- the layout file ----------------------------------------------------------------------------

void FlexGrid::saveGrid(const QString& path) const
{
    // Widths are saved as held, with -1 for a default width, together with the row heights, the
    // current cell and the display settings.
    GridLayout layout;
    layout.fixedRows = fixedRows();
    layout.row = row_;
    layout.col = col_;
    layout.selectionMode = static_cast<int>(selectionMode_);
    layout.focusRect = static_cast<int>(focusRect_);
    layout.tag = tag_;
    for (int c = 0; c < cols(); ++c)
        layout.columns.push_back({colWidth_[static_cast<size_t>(c)], colHidden_[static_cast<size_t>(c)] != 0,
                                  model_->colAlignment(c)});
    layout.headerHeightTwips = headerHeight_;
    layout.rowHeights = rowHeight_;
    WriteGridLayoutFile(path, layout, *model_);
}

}  // namespace brevix
