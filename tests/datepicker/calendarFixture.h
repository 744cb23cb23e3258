#pragma once
// Shared set-up of the calendar tests: a program folder for the error log, scripted prompts with a
// fixed clock, the default display pattern, and helpers that drive the modal calendar.
#include "controls/flexGrid.h"
#include "datepicker/frmFgDate.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/scriptedPrompts.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

namespace brevix::test {

// The clock of every calendar test: 17 May 2024, a Friday.
inline const QDate kToday(2024, 5, 17);

class CalendarTest : public ::testing::Test {
protected:
    CalendarTest()
    {
        gErrFile = folder.file(QStringLiteral("brevix.ERR"));
        gCalendar = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        clock.setNow(QDateTime(kToday, QTime(9, 30)));
    }

    SavedGlobals saved;   // the display settings and the error log go back
    TempProgramFolder folder;
    ScriptedPrompts prompts;
    ScriptedClock clock;
};

// Runs action as soon as form is shown modally by the call that follows (queue it right before
// PickDate or the double-click). A calendar still shown after action is hidden with a failure, so
// a test never waits on a dialog nobody closes.
inline void whenShown(frmFgDate& form, std::function<void()> action)
{
    QTimer::singleShot(0, &form, [&form, action = std::move(action)] {
        if (!form.isVisible()) {
            ADD_FAILURE() << "the calendar is not shown";
            return;
        }
        action();
        if (form.isVisible()) {
            ADD_FAILURE() << "the calendar is still shown";
            form.hide();
        }
    });
}

// Centre of a cell of the grid, in its view's viewport (row 0 is the header: no viewport cell).
inline QPoint cellCentre(const FlexGrid& grid, int row, int col)
{
    QTableView* view = grid.view();
    return view->visualRect(view->model()->index(row - 1, col)).center();
}

inline void clickCell(const FlexGrid& grid, int row, int col)
{
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCentre(grid, row, col));
}

inline void clickHeader(const FlexGrid& grid, int col)
{
    QHeaderView* header = grid.view()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Where the day stands in the grid, or (-1, -1).
inline std::pair<int, int> cellOfDay(const FlexGrid& grid, int day)
{
    const QString text = QLatin1Char(' ') + QString::number(day);
    for (int r = 1; r < grid.rows(); ++r)
        for (int c = 0; c < grid.cols(); ++c)
            if (grid.textMatrix(r, c) == text) return {r, c};
    return {-1, -1};
}

// The day text of the current cell ("" when none).
inline QString currentDayText(const FlexGrid& grid)
{
    return grid.row() >= 1 ? grid.text() : QString();
}

}  // namespace brevix::test
