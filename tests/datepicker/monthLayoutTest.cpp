// How the calendar lays out a month: the weekday header, where the days fall, the highlighted
// day, the captions and the row heights.
#include "datepicker/calendarFixture.h"

#include "controls/twips.h"

#include <QItemSelectionModel>
#include <QLabel>

namespace brevix::test {
namespace {

struct MonthCase {
    const char* name;
    QDate date;                       // the month to draw, the day to highlight
    std::pair<int, int> firstDay;     // row, column of day 1
    std::pair<int, int> secondDay;
    std::pair<int, int> lastDay;
    int weekRows;                     // rows sharing the grid's height below the header
};

const MonthCase kMonths[] = {
    {"30 days from a Sunday", QDate(2024, 9, 10), {1, 0}, {1, 1}, {5, 1}, 5},
    {"30 days from a Saturday", QDate(2024, 6, 15), {1, 6}, {2, 0}, {6, 0}, 6},
    {"31 days from a Friday", QDate(2024, 3, 31), {1, 5}, {1, 6}, {6, 0}, 6},
    {"31 days from a Saturday", QDate(2025, 3, 1), {1, 6}, {2, 0}, {6, 1}, 6},
    {"28 days from a Sunday", QDate(2015, 2, 14), {1, 0}, {1, 1}, {4, 6}, 5},
    {"30 days from a Friday", QDate(2024, 11, 30), {1, 5}, {1, 6}, {5, 6}, 5},
    {"29 days from a Saturday", QDate(2020, 2, 29), {1, 6}, {2, 0}, {5, 6}, 5},
    {"31 days from a Monday", QDate(2024, 1, 1), {1, 1}, {1, 2}, {5, 3}, 5},
};

TEST_F(CalendarTest, MonthLayouts)
{
    frmFgDate form;
    FlexGrid& grid = *form.fgCal;
    const QStringList weekdays = {QStringLiteral("週日"), QStringLiteral("週一"), QStringLiteral("週二"),
                                  QStringLiteral("週三"), QStringLiteral("週四"), QStringLiteral("週五"),
                                  QStringLiteral("週六")};
    const int gridHeight = pixelsToTwips(grid.height());
    ASSERT_EQ(gridHeight, 4455);

    // One window draws every case in turn, so each case also shows that the month drawn before
    // (six weeks long, the last time) leaves nothing behind.
    for (const MonthCase& month : kMonths) {
        SCOPED_TRACE(month.name);
        form.DoCalendar(QDate(2024, 6, 1));
        form.DoCalendar(month.date);

        ASSERT_EQ(grid.rows(), 7);
        ASSERT_EQ(grid.cols(), 7);
        for (int c = 0; c < 7; ++c) EXPECT_EQ(grid.textMatrix(0, c), weekdays[c]);

        EXPECT_EQ(cellOfDay(grid, 1), month.firstDay);
        EXPECT_EQ(cellOfDay(grid, 2), month.secondDay);
        const int lastDay = month.date.daysInMonth();
        EXPECT_EQ(cellOfDay(grid, lastDay), month.lastDay);
        // Read row by row, the filled cells are the days in order; every other cell is empty.
        QStringList filled;
        for (int r = 1; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (!grid.textMatrix(r, c).isEmpty()) filled << grid.textMatrix(r, c);
        QStringList days;
        for (int d = 1; d <= lastDay; ++d) days << QLatin1Char(' ') + QString::number(d);
        EXPECT_EQ(filled, days);

        EXPECT_EQ(grid.tag(), month.date.toString(QStringLiteral("yyyy/MM")));
        EXPECT_EQ(form.Label1->text(),
                  QStringLiteral("%1年 %2月").arg(month.date.year()).arg(month.date.month()));
        EXPECT_EQ(form.lblDate->text(), month.date.toString(QStringLiteral("yyyy/MM/dd")));

        // The picked day is the current, highlighted cell.
        EXPECT_EQ(std::make_pair(grid.row(), grid.col()), cellOfDay(grid, month.date.day()));
        const QModelIndex current = grid.view()->model()->index(grid.row() - 1, grid.col());
        EXPECT_TRUE(grid.view()->selectionModel()->isSelected(current));

        const int rowHeight = (gridHeight - grid.rowHeight(0)) / month.weekRows;
        for (int r = 1; r < 7; ++r) EXPECT_EQ(grid.rowHeight(r), rowHeight) << "row " << r;
        for (int c = 0; c < 7; ++c) EXPECT_EQ(grid.colWidth(c), 6975 / 7) << "column " << c;
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(CalendarTest, TheMonthTitleAndTheDateLabelFollowTheDisplayPattern)
{
    struct Case {
        const char* calendar;
        const char* separator;
        QDate date;
        const char* title;
        const char* label;
    };
    const Case cases[] = {
        {"YYYY/MM/DD", "-", QDate(2024, 1, 2), "2024年 1月", "2024-01-02"},
        {"CC/MM/DD", "/", QDate(2000, 3, 1), "2000年 3月", "89/03/01"},
        {"CC/MM/DD", "/", QDate(2024, 12, 25), "2024年 12月", "113/12/25"},
        {"CCMMDD", "/", QDate(1915, 7, 5), "1915年 7月", "040705"},
    };
    frmFgDate form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calendar);
        gCalendar = QString::fromLatin1(c.calendar);
        gDateSep = QString::fromLatin1(c.separator);
        form.DoCalendar(c.date);
        EXPECT_EQ(form.Label1->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(form.lblDate->text(), QString::fromLatin1(c.label));
        // The grid's tag keeps the Western year and month whatever the display.
        EXPECT_EQ(form.fgCal->tag(), c.date.toString(QStringLiteral("yyyy/MM")));
    }
}

TEST_F(CalendarTest, AnInvalidDateIsReportedAndLeavesTheMonthOnShow)
{
    frmFgDate form;
    form.DoCalendar(QDate(2024, 3, 31));
    prompts.answerBox(MsgResult::OK);
    form.DoCalendar(QDate());
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("(DoCalendar)")));
    EXPECT_TRUE(folder.readFile(QStringLiteral("brevix.ERR")).contains("DoCalendar"));
    EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/03"));
    EXPECT_EQ(form.lblDate->text(), QStringLiteral("2024/03/31"));
    EXPECT_EQ(form.fgCal->text(), QStringLiteral(" 31"));
}

}  // namespace
}  // namespace brevix::test
