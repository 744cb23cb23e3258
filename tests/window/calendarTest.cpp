// The double-click on the operation date: the calendar opens at the date the box shows, a picked
// day becomes the operation date and the bill list reloads; leaving changes nothing.
#include "window/windowFixture.h"

#include "datepicker/calendarFixture.h"

#include "controls/flexGrid.h"
#include "db/literals.h"

#include <QLineEdit>
#include <QPushButton>

namespace brevix::test::mainwindow {
namespace {

class CalendarOnWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openStore(Backend::SQLite, 12));
        showWindow();
        ASSERT_EQ(window->fgList->rows(), 13);
    }

    frmFgDate& calendar() { return frmFgDate::Instance(window.get()); }

    // Double-clicks the operation date with the mouse; action runs in the calendar it opens.
    void doubleClickOpDate(std::function<void(frmFgDate&)> action)
    {
        frmFgDate& form = calendar();
        whenShown(form, [&form, action = std::move(action)] { action(form); });
        QTest::mouseDClick(window->txtOPDate, Qt::LeftButton);
        EXPECT_TRUE(form.isHidden());
    }

    static void pickDay(frmFgDate& form, int day)
    {
        const auto [row, col] = cellOfDay(*form.fgCal, day);
        ASSERT_GE(row, 1) << "no day " << day;
        clickCell(*form.fgCal, row, col);
    }

    // Bills of a day in the store (by its bill numbers).
    QStringList billsOf(const QDate& day)
    {
        return Column(QStringLiteral("SELECT CheckNo FROM OCHECK WHERE CheckNo LIKE 'A%1%' ORDER BY CheckNo")
                          .arg(day.toString(QStringLiteral("yyMMdd"))));
    }
};

TEST_F(CalendarOnWindow, APickedDayBecomesTheOperationDateAndReloadsTheBills)
{
    doubleClickOpDate([&](frmFgDate& form) {
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/01"));
        EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 2"));
        pickDay(form, kDayAfter.day());
    });
    EXPECT_EQ(window->txtOPDate->text(), QStringLiteral("2024/01/03"));
    EXPECT_EQ(window->OpDate(), kDayAfter);
    const QStringList dayAfter = billsOf(kDayAfter);
    ASSERT_EQ(dayAfter.size(), 2);
    EXPECT_EQ(ColumnTexts(*window->fgList, 1), dayAfter);

    // The same day again still reloads the list: a bill deleted meanwhile is gone from it.
    Exec(QStringLiteral("DELETE FROM OCHECK WHERE CheckNo = '%1'").arg(dayAfter[0]));
    doubleClickOpDate([&](frmFgDate& form) {
        EXPECT_EQ(currentDayText(*form.fgCal), QStringLiteral(" 3"));
        pickDay(form, kDayAfter.day());
    });
    EXPECT_EQ(window->txtOPDate->text(), QStringLiteral("2024/01/03"));
    EXPECT_EQ(ColumnTexts(*window->fgList, 1), QStringList{dayAfter[1]});
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(CalendarOnWindow, LeavingTheCalendarChangesNothing)
{
    enum class Way { Escape, Leave, CloseBox };
    const std::pair<Way, const char*> ways[] = {
        {Way::Escape, "Esc"}, {Way::Leave, "leave button"}, {Way::CloseBox, "close box"}};
    const QStringList bills = ColumnTexts(*window->fgList, 1);
    // A bill deleted behind the window's back shows whether the list was loaded again.
    Exec(QStringLiteral("DELETE FROM OCHECK WHERE CheckNo = '%1'").arg(bills[0]));
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        doubleClickOpDate([way = way](frmFgDate& form) {
            QTest::mouseClick(form.imgNext, Qt::LeftButton);
            switch (way) {
            case Way::Escape: QTest::keyClick(form.fgCal->view(), Qt::Key_Escape); break;
            case Way::Leave: QTest::mouseClick(form.cmdExit, Qt::LeftButton); break;
            case Way::CloseBox: form.close(); break;
            }
        });
        EXPECT_EQ(window->txtOPDate->text(), QStringLiteral("2024/01/02"));
        EXPECT_EQ(window->OpDate(), kBillDay);
        EXPECT_EQ(ColumnTexts(*window->fgList, 1), bills);
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

// The calendar opens at the date the box shows, whatever the display pattern; a box without a
// date opens it at today.
TEST_F(CalendarOnWindow, TheCalendarOpensAtTheDateTheBoxShows)
{
    struct Case {
        const char* name;
        const char* calendar;
        QDate date;          // set as a pick sets it (invalid: no date)
        const char* shown;   // what the box shows then
        QDate opensAt;
    };
    const QDate today(2024, 5, 17);
    const Case cases[] = {
        {"ROC year of two digits", "CC/MM/DD", QDate(2000, 3, 1), "89/03/01", QDate(2000, 3, 1)},
        {"ROC year of three digits", "CC/MM/DD", QDate(2024, 3, 5), "113/03/05", QDate(2024, 3, 5)},
        {"ROC digits only", "CCMMDD", QDate(2011, 1, 31), "1000131", QDate(2011, 1, 31)},
        {"two-digit year, digits only", "YYMMDD", QDate(2023, 12, 9), "231209", QDate(2023, 12, 9)},
        {"no date", "YYYY/MM/DD", QDate(), "", today},
    };
    clock.setNow(QDateTime(today, QTime(8, 0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCalendar = QString::fromLatin1(c.calendar);
        window->SetOpDate(c.date, DBDateDisp(c.date));
        ASSERT_EQ(window->txtOPDate->text(), QString::fromLatin1(c.shown));
        doubleClickOpDate([&](frmFgDate& form) {
            EXPECT_EQ(form.fgCal->tag(), c.opensAt.toString(QStringLiteral("yyyy/MM")));
            EXPECT_EQ(currentDayText(*form.fgCal), QLatin1Char(' ') + QString::number(c.opensAt.day()));
            form.cmdExit->click();
        });
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

// On a store whose dates show in ROC years, the whole round: the store's date (before and from
// 2011), a pick shows in ROC form, and the next double-click opens at that picked day.
TEST_F(CalendarOnWindow, ARocStoreReadsBackTheDatesItShows)
{
    gCalendar = QStringLiteral("CC/MM/DD");
    for (const QDate& picked : {QDate(2010, 12, 31), QDate(2011, 1, 1), QDate(2024, 1, 3)}) {
        SCOPED_TRACE(picked.toString(Qt::ISODate).toStdString());
        doubleClickOpDate([&](frmFgDate& form) {
            form.DoCalendar(picked);
            pickDay(form, picked.day());
        });
        EXPECT_EQ(window->txtOPDate->text(), DBDateDisp(picked));
        EXPECT_EQ(window->OpDate(), picked);
        doubleClickOpDate([&](frmFgDate& form) {
            EXPECT_EQ(form.fgCal->tag(), picked.toString(QStringLiteral("yyyy/MM")));
            EXPECT_EQ(currentDayText(*form.fgCal), QLatin1Char(' ') + QString::number(picked.day()));
            EXPECT_EQ(form.lblDate->text(), DBDateDisp(picked));
            QTest::keyClick(&form, Qt::Key_Escape);
        });
    }
    EXPECT_EQ(window->txtOPDate->text(), QStringLiteral("113/01/03"));
    EXPECT_EQ(ColumnTexts(*window->fgList, 1), billsOf(kDayAfter));
    EXPECT_TRUE(prompts.boxes.empty());
}

}  // namespace
}  // namespace brevix::test::mainwindow
