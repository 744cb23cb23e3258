// The two lists of the main window: what the load shows, the tab switch, the layout reset and a
// failing list query.
#include "window/windowFixture.h"

#include "support/pgDatabase.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"
#include "db/literals.h"
#include "db/statement.h"
#include "db/tables.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <algorithm>

namespace brevix::test::mainwindow {
namespace {

// Heads of the five bill grid columns in order, the last two empty; they follow the list query's
// columns RNo, CheckNo, CheckAmt, VipNo, PayType, so index 0 is the hidden row number.
const QString kBillHeads[5] = {QStringLiteral("序號"), QStringLiteral("帳單號"), QStringLiteral("結帳金額"),
                               QString(), QString()};

// Quotes a day as a midnight timestamp literal for SQL: 2024-01-02 becomes '2024-01-02 00:00:00',
// which matches only the rows stored at the start of that day.
QString sqlDay(const QDate& day) { return QStringLiteral("'") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'"); }

// ---- the bill page after the load ------------------------------------------------------------

TEST_P(MainWindowStoreTest, DayWithBillsListsThemInBillOrderWithTheFirstSelected)
{
    // The store opens on kBillDay, and the UPDATE below moves the twelfth bill off midnight.
    ASSERT_TRUE(openStore(GetParam(), 12));
    // A bill of the day with a time of day is not the day's bill.
    Exec(QStringLiteral("UPDATE OCHECK SET CheckDate = '2024-01-02 08:30:00' WHERE CheckNo = '") +
         sample::billNumber(kBillDay, 12) + QStringLiteral("'"));
    fmBrevix& w = showWindow();

    // Any box texts are printed when this fails, so an unexpected prompt can be seen.
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxTexts().join(QStringLiteral("\n")).toStdString();
    // The box shows the day in slash form while OpDate keeps the QDate itself.
    EXPECT_EQ(w.txtOPDate->text(), QStringLiteral("2024/01/02"));
    EXPECT_EQ(w.OpDate(), kBillDay);
    EXPECT_TRUE(w.txtOPDate->isReadOnly());

    QStringList expected;
    // Serials 1 to 11 only, because the twelfth bill now carries 08:30 and the list matches
    // midnight exactly.
    for (int serial = 1; serial <= 11; ++serial) expected << sample::billNumber(kBillDay, serial);
    // Data rows of the bill number column, compared one to one with the serials.
    const QStringList shown = ColumnTexts(*w.fgList, 1);
    EXPECT_EQ(shown, expected);
    // Text order must agree with the query's Order BY CheckNo.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));

    EXPECT_EQ(w.fgList->cols(), 5);
    for (int col = 0; col < 5; ++col) EXPECT_EQ(w.fgList->textMatrix(0, col), kBillHeads[col]) << col;
    // The row number column is loaded but kept out of sight; every other column shows.
    EXPECT_TRUE(w.fgList->colHidden(0));
    for (int col = 1; col < 5; ++col) EXPECT_FALSE(w.fgList->colHidden(col)) << col;
    // After a load with rows, the first data row is current.
    EXPECT_EQ(w.fgList->row(), 1);
    EXPECT_EQ(w.fgList->colWidth(1), 1800);
    EXPECT_TRUE(w.fgList->redraw());
    // The cells are the stored values as text: the bill's own row number and amount.
    const QStringList amounts = Column(QStringLiteral("SELECT CheckAmt FROM OCHECK WHERE CheckNo = '") + expected[0] +
                                       QStringLiteral("'"));
    ASSERT_EQ(amounts.size(), 1);
    // Compared as numbers, so "120" and "120.0" count as the same stored amount.
    EXPECT_EQ(w.fgList->textMatrix(1, 2).toDouble(), amounts[0].toDouble());

    EXPECT_EQ(w.txtNoNext->text(), QString::number(summary.nextBill));
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    // Only the header row, because the order page has not been opened yet.
    EXPECT_EQ(w.fg1->rows(), 1) << "the order list loads on its tab only";
}

TEST_P(MainWindowStoreTest, DayWithoutBillsShowsTheHeaderRowOnly)
{
    ASSERT_TRUE(openStore(GetParam(), 5));
    // No xxNo row names this day, so the next number box must come out empty.
    const QDate empty(2024, 2, 20);
    const QDate emptyWithNumber(2024, 2, 21);
    // NoBy holds the day as yyyyMMdd, so this row belongs to 2024-02-21 and gives 17.
    Exec(QStringLiteral("INSERT INTO xxNo (NoCode, NoBy, NoNext) VALUES ('CK', '20240221', 17)"));
    fmBrevix& w = showWindow();
    // The first load must have rows, so that shrinking to one row proves a reload.
    ASSERT_GT(w.fgList->rows(), 1);

    struct Case {
        QDate day;
        QString nextBill;
    };
    // One day without and one day with a next-number row; both have no bills.
    for (const Case& c : {Case{empty, QString()}, Case{emptyWithNumber, QStringLiteral("17")}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        w.SetOpDate(c.day, c.day.toString(QStringLiteral("yyyy/MM/dd")));
        w.ShowCheck();
        EXPECT_EQ(w.fgList->rows(), 1);
        // With only the header row there is no current row, shown as -1.
        EXPECT_EQ(w.fgList->row(), -1) << "no current row";
        EXPECT_EQ(w.fgList->textMatrix(0, 1), QStringLiteral("帳單號"));
        EXPECT_EQ(w.txtNoNext->text(), c.nextBill);
        // Drawing is switched back on even when the load finds nothing.
        EXPECT_TRUE(w.fgList->redraw());
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

// The lists read the date the box stands for, whatever display form the box shows.
TEST_F(MainWindowTest, EveryTextOfTheBillListIsShownWhole)
{
    // The large sample makes sure that long bill numbers and member numbers both occur.
    ASSERT_TRUE(openStore(Backend::SQLite, 300));   // member numbers on about a quarter of the bills
    fmBrevix& w = showWindow();
    QTableView* view = w.fgList->view();
    // Text room per side is the focus frame margin plus one, as the style's item delegate pads
    // cells.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QFontMetricsF metrics(view->font());
    int members = 0;
    for (int col = 1; col < 5; ++col) {
        // Room is the column width less one grid line and both margins: width 120, grid on, margin
        // 3 gives 120 - 1 - 6 = 113.
        const qreal room = view->columnWidth(col) - (view->showGrid() ? 1 : 0) - 2 * margin;
        for (const QString& text : ColumnTexts(*w.fgList, col)) {
            // elidedText hands back the text unchanged only when it fits into the room.
            EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room), text) << "column " << col;
            // Column 3 holds member numbers; counting them shows that the column was really tried.
            if (col == 3 && !text.isEmpty()) ++members;
        }
    }
    EXPECT_GT(members, 0);
}

TEST_F(MainWindowTest, ListsReadTheDateValueWhateverTheDisplayForm)
{
    ASSERT_TRUE(openStore(Backend::SQLite, 4));
    fmBrevix& w = showWindow();
    for (const QString& pattern : {QStringLiteral("CCMMDD"), QStringLiteral("CC/MM/DD"), QStringLiteral("YYMMDD")}) {
        SCOPED_TRACE(pattern.toStdString());
        gCalendar = pattern;
        // A display text of "x" is no date at all, so the list can only load by reading the QDate.
        w.SetOpDate(kDayAfter, QStringLiteral("x"));
        w.ShowCheck();
        // Three rows on the neighbour day under every pattern.
        ASSERT_EQ(w.fgList->rows(), 3) << "the neighbour day's bills";
        // Back to the bill day with the display text in the current pattern.
        w.SetOpDate(kBillDay, DBDateDisp(QVariant(kBillDay)));
        w.ShowCheck();
        EXPECT_EQ(w.fgList->rows(), 5);
        EXPECT_EQ(w.txtNoNext->text(), QString::number(summary.nextBill));
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

// ---- the order page --------------------------------------------------------------------------

TEST_P(MainWindowStoreTest, OrderTabListsTheDaysOrdersAndTheBillTabReloadsNothing)
{
    ASSERT_TRUE(openStore(GetParam(), 10));
    fmBrevix& w = showWindow();
    const int bills = w.fgList->rows();
    // Opening the order page must clear this caption.
    w.elaMsg->setCaption(QStringLiteral("earlier message"));

    w.tabPage->setCurrentIndex(1);
    EXPECT_EQ(w.elaMsg->caption(), QString());

    const QStringList orders = Column(QStringLiteral("SELECT OrderPID FROM ORDERH WHERE OrderDate = ") + sqlDay(kBillDay));
    ASSERT_FALSE(orders.isEmpty());
    // One header row plus one row per order of the day.
    EXPECT_EQ(w.fg1->rows(), orders.size() + 1);
    EXPECT_EQ(w.fg1->cols(), 7);
    const QStringList heads = QStringLiteral("RNo|桌名|桌次|帳單|區號|桌號|金額").split(QLatin1Char('|'));
    for (int col = 0; col < 7; ++col) EXPECT_EQ(w.fg1->textMatrix(0, col), heads[col]);
    EXPECT_TRUE(w.fg1->colHidden(0));
    EXPECT_EQ(w.fg1->row(), 1);

    // Compared as sorted lists, because the shown order depends on the store.
    QStringList shownPids = ColumnTexts(*w.fg1, 2);
    QStringList expectedPids = orders;
    shownPids.sort();
    expectedPids.sort();
    EXPECT_EQ(shownPids, expectedPids);
    // Order is checked on SQLite only, where comparing QString pairs agrees with the store's own
    // text order.
    if (GetParam() == Backend::SQLite) {
        // Ordered by area number, then table name (as the store compares texts).
        std::vector<std::pair<QString, QString>> keys;
        for (int row = 1; row < w.fg1->rows(); ++row)
            keys.emplace_back(w.fg1->textMatrix(row, 4), w.fg1->textMatrix(row, 1));
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        // Several areas must be present, or the sort check would prove nothing.
        EXPECT_NE(keys.front().first, keys.back().first) << "orders of several areas";
    }
    // Column widths fitted to the texts: the order number column is wide enough for its longest.
    const QFontMetrics metrics(w.fg1->view()->font());
    int widest = 0;
    for (const QString& pid : orders) widest = std::max(widest, metrics.horizontalAdvance(pid));
    // At least as wide as the widest order number's advance, so no number is cut.
    EXPECT_GE(w.fg1->view()->columnWidth(2), widest);

    // Back to the bills: nothing is reloaded, the list keeps what it showed.
    Exec(QStringLiteral("DELETE FROM OCHECK"));
    w.tabPage->setCurrentIndex(0);
    EXPECT_EQ(w.fgList->rows(), bills);
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(MainWindowTest, TheViewTabCannotBeSelected)
{
    ASSERT_TRUE(openStore());
    fmBrevix& w = showWindow();
    EXPECT_EQ(w.tabPage->count(), 3);
    EXPECT_EQ(w.tabPage->tabText(0), QStringLiteral("Mendora"));
    EXPECT_EQ(w.tabPage->tabText(1), QStringLiteral("點單調整"));
    EXPECT_EQ(w.tabPage->tabText(2), QStringLiteral("view"));
    // The third tab is disabled, so neither a click nor the keyboard may reach it.
    EXPECT_FALSE(w.tabPage->isTabEnabled(2));

    QTabBar* bar = w.tabPage->tabBar();
    // A click on the disabled tab leaves the bill page current.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    w.tabPage->setCurrentIndex(1);
    bar->setFocus();
    // Right from tab 1 would land on tab 2; since it is disabled, the page stays on 1.
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(w.tabPage->currentIndex(), 1);
}

// ---- the bill grid's pop-up menu -------------------------------------------------------------

TEST_F(MainWindowTest, RightClickMenuResetDeletesTheLayoutFileAndReturnsToTheStoresDate)
{
    ASSERT_TRUE(openStore(Backend::SQLite, 6));
    fmBrevix& w = showWindow();
    const int dayRows = w.fgList->rows();

    // The user had picked another day and gone to the order page.
    w.SetOpDate(kDayAfter, QStringLiteral("2024/01/03"));
    w.ShowCheck();
    // The neighbour day has another count, so the reset's return to the store's day shows in the
    // rows.
    ASSERT_NE(w.fgList->rows(), dayRows);
    w.tabPage->setCurrentIndex(1);
    w.tabPage->setCurrentIndex(0);
    // A stale layout file at the path the grid uses, with separators normalised for comparison.
    folder.writeFile(QStringLiteral("Fgbrevix.Fmt"), "an older layout");
    ASSERT_EQ(QDir::fromNativeSeparators(GridLayoutFile()), folder.file(QStringLiteral("Fgbrevix.Fmt")));

    w.elaMsg->setCaption(QStringLiteral("message"));
    // A point inside the grid's viewport, well within the first rows.
    QTest::mouseClick(w.fgList->view()->viewport(), Qt::RightButton, {}, QPoint(20, 30));
    EXPECT_EQ(w.elaMsg->caption(), QString());
    ASSERT_TRUE(w.pupFGMenu->isVisible());
    ASSERT_EQ(w.pupFGMenu->actions().size(), 2);
    EXPECT_EQ(w.pupFGMenu->actions()[0], w.mnuFGReset);
    EXPECT_EQ(w.mnuFGReset->text(), QStringLiteral("重設瀏覽視窗"));
    EXPECT_EQ(w.pupFGMenu->actions()[1], w.mnuHistory);
    EXPECT_EQ(w.mnuHistory->text(), QStringLiteral("修改紀錄與復原..."));
    w.pupFGMenu->hide();

    // The order list's menu holds the history item alone; a right click there leaves the panel.
    w.tabPage->setCurrentIndex(1);
    w.elaMsg->setCaption(QStringLiteral("message"));
    QTest::mouseClick(w.fg1->view()->viewport(), Qt::RightButton, {}, QPoint(20, 30));
    ASSERT_TRUE(w.pupFG1Menu->isVisible());
    // The history action is one shared object that sits in both menus.
    EXPECT_EQ(w.pupFG1Menu->actions(), QList<QAction*>{w.mnuHistory});
    // Unlike the bill grid, a right click on the order grid leaves the message panel as it was.
    EXPECT_EQ(w.elaMsg->caption(), QStringLiteral("message"));
    w.pupFG1Menu->hide();
    w.tabPage->setCurrentIndex(0);

    // The reset is fired from the order page, to show that it returns to the bill page.
    w.tabPage->setCurrentIndex(1);
    w.mnuFGReset->trigger();
    EXPECT_FALSE(QFile::exists(GridLayoutFile()));
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    // The date box goes back to gOpDate, not to the neighbour day that was picked.
    EXPECT_EQ(w.txtOPDate->text(), gOpDate);
    EXPECT_EQ(w.OpDate(), kBillDay);
    EXPECT_EQ(w.fgList->rows(), dayRows);
    EXPECT_EQ(w.fgList->row(), 1);

    // Again without a layout file: no report.
    w.mnuFGReset->trigger();
    EXPECT_EQ(w.fgList->rows(), dayRows);
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(MainWindowTest, LeftClickOnTheBillGridEmptiesTheMessageWithoutAMenu)
{
    ASSERT_TRUE(openStore());
    fmBrevix& w = showWindow();
    w.elaMsg->setCaption(QStringLiteral("message"));
    QTest::mouseClick(w.fgList->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 30));
    // A left click clears the panel too, but it opens no menu.
    EXPECT_EQ(w.elaMsg->caption(), QString());
    EXPECT_FALSE(w.pupFGMenu->isVisible());
}

// ---- failures --------------------------------------------------------------------------------

TEST_P(MainWindowStoreTest, FailingListQueryGivesOneReportWithTheSqlAndLeavesTheHeaderRow)
{
    ASSERT_TRUE(openStore(GetParam(), 5));
    fmBrevix& w = showWindow();
    ASSERT_GT(w.fgList->rows(), 1);
    // Set before the failure, so that 99 in the box proves the next-number query still ran.
    Exec(QStringLiteral("UPDATE xxNo SET NoNext = 99 WHERE NoCode = 'CK'"));
    // Without the OCHECK table the list query fails on both stores.
    Exec(QStringLiteral("ALTER TABLE OCHECK RENAME TO OCHECK_GONE"));

    // Answers the one report box that the failure raises.
    prompts.answerBox(MsgResult::OK);
    w.ShowCheck();

    ASSERT_EQ(prompts.boxes.size(), 1u) << prompts.boxTexts().join(QStringLiteral("\n---\n")).toStdString();
    const QString box = prompts.boxes[0].text;
    // The report names LoadFG, a CRLF, then pvSQL: and the statement, whose date is written in
    // slash form at midnight.
    EXPECT_TRUE(box.contains(QStringLiteral("LoadFG\r\npvSQL:Select RNo, CheckNo, CheckAmt, VipNo, PayType From OCHECK "
                                            "Where CheckDate = '2024/01/02 00:00:00' Order BY CheckNo")))
        << box.toStdString();
    EXPECT_EQ(w.fgList->rows(), 1);
    EXPECT_EQ(w.fgList->textMatrix(0, 1), QStringLiteral("帳單號"));
    EXPECT_TRUE(w.fgList->redraw());
    // The next-number query still runs.
    EXPECT_EQ(w.txtNoNext->text(), QStringLiteral("99"));
    // The same statement also reaches the error log.
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("pvSQL:Select RNo")));
}

TEST_F(MainWindowTest, FailingNextNumberQueryKeepsTheEarlierText)
{
    ASSERT_TRUE(openStore(Backend::SQLite, 3));
    fmBrevix& w = showWindow();
    Exec(QStringLiteral("DROP TABLE xxNo"));
    // Another day, so the list changes while the next number cannot be read.
    w.SetOpDate(kDayAfter, QStringLiteral("2024/01/03"));
    prompts.answerBox(MsgResult::OK);
    w.ShowCheck();
    EXPECT_EQ(w.fgList->rows(), 3);
    // The failed query leaves the text from the first load in place.
    EXPECT_EQ(w.txtNoNext->text(), QString::number(summary.nextBill));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    // The box names the routine that ran the failing query.
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("fmBrevix_ShowCheck")));
}

// Field texts: dates in display form, the audit and update stamps with their time, null as empty.
TEST_F(MainWindowTest, LoadFGWritesDatesByFieldTypeAndName)
{
    ASSERT_TRUE(openStore(Backend::SQLite, 2));
    showWindow();
    Exec(QStringLiteral("INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, FileDate) "
                        "VALUES ('u', 'ws', 'brevix', 'a', 'm', '2024-01-02 13:04:05')"));
    // Under this pattern a plain date field reads like the 113/01/02 checked below for 2024-01-02.
    gCalendar = QStringLiteral("CC/MM/DD");
    FlexGrid grid;
    EXPECT_TRUE(LoadFG(grid, Statement(QStringLiteral("Select LogMsg, FileDate, Remark From xxAPLOG"))));
    ASSERT_EQ(grid.rows(), 2);
    EXPECT_EQ(grid.textMatrix(1, 0), QStringLiteral("m"));
    // FileDate keeps its full year and its time of day, whatever the display pattern.
    EXPECT_EQ(grid.textMatrix(1, 1), QStringLiteral("2024/01/02 13:04:05"));
    // A null Remark becomes an empty cell.
    EXPECT_EQ(grid.textMatrix(1, 2), QString());

    EXPECT_TRUE(LoadFG(grid, Statement(QStringLiteral("Select CheckNo, CheckDate From OCHECK Where CheckNo = ")).text(
                                 sample::billNumber(kBillDay, 1))));
    ASSERT_EQ(grid.rows(), 2);
    // CheckDate, a date field not named as a stamp, takes the display pattern.
    EXPECT_EQ(grid.textMatrix(1, 1), QStringLiteral("113/01/02"));
    EXPECT_EQ(grid.row(), 1);

    // No rows: false, header row only.
    EXPECT_FALSE(LoadFG(grid, Statement(QStringLiteral("Select CheckNo From OCHECK Where 1 = 0"))));
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(grid.row(), -1);
    EXPECT_TRUE(prompts.boxes.empty());
}

// Each TEST_P above runs once on SQLite and once on PostgreSQL, and BackendParamName names each
// run.
INSTANTIATE_TEST_SUITE_P(Stores, MainWindowStoreTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendParamName);

}  // namespace
}  // namespace brevix::test::mainwindow
