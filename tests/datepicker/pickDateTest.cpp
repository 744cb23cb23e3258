// Using the calendar: the window's look, paging by month, picking a day, the three ways to leave,
// the dates PickDate opens at, and the one window kept between uses.
#include "datepicker/calendarFixture.h"

#include "controls/twips.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

namespace brevix::test {
namespace {

TEST_F(CalendarTest, WindowLook)
{
    QWidget owner;
    frmFgDate form(&owner);
    EXPECT_EQ(form.objectName(), QStringLiteral("frmFgDate"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("選取日期"));
    EXPECT_TRUE(form.isWindow());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.size(), QSize(twipsToPixels(7050), twipsToPixels(5145)));
    EXPECT_EQ(form.pos(), QGuiApplication::primaryScreen()->geometry().topLeft() +
                              QPoint(twipsToPixels(3075), twipsToPixels(2370)));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0, 0, 255));

    for (const char* name : {"imgPrev", "Label1", "imgNext", "lblDate", "cmdExit", "fgCal"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.imgPrev->geometry(), QRect(4, 0, 40, 38));
    EXPECT_FALSE(form.imgPrev->pixmap().isNull());
    EXPECT_TRUE(form.imgPrev->hasScaledContents());
    EXPECT_FALSE(form.imgNext->pixmap().isNull());
    EXPECT_EQ(form.Label1->font().families().value(0), QStringLiteral("Tahoma"));
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    EXPECT_EQ(form.lblDate->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    EXPECT_EQ(form.lblDate->palette().color(QPalette::Window), QColor(128, 255, 255));
    EXPECT_EQ(form.cmdExit->text(), QStringLiteral("離開"));
    EXPECT_FALSE(form.cmdExit->autoDefault());
    EXPECT_EQ(form.fgCal->geometry(), QRect(2, 38, 465, 297));
    EXPECT_EQ(form.fgCal->font().families().value(0), QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(form.fgCal->font().pointSizeF(), 15.75);

    // Loading draws today's month with today highlighted.
    EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/05"));
    EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 17"));
}

// Paging reads the date the label stands for, so it works whatever the label shows.
TEST_F(CalendarTest, PagingKeepsTheDayOrTakesTheLastDayOfTheMonth)
{
    const char* patterns[][2] = {{"YYYY/MM/DD", "/"}, {"YY/MM/DD", "-"}, {"CC/MM/DD", "/"},
                                 {"CCMMDD", "/"},     {"YYMMDD", "/"},   {"YYYY/MM", "/"},
                                 {"DD.MM.YYYY", "/"}};
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(pattern[0]);
        gCalendar = QString::fromLatin1(pattern[0]);
        gDateSep = QString::fromLatin1(pattern[1]);
        frmFgDate form;
        form.DoCalendar(QDate(2024, 3, 31));

        form.imgPrev_Click();
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/02"));
        EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 29"));
        EXPECT_EQ(form.lblDate->text(), DBDateDisp(QDate(2024, 2, 29)));

        form.imgNext_Click();
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/03"));
        EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 29"));

        // Across the turn of the year, both ways.
        form.DoCalendar(QDate(2024, 1, 31));
        form.imgPrev_Click();
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2023/12"));
        EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 31"));
        form.imgNext_Click();
        form.imgNext_Click();
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/02"));
        EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 29"));
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

// A whole use by mouse on a store with ROC display dates: page back, click the header and a cell
// outside the month (nothing happens), pick a day. The next use without a date keeps that month,
// and paging goes on from the picked day.
TEST_F(CalendarTest, PickingADayByMouse)
{
    gCalendar = QStringLiteral("CC/MM/DD");
    frmFgDate form;
    bool picked = false;
    whenShown(form, [&] {
        QTest::mouseClick(form.imgPrev, Qt::LeftButton);
        EXPECT_EQ(form.lblDate->text(), QStringLiteral("113/02/29"));
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/02"));

        clickHeader(*form.fgCal, 3);
        EXPECT_TRUE(form.isVisible());
        clickCell(*form.fgCal, 1, 0);    // February 2024 begins on a Thursday
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.lblDate->text(), QStringLiteral("113/02/29"));
        EXPECT_TRUE(form.Tag().isEmpty());

        clickCell(*form.fgCal, cellOfDay(*form.fgCal, 5).first, cellOfDay(*form.fgCal, 5).second);
    });
    picked = form.PickDate(QDate(2024, 3, 31));
    EXPECT_TRUE(picked);
    EXPECT_EQ(form.DATEPICKED, QDate(2024, 2, 5));
    EXPECT_EQ(form.Tag(), QStringLiteral("2024/02/05"));
    EXPECT_EQ(form.lblDate->text(), QStringLiteral("2024/02/05"));
    EXPECT_TRUE(form.isHidden());

    whenShown(form, [&] {
        EXPECT_TRUE(form.Tag().isEmpty());
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/02"));
        EXPECT_EQ(form.lblDate->text(), QStringLiteral("2024/02/05"));
        QTest::mouseClick(form.imgNext, Qt::LeftButton);
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/03"));
        EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 5"));
        QTest::mouseClick(form.cmdExit, Qt::LeftButton);
    });
    EXPECT_FALSE(form.PickDate());
    EXPECT_TRUE(prompts.boxes.empty());
}

// The header and the cells outside the month are ignored also when the click handler runs with
// them current.
TEST_F(CalendarTest, TheHeaderAndEmptyCellsPickNothing)
{
    frmFgDate form;
    form.DoCalendar(QDate(2024, 2, 10));
    for (const auto& [row, col] : {std::pair{0, 2}, std::pair{1, 0}, std::pair{6, 6}}) {
        form.fgCal->select(row, col);
        form.fgCal_Click();
        EXPECT_TRUE(form.Tag().isEmpty());
        EXPECT_EQ(form.lblDate->text(), QStringLiteral("2024/02/10"));
    }
}

TEST_F(CalendarTest, LeavingPicksNothing)
{
    enum class Way { Escape, Leave, CloseBox };
    const std::pair<Way, const char*> ways[] = {
        {Way::Escape, "Esc"}, {Way::Leave, "leave button"}, {Way::CloseBox, "close box"}};
    for (const auto& [leaving, name] : ways) {
        SCOPED_TRACE(name);
        const Way way = leaving;   // a copy the lambda below can capture (clang 14 captures no bindings)
        frmFgDate form;
        whenShown(form, [&] { clickCell(*form.fgCal, 2, 3); });
        ASSERT_TRUE(form.PickDate(QDate(2024, 1, 20)));
        ASSERT_EQ(form.DATEPICKED, QDate(2024, 1, 10));

        QSignalSpy leavePressed(form.cmdExit, &QPushButton::clicked);
        whenShown(form, [&] {
            QTest::mouseClick(form.imgNext, Qt::LeftButton);
            switch (way) {
            case Way::Escape: QTest::keyClick(form.fgCal->view(), Qt::Key_Escape); break;
            case Way::Leave: QTest::mouseClick(form.cmdExit, Qt::LeftButton); break;
            case Way::CloseBox: form.close(); break;
            }
        });
        EXPECT_FALSE(form.PickDate(QDate(2024, 1, 20)));
        EXPECT_TRUE(form.Tag().isEmpty());
        EXPECT_TRUE(form.isHidden());

        // The next use without a date: the hidden window still shows February; the unloaded one
        // is loaded again and shows today's month.
        const bool unloaded = way == Way::CloseBox;
        EXPECT_EQ(leavePressed.count(), unloaded ? 0 : 1);
        EXPECT_EQ(form.IsLoaded(), !unloaded);
        if (!unloaded) {
            EXPECT_EQ(form.DATEPICKED, QDate(2024, 1, 10));
        }
        whenShown(form, [&] {
            EXPECT_EQ(form.fgCal->tag(), unloaded ? QStringLiteral("2024/05") : QStringLiteral("2024/02"));
            EXPECT_EQ(currentDayText(*form.fgCal), unloaded ? QStringLiteral(" 17") : QStringLiteral(" 20"));
            form.cmdExit->click();
        });
        EXPECT_FALSE(form.PickDate());
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(CalendarTest, TheDatePickDateOpensAt)
{
    struct Case {
        const char* name;
        QVariant pvDate;
        QDate shown;
    };
    const Case cases[] = {
        {"date value", QVariant(QDate(2023, 2, 10)), QDate(2023, 2, 10)},
        {"date and time", QVariant(QDateTime(QDate(2023, 2, 10), QTime(23, 59))), QDate(2023, 2, 10)},
        {"year/month/day text", QVariant(QStringLiteral("2023/02/10")), QDate(2023, 2, 10)},
        {"text with a time", QVariant(QStringLiteral("2023-02-10 08:15:00")), QDate(2023, 2, 10)},
        {"empty text", QVariant(QString()), kToday},
        {"ROC text", QVariant(QStringLiteral("112/02/10")), kToday},
        {"digits only", QVariant(QStringLiteral("20230210")), kToday},
        {"impossible day", QVariant(QStringLiteral("2023/02/30")), kToday},
    };
    frmFgDate form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.DoCalendar(QDate(2020, 8, 8));
        whenShown(form, [&] {
            EXPECT_EQ(form.fgCal->tag(), c.shown.toString(QStringLiteral("yyyy/MM")));
            EXPECT_EQ(currentDayText(*form.fgCal), QLatin1Char(' ') + QString::number(c.shown.day()));
            EXPECT_EQ(form.lblDate->text(), c.shown.toString(QStringLiteral("yyyy/MM/dd")));
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        EXPECT_FALSE(form.PickDate(c.pvDate));
    }
}

// The month is in sight whole from its first week, on the first showing of a new window and on
// later ones, whichever day is picked and wherever the arrow keys go: the grid holds a sixth week
// row that a month of five weeks leaves empty below the bottom edge, never scrolled into sight.
TEST_F(CalendarTest, TheWholeMonthIsInSightWhenTheCalendarOpens)
{
    const QDate dates[] = {
        QDate(2026, 12, 31),   // five weeks, the last day in the last week row
        QDate(2024, 5, 17),    // five weeks, a day in the middle
        QDate(2026, 8, 31),    // six weeks: the 1st a Saturday, the 31st alone in the sixth row
        QDate(2026, 2, 28),    // four weeks
    };
    frmFgDate shown;   // one window shown with every month in turn
    for (const QDate& date : dates) {
        frmFgDate fresh;   // and a new window showing its first month
        for (frmFgDate* form : {&fresh, &shown}) {
            SCOPED_TRACE((form == &fresh ? "new window, " : "window shown before, ") +
                         date.toString(Qt::ISODate).toStdString());
            whenShown(*form, [&] {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
                const FlexGrid& grid = *form->fgCal;
                QTableView* view = grid.view();
                EXPECT_EQ(view->rowViewportPosition(0), 0) << "the first week row is at the top";
                EXPECT_EQ(view->columnViewportPosition(0), 0) << "Sunday is at the left";
                EXPECT_EQ(currentDayText(grid), QLatin1Char(' ') + QString::number(date.day()));
                const auto [row, col] = cellOfDay(grid, date.day());
                EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(row - 1, col)).center()));
                // Down to the grid's last row, empty in a month of five weeks or fewer.
                for (int r = row; r < grid.rows(); ++r) QTest::keyClick(view, Qt::Key_Down);
                EXPECT_EQ(grid.row(), grid.rows() - 1);
                EXPECT_EQ(view->rowViewportPosition(0), 0) << "the first week row is at the top after the arrow keys";
                QTest::keyClick(form, Qt::Key_Escape);
            });
            EXPECT_FALSE(form->PickDate(date));
        }
    }
}

TEST_F(CalendarTest, OneWindowServesEveryUse)
{
    auto owner = std::make_unique<QWidget>();
    frmFgDate& first = frmFgDate::Instance(owner.get());
    EXPECT_EQ(first.parentWidget(), owner.get());
    EXPECT_TRUE(first.isWindow());
    EXPECT_EQ(&frmFgDate::Instance(owner.get()), &first);

    whenShown(first, [&] { first.cmdExit->click(); });
    EXPECT_FALSE(first.PickDate(QDate(2023, 7, 7)));
    // Hidden, not destroyed: the same window comes back with its month.
    frmFgDate& again = frmFgDate::Instance(owner.get());
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.fgCal->tag(), QStringLiteral("2023/07"));

    // The window goes with its owner; the next use makes a new one.
    owner.reset();
    auto nextOwner = std::make_unique<QWidget>();
    frmFgDate& fresh = frmFgDate::Instance(nextOwner.get());
    EXPECT_EQ(fresh.parentWidget(), nextOwner.get());
    EXPECT_EQ(fresh.fgCal->tag(), QStringLiteral("2024/05"));
}

}  // namespace
}  // namespace brevix::test
