/*
 * Tests FlexGrid, a table control that sits over a Qt table view. The grid counts its header as
 * row 0, while the view's model holds only the data rows. The fixture builds a grid from a
 * pipe-separated format string and tab-separated rows, and can show it so that cell geometry
 * exists. The tests cover cell reads and writes, rows loaded by tabs, cell by cell or written in
 * place, sizes in twips, auto-sizing against font metrics, and redraw-off batching into one model
 * reset. They also cover selection, mouse signals, and saveGrid replacing a file whole or leaving
 * it untouched.
 */
#include "controls/flexGrid.h"
#include "controls/twips.h"
#include "platform/runError.h"

#include <QDir>
#include <QFontMetricsF>
#include <QStyle>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace brevix {
namespace {

// Collects every column of one grid row, header row 0 included. textMatrix throws for a row
// outside the grid, so row must be in range.
QStringList rowCells(const FlexGrid& grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid.cols(); ++c) cells << grid.textMatrix(row, c);
    return cells;
}

// A shown grid with cols columns, the given header and data rows.
struct GridFixture : ::testing::Test {
    // Each TEST_F gets a new fixture, so every test starts from a fresh grid.
    FlexGrid grid;
    // The format string comes first so that it fixes the column count and header before addItem
    // splits each row across those columns.
    void fill(const QString& format, const QStringList& rows)
    {
        grid.setFormatString(format);
        for (const QString& row : rows) grid.addItem(row);
    }
    // Waiting for exposure matters because visualRect and mouse positions need a laid-out view. A
    // failed ASSERT here returns from show only, not from the test.
    void show()
    {
        grid.resize(500, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Grid rows count the header as row 0 but model rows do not, so grid row 3 is model row 2.
    QPoint cellCentre(int row, int col) const
    {
        QTableView* view = grid.view();
        return view->visualRect(view->model()->index(row - 1, col)).center();
    }
};

using FlexGridTest = GridFixture;

TEST_F(FlexGridTest, RowsAndColumnsGrowAndShrinkKeepingTheHeader)
{
    // Three data rows plus the header give rows() == 4.
    fill("A|B|C", {"1\t2\t3", "4\t5\t6", "7\t8\t9"});
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.view()->model()->rowCount(), 3);  // the header is no data row

    // Cutting to 2 keeps the header and the first data row only.
    grid.setRows(2);
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_EQ(rowCells(grid, 1), QStringList({"1", "2", "3"}));
    grid.setRows(0);  // the header row stays
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(rowCells(grid, 0), QStringList({"A", "B", "C"}));
    // Growing adds rows with empty cells, so the old third row's values do not return.
    grid.setRows(3);
    EXPECT_EQ(rowCells(grid, 2), QStringList({"", "", ""}));

    // From here the grid is header-only plus one row, then columns are cut and regrown.
    grid.setRows(1);
    grid.addItem("1\t2\t3");
    grid.setCols(2);  // dropped at the right
    EXPECT_EQ(rowCells(grid, 1), QStringList({"1", "2"}));
    grid.setCols(4);  // added empty; the dropped cell does not come back
    EXPECT_EQ(rowCells(grid, 1), QStringList({"1", "2", "", ""}));
    EXPECT_EQ(rowCells(grid, 0), QStringList({"A", "B", "", ""}));
    EXPECT_EQ(grid.view()->model()->columnCount(), 4);
}

// The current row is set to 4, the last data row, before the cut.
TEST_F(FlexGridTest, DroppingTheCurrentRowMovesItToTheLastRowLeft)
{
    fill("A", {"1", "2", "3", "4"});
    grid.setRow(4);
    grid.setRows(3);
    // With rows 0 to 2 left, the current row falls to 2, the last one kept.
    EXPECT_EQ(grid.row(), 2);
    grid.setRows(1);
    // With only the header left there is no current data row: row() reports -1 and the view has no
    // current index.
    EXPECT_EQ(grid.row(), -1);
    EXPECT_FALSE(grid.view()->selectionModel()->currentIndex().isValid());
}

TEST_F(FlexGridTest, AddItemSplitsAtTabs)
{
    struct Case {
        int cols;
        QString text;
        QStringList cells;
    };
    const Case cases[] = {
        {3, "a\tb\tc", {"a", "b", "c"}},
        {2, "a\tb\t", {"a", "b"}},          // the final tab adds nothing
        {3, "a\tb\t", {"a", "b", ""}},
        {3, "a", {"a", "", ""}},            // fewer cells than columns
        {2, "a\tb\tc\td", {"a", "b"}},      // more cells than columns
        {3, "\t\tx", {"", "", "x"}},
        {2, "", {"", ""}},
        {2, "甲乙\t丙", {"甲乙", "丙"}},
    };
    // Each case resets to the header alone and sets its column count. Adding "x" first puts the
    // tested row at row 2, so rows() must read 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        grid.setRows(1);
        grid.setCols(c.cols);
        grid.addItem("x");
        grid.addItem(c.text);
        EXPECT_EQ(grid.rows(), 3);
        EXPECT_EQ(rowCells(grid, 2), c.cells);
    }
}

TEST_F(FlexGridTest, CellsHeaderIncludedAreReadAndWritten)
{
    // "a" has no tabs, so it fills column 0 and leaves the other two cells empty.
    fill("A|B|C", {"a", "1\t2\t3"});
    grid.setTextMatrix(0, 1, "頭");
    grid.setTextMatrix(1, 2, "x\ty");  // a tab inside a cell is just text
    // Writing an empty string clears that one cell only.
    grid.setTextMatrix(2, 1, "");
    EXPECT_EQ(rowCells(grid, 0), QStringList({"A", "頭", "C"}));
    EXPECT_EQ(rowCells(grid, 1), QStringList({"a", "", "x\ty"}));
    EXPECT_EQ(rowCells(grid, 2), QStringList({"1", "", "3"}));
    // The view's horizontal header reads its text from grid row 0.
    EXPECT_EQ(grid.view()->model()->headerData(1, Qt::Horizontal).toString(), "頭");
    // The view shows the tab as its picture, so that the row stays one line.
    EXPECT_EQ(grid.view()->model()->index(0, 2).data().toString(), QStringLiteral("x\u2409y"));

    // text() and setText() work on the cell at the current row and column, here row 2, column 2.
    grid.setRow(2);
    grid.setCol(2);
    EXPECT_EQ(grid.text(), "3");
    grid.setText("三");
    EXPECT_EQ(grid.textMatrix(2, 2), "三");
    grid.setRow(0);  // code may make the header current
    grid.setText("C2");
    EXPECT_EQ(grid.textMatrix(0, 2), "C2");

    // clear() empties every cell, header included, but keeps the row count at 3.
    grid.clear();
    EXPECT_EQ(rowCells(grid, 0), QStringList({"", "", ""}));
    EXPECT_EQ(rowCells(grid, 2), QStringList({"", "", ""}));
    EXPECT_EQ(grid.rows(), 3);

    // Each pair is one step outside the grid in one direction: rows() and cols() are both 3, so 3
    // is one past the end. Every read must throw RunError numbered 381; a read that returns is
    // reported as a failure.
    for (const auto& [row, col] : {std::pair{3, 0}, {-1, 0}, {0, 3}, {0, -1}}) {
        try {
            grid.textMatrix(row, col);
            ADD_FAILURE() << row << "," << col;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), 381);
        }
    }
    // With no current row, text() has no cell to read and throws.
    grid.setRow(-1);
    EXPECT_THROW(grid.text(), RunError);
}

// Rows added cell by cell (the grid loader's way) keep each field whole, whatever it holds, with
// the view drawing on or off; a cell written later leaves the others whole.
TEST_F(FlexGridTest, RowsAddedCellByCellKeepTabsAndLineBreaksInsideTheirCells)
{
    const QList<QStringList> rows = {
        {"a\tb", "c\r\nd", ""},
        {"", "\t", "x\ty\tz\n"},
        {"only"},                       // missing cells are empty
        {"p", "q", "r", "dropped"},     // cells beyond the last column are dropped
    };
    // The same rows load once with redraw on and once with it off, because redraw off defers model
    // updates.
    for (const bool redraw : {true, false}) {
        SCOPED_TRACE(redraw ? "redraw on" : "redraw off");
        // Each pass resets to three columns and the header only, so the second pass does not see
        // the first one's rows.
        grid.setFormatString("A|B|C");
        grid.setRows(1);
        grid.setRedraw(redraw);
        // One FlexGridRow is reused: clear() starts a new row, text() appends to the open cell and
        // endCell() closes it.
        FlexGridRow row;
        for (const QStringList& cells : rows) {
            row.clear();
            for (const QString& cell : cells) {
                row.text() += cell;
                row.endCell();
            }
            grid.addRow(row);
        }
        // Redraw goes back on before the model checks, so the view's model has caught up with the
        // grid.
        grid.setRedraw(true);
        ASSERT_EQ(grid.rows(), 5);
        EXPECT_EQ(grid.view()->model()->rowCount(), 4);
        for (int r = 0; r < rows.size(); ++r) {
            // The four-cell row is cut to three, and the one-cell row is padded with empty
            // strings.
            QStringList expected = rows[r].mid(0, 3);
            while (expected.size() < 3) expected << QString();
            EXPECT_EQ(rowCells(grid, r + 1), expected) << r;
        }
        // Control characters show as their pictures; the stored text is read back as it was.
        QAbstractItemModel* model = grid.view()->model();
        EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("a\u2409b"));
        EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("c\u240D\u240Ad"));
        EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("x\u2409y\u2409z\u240A"));

        // Only row 1, column 2 changes (from "" to "new"); the tab and CR LF cells beside it stay
        // whole.
        grid.setTextMatrix(1, 2, "new");
        EXPECT_EQ(rowCells(grid, 1), QStringList({"a\tb", "c\r\nd", "new"}));
        // Widening adds an empty fourth cell, and row 2's tab and newline cells keep their text.
        grid.setCols(4);
        EXPECT_EQ(rowCells(grid, 2), QStringList({"", "\t", "x\ty\tz\n", ""}));
    }
}

// Rows written in place take only the characters they wrote of the room they asked for, whatever
// the room: rows short and long (sharing a block, or too long to share one, about the size where
// they stop sharing), the room larger than the row or just its size, empty rows among them.
TEST_F(FlexGridTest, RowsWrittenInPlaceKeepTheirCellsWhateverRoomTheyAskedFor)
{
    grid.setFormatString("A|B|C");
    // Each case is a list of cells; the rows range from a few characters to far beyond 4096, with
    // an empty row and a one-cell row among them.
    const QList<QStringList> cases = {
        {"1", QString::fromUtf8("帳單-1"), ""},
        {"", "", ""},
        {"a\tb", "c\r\nd", QString::fromUtf8("😀")},
        {QStringLiteral("x").repeated(4092), "", ""},      // about the longest row that shares a block
        {QStringLiteral("y").repeated(4094), "", ""},
        {QStringLiteral("z").repeated(40000), "z", "z"},   // longer than a block
        {"2"},                                             // missing cells are empty
    };
    for (const bool redraw : {true, false}) {
        // spare is extra room asked for past the row's text: none, one character, or a large
        // surplus.
        for (const qsizetype spare : {qsizetype{0}, qsizetype{1}, qsizetype{3000}}) {
            SCOPED_TRACE(testing::Message() << (redraw ? "redraw on" : "redraw off") << ", spare room " << spare);
            // Back to the header alone, so each of the six passes counts its own rows.
            grid.setRows(1);
            grid.setRedraw(redraw);
            // Forty rounds of seven cases give 280 rows per pass, enough to fill blocks and start
            // new ones.
            for (int round = 0; round < 40; ++round) {
                for (const QStringList& cells : cases) {
                    // The '|' separators are written into the room but belong to no cell; the ends
                    // below skip them.
                    const QString text = cells.join(QLatin1Char('|'));
                    // rowSpace hands back writable room for text.size() + spare UTF-16 units,
                    // which the test fills directly.
                    char16_t* room = grid.rowSpace(text.size() + spare);
                    std::copy(text.utf16(), text.utf16() + text.size(), room);
                    // The spare room is filled with '#', so any spare character taken into a cell
                    // would show up in the comparison.
                    std::fill(room + text.size(), room + text.size() + spare, u'#');
                    std::vector<quint32> ends;
                    // ends holds each cell's end offset within text. For {"1", "帳單-1", ""}, text
                    // is "1|帳單-1|" of 7 units and ends is 1, 6, 7; ++end steps over each
                    // separator.
                    qsizetype end = 0;
                    for (const QString& cell : cells) {
                        end += cell.size();
                        ends.push_back(static_cast<quint32>(end));
                        ++end;
                    }
                    // Only text.size() is reported as used, not the spare room, together with the
                    // cell ends and the cell count.
                    grid.addWrittenRow(text.size(), ends.data(), static_cast<int>(ends.size()));
                }
            }
            grid.setRedraw(true);
            // Header plus 40 × 7 rows gives 281.
            ASSERT_EQ(grid.rows(), 1 + 40 * cases.size());
            EXPECT_EQ(grid.view()->model()->rowCount(), 40 * cases.size());
            for (int r = 1; r < grid.rows(); ++r) {
                // Row r repeats case (r - 1) mod 7, the order in which the rows were written.
                QStringList expected = cases[(r - 1) % cases.size()];
                while (expected.size() < 3) expected << QString();
                ASSERT_EQ(rowCells(grid, r), expected) << r;
            }
        }
    }
}

// Loaded rows share large blocks of text: many rows, each cut, rewrite, reload and clear keeps
// every other row's text as it was, rows too long to share a block included.
TEST_F(FlexGridTest, ManyRowsAddedWholeKeepTheirTextsThroughCutsRewritesAndReloads)
{
    grid.setFormatString("A|B|C");
    // Rows whose number ends in 007 per thousand get a third cell of 6000 characters. Rows
    // divisible by 3 get an empty second cell. For example, n = 7 gives "7", "帳單-7" and the long
    // cell, and n = 3 gives "3", "", "".
    auto cellsOf = [](int n) {
        const QString long_ = n % 1000 == 7 ? QStringLiteral("帳單\t").repeated(2000) : QString();
        return QStringList({QString::number(n), n % 3 ? QStringLiteral("帳單-%1").arg(n) : QString(), long_});
    };
    auto load = [&](int from, int to) {
        FlexGridRow row;
        for (int n = from; n < to; ++n) {
            row.clear();
            for (const QString& cell : cellsOf(n)) {
                row.text() += cell;
                row.endCell();
            }
            grid.addRow(row);
        }
    };
    // Checks count data rows as cellsOf(0..count-1), with row number rewritten expecting "new" in
    // its second cell; -1 means no row was rewritten.
    auto expectRows = [&](int count, int rewritten) {
        ASSERT_EQ(grid.rows(), count + 1);
        for (int n = 0; n < count; ++n) {
            QStringList expected = cellsOf(n);
            if (n == rewritten) expected[1] = QStringLiteral("new");
            ASSERT_EQ(rowCells(grid, n + 1), expected) << n;
        }
    };
    load(0, 6000);
    expectRows(6000, -1);
    // Grid row 2001 holds n = 2000, since row 0 is the header.
    grid.setTextMatrix(2001, 1, QStringLiteral("new"));
    // Keeping 4001 rows keeps the header and n = 0 to 3999. The reload from 4000 then restores the
    // 9000-row sequence, and n = 2000 keeps its rewrite.
    grid.setRows(4001);
    load(4000, 9000);
    expectRows(9000, 2000);
    // The cut to the header alone, followed by a reload from 0, must give back the original texts
    // with no trace of the rewrite.
    grid.setRows(1);
    load(0, 3000);
    expectRows(3000, -1);
    // clear() keeps all 3000 data rows but empties them, header included.
    grid.clear();
    EXPECT_EQ(rowCells(grid, 2999), QStringList({"", "", ""}));
    EXPECT_EQ(grid.textMatrix(0, 0), QString());
}

TEST_F(FlexGridTest, FormatTextSetsColumnsHeadingsAndCentring)
{
    fill("A|B|C|D|E", {"1\t2\t3\t4\t5"});
    // The new format replaces five columns with three, cuts the row to three cells and strips the
    // leading '^' and '>' from the headings.
    grid.setFormatString("^週日|週一|>金額");
    EXPECT_EQ(grid.cols(), 3);
    EXPECT_EQ(rowCells(grid, 0), QStringList({"週日", "週一", "金額"}));
    EXPECT_EQ(rowCells(grid, 1), QStringList({"1", "2", "3"}));
    QAbstractItemModel* model = grid.view()->model();
    // Only the horizontal bits of the alignment are compared, so vertical alignment does not
    // matter.
    auto horizontal = [&](int col) {
        return Qt::Alignment(model->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    auto cell = [&](int col) {
        return Qt::Alignment(model->index(0, col).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    };
    // '^' centres column 0 in both header and cells, '>' right-aligns column 2, and column 1 with
    // no sign is left-aligned.
    EXPECT_EQ(horizontal(0), Qt::AlignHCenter);
    EXPECT_EQ(cell(0), Qt::AlignHCenter);
    EXPECT_EQ(cell(1), Qt::AlignLeft);
    EXPECT_EQ(cell(2), Qt::AlignRight);
}

TEST_F(FlexGridTest, HiddenColumnKeepsItsDataAndStaysHidden)
{
    fill("RNo|No", {"7\tA1"});
    // Hiding column 0 leaves its cell data readable.
    grid.setColHidden(0);
    EXPECT_TRUE(grid.colHidden(0));
    EXPECT_TRUE(grid.view()->isColumnHidden(0));
    EXPECT_EQ(grid.textMatrix(1, 0), "7");
    // Model resets (columns added, rows loaded with redraw off) keep the layout.
    grid.setCols(3);
    grid.setRedraw(false);
    grid.addItem("8\tA2");
    grid.setRedraw(true);
    EXPECT_TRUE(grid.view()->isColumnHidden(0));
    EXPECT_FALSE(grid.view()->isColumnHidden(1));
    grid.setColHidden(0, false);
    EXPECT_FALSE(grid.view()->isColumnHidden(0));
}

TEST_F(FlexGridTest, SizesAreTwipsAndSurviveReloads)
{
    fill("A|B|C", {"1", "2", "3"});
    show();
    grid.setColWidth(1, 1800);
    grid.setRowHeight(2, 600);
    // Row 0 is the header, so its height sets the view's horizontal header height rather than a
    // view row.
    grid.setRowHeight(0, 450);
    EXPECT_EQ(grid.colWidth(1), 1800);
    EXPECT_EQ(grid.rowHeight(2), 600);
    EXPECT_EQ(grid.rowHeight(0), 450);

    // A redraw-off load resets the model; the sizes set before it must still hold afterwards.
    grid.setRedraw(false);
    grid.addItem("4");
    grid.setRedraw(true);
    QTableView* view = grid.view();
    // Grid row 2 is view row 1, and twipsToPixels converts the stored twips for the pixel
    // comparison.
    EXPECT_EQ(view->columnWidth(1), twipsToPixels(1800));
    EXPECT_EQ(view->rowHeight(1), twipsToPixels(600));
    // Grid row 1 never had a height set, so it keeps the header's default section size, which the
    // grid reports in twips.
    EXPECT_EQ(view->rowHeight(0), view->verticalHeader()->defaultSectionSize());
    EXPECT_EQ(view->horizontalHeader()->height(), twipsToPixels(450));
    EXPECT_EQ(grid.rowHeight(1), pixelsToTwips(view->verticalHeader()->defaultSectionSize()));

    // Cutting row 2 drops its 600 twips, so when it returns it has the same default height as row
    // 1.
    grid.setRows(2);  // heights of dropped rows go with them
    grid.setRows(3);
    EXPECT_EQ(grid.rowHeight(2), grid.rowHeight(1));
}

TEST_F(FlexGridTest, AutoSizeFitsTheWidestText)
{
    fill("RNo|Name|Short|桌名", {"1\tA very much longer name than the heading\tx\t一", "2\tB\ty\t外帶區貴賓包廂"});
    // Column 1's widest text is the long name in the first row, not the 2000 rows of "W".
    for (int i = 0; i < 2000; ++i) grid.addItem("3\tWWWWWWWWWW\tz\t桌");  // many rows of equal estimate
    // Column 2 is made too wide first; autoSize must shrink it to its widest text, the heading
    // "Short".
    grid.setColWidth(2, 3000);
    // Columns 1 to 3 are sized, leaving column 0 alone.
    grid.autoSize(1, 3);
    const QFontMetrics metrics = grid.view()->fontMetrics();
    for (const auto& [col, text] : {std::pair{1, QString("A very much longer name than the heading")},
                                    {2, QString("Short")}, {3, QString("外帶區貴賓包廂")}}) {
        SCOPED_TRACE(col);
        const int width = twipsToPixels(grid.colWidth(col));
        EXPECT_GE(width, metrics.horizontalAdvance(text));
        // Each fitted width must hold the text and be less than 30 pixels over its advance.
        EXPECT_LT(width, metrics.horizontalAdvance(text) + 30);
    }
}

// True when the grid draws text in a cell of col without cutting it short.
bool shownWhole(const FlexGrid& grid, int col, const QString& text)
{
    QTableView* view = grid.view();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const qreal room = view->columnWidth(col) - (view->showGrid() ? 1 : 0) - 2 * margin;
    return QFontMetricsF(view->font()).elidedText(text, Qt::ElideRight, room) == text;
}

TEST_F(FlexGridTest, AutoSizedColumnsShowEveryTextWholeWhereAdvancesHaveFractions)
{
    const QStringList texts{QStringLiteral("Wide column text 1234"), QStringLiteral("M002345"),
                            QStringLiteral("A2401021234"), QStringLiteral("桌名 外帶")};
    fill("A|B|C|D", {texts.join(QLatin1Char('\t'))});
    for (int i = 0; i < 1000; ++i) grid.addItem(texts.join(QLatin1Char('\t')));   // many of equal estimate
    show();
    // Font sizes with fractional glyph advances, where rounding each width down would cut text.
    for (const qreal points : {9.0, 10.0, 11.0, 12.0, 13.5}) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        grid.setFont(font);
        grid.autoSize(0, 3);
        for (int col = 0; col < 4; ++col) {
            // Each column must show its text uncut and be at most 8 pixels wider than the
            // fractional advance.
            EXPECT_TRUE(shownWhole(grid, col, texts[col])) << points << " pt: " << texts[col].toStdString();
            EXPECT_LE(grid.view()->columnWidth(col),
                      QFontMetricsF(font).horizontalAdvance(texts[col]) + 8) << points << " pt, column " << col;
        }
    }
}

TEST_F(FlexGridTest, RedrawOffCollectsRowsIntoOneReset)
{
    fill("A|B", {"old"});
    QAbstractItemModel* model = grid.view()->model();
    // Spies on the view's model count each kind of change signal made while redraw is off.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    grid.setRedraw(false);
    // The cut to the header alone is the only change the model may report at once, and it is
    // reported as one removal.
    grid.setRows(1);
    for (int i = 1; i <= 10000; ++i) grid.addItem(QString::number(i) + "\tv");
    grid.setTextMatrix(5, 1, "edited");
    // Grid row 3 becomes the current row while redraw is off; it must reach the view as model row
    // 2 after the reset.
    grid.setRow(3);
    EXPECT_EQ(grid.rows(), 10001);
    EXPECT_EQ(grid.textMatrix(10000, 0), "10000");
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_LE(removed.count(), 1);  // the cut, once
    EXPECT_FALSE(grid.view()->updatesEnabled());

    // Turning redraw on publishes everything collected as one modelReset, with no row inserts.
    grid.setRedraw(true);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model->rowCount(), 10000);
    EXPECT_EQ(model->index(4, 1).data().toString(), "edited");
    EXPECT_EQ(grid.view()->selectionModel()->currentIndex(), model->index(2, 0));
    EXPECT_TRUE(grid.view()->updatesEnabled());

    // A redraw-off span with no changes must not reset the model again.
    grid.setRedraw(false);  // nothing changed: no reset
    grid.setRedraw(true);
    EXPECT_EQ(reset.count(), 1);

    grid.addItem("live");  // with redraw on, rows are shown as they come
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(FlexGridTest, SelectMakesTheCellCurrentAndHighlighted)
{
    fill("A|B|C", {"1\t2\t3", "4\t5\t6"});
    // select(2, 1) makes grid row 2, column 1 current, which is model index (1, 1).
    grid.select(2, 1);
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(grid.text(), "5");
    QItemSelectionModel* selection = grid.view()->selectionModel();
    QAbstractItemModel* model = grid.view()->model();
    EXPECT_EQ(selection->currentIndex(), model->index(1, 1));
    // In the default mode only the current cell is highlighted.
    EXPECT_EQ(selection->selectedIndexes(), QModelIndexList({model->index(1, 1)}));

    // In ListBox mode the whole current row is highlighted, here model row 1.
    grid.setSelectionMode(FlexGrid::SelectionMode::ListBox);  // the whole current row
    EXPECT_TRUE(selection->isRowSelected(1, QModelIndex()));
    // Moving to grid row 1 moves the highlight to model row 0 and drops it from model row 1.
    grid.setRow(1);
    EXPECT_TRUE(selection->isRowSelected(0, QModelIndex()));
    EXPECT_FALSE(selection->isRowSelected(1, QModelIndex()));

    grid.setRow(0);  // the header can be current but is never highlighted
    EXPECT_TRUE(selection->selectedIndexes().isEmpty());
    // Grid row 3 is past the last row (header plus two), so select throws.
    EXPECT_THROW(grid.select(3, 0), RunError);
}

TEST_F(FlexGridTest, MouseDownForEveryPressClickedOnlyForDataCells)
{
    fill("A|B|C", {"1\t2\t3", "4\t5\t6", "7\t8\t9"});
    show();
    // The current cell starts at grid row 1, column 0.
    grid.select(1, 0);
    QSignalSpy down(&grid, &FlexGrid::mouseDown);
    std::vector<std::pair<int, int>> currentAtClick;
    // Each clicked signal records the current cell at that moment, which shows whether the cell
    // moved before the signal.
    QObject::connect(&grid, &FlexGrid::clicked, [&] { currentAtClick.emplace_back(grid.row(), grid.col()); });
    QWidget* viewport = grid.view()->viewport();

    // Grid row 3, column 2 is model row 2, column 2.
    const QPoint at = cellCentre(3, 2);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::ShiftModifier, at);
    ASSERT_EQ(down.count(), 1);
    const QPoint inGrid = viewport->mapTo(&grid, at);
    // mouseDown's first argument is 2 for this right press and 1 for the left press below. The
    // position is mapped from the viewport into the grid's own coordinates.
    EXPECT_EQ(down[0], QVariantList({2, 1, inGrid.x(), inGrid.y()}));
    EXPECT_EQ(grid.row(), 1);  // the right button leaves the current cell
    EXPECT_TRUE(currentAtClick.empty());

    // A left press on a data cell makes it current before clicked fires, so the signal records (2,
    // 1).
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(2, 1));
    EXPECT_EQ(down.count(), 2);
    EXPECT_EQ(down[1][0].toInt(), 1);
    EXPECT_EQ(currentAtClick, (std::vector<std::pair<int, int>>{{2, 1}}));

    QHeaderView* header = grid.view()->horizontalHeader();
    // A press on the column header still gives mouseDown, but gives no clicked and leaves row 2
    // current.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(down.count(), 3);
    EXPECT_EQ(currentAtClick.size(), 1u);  // the header is no cell
    EXPECT_EQ(grid.row(), 2);
}

TEST_F(FlexGridTest, SaveGridWritesWholeOrNothing)
{
    QTemporaryDir dir;
    // The second row holds a backslash, which the saved cells must escape.
    fill("^RNo|帳單號", {"1\tA0000001001", "2\tx\\y"});
    // Row 2, column 0 gets a tab inside it, replacing "2".
    grid.setTextMatrix(2, 0, "tab\there");
    grid.setColWidth(1, 1800);
    grid.setColHidden(0);
    grid.setTag("2024/01");
    const QString path = dir.filePath("FgBrevix.Fmt");
    // A 100000-byte older file sits at the path; if saving only overwrote it, its tail would
    // remain after the shorter grid text.
    QFile::remove(path);
    {
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write(QByteArray(100000, 'o'));  // longer than the grid's file
    }
    grid.saveGrid(path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    saved.close();
    EXPECT_FALSE(text.contains(QString(20, 'o')));
    EXPECT_TRUE(text.contains("Column 0 -1 1 center\n"));
    EXPECT_TRUE(text.contains("Column 1 1800 0 left\n"));
    EXPECT_TRUE(text.contains("Tag 2024/01\n"));
    // The cells section escapes a tab as \t and a backslash as \\, and each row ends with a
    // newline.
    EXPECT_TRUE(text.endsWith("Cells\nRNo\t帳單號\n1\tA0000001001\ntab\\there\tx\\\\y\n")) << text.toStdString();

    // A save that can't complete leaves the older file as it was: in a folder that can't be
    // written to, and under a name at the length limit, which leaves no room for the temporary
    // file beside it.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The added row makes a successful save differ from before, so an unchanged file proves the
    // save failed.
    grid.addItem("3\tnew");
    std::vector<QString> targets;
    // The folder is made read-only; when that still leaves it writable, as for a user who ignores
    // permissions, the read-only target is skipped.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (access(QFile::encodeName(dir.path()).constData(), W_OK) != 0) targets.push_back(path);
    // A name of 255 characters fills the length limit, so a temporary name beside it cannot be
    // made.
    const QString longName = dir.filePath(QString(255, 'L'));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(path, longName));
    targets.push_back(longName);
    for (const QString& target : targets) {
        // The folder is read-only only while saving to the first path; the long name is tried in a
        // writable folder.
        if (target == path) QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        try {
            grid.saveGrid(target);
            ADD_FAILURE() << "saved " << target.size();
        } catch (const RunError& e) {
            // Each failed save must throw RunError numbered 75.
            EXPECT_EQ(e.number(), 75);
        }
        // Write access is restored before the check so the next target and the directory cleanup
        // can proceed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // Only the saved path and its long-named copy remain in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
}

}  // namespace
}  // namespace brevix
