// The window from the keyboard and for assistive tools: the Tab key's course through each page,
// the keys that stand in for the mouse (the calendar, the grids' menus, the calendar's days and
// months, the history of corrections), and the accessible name of every control.
#include "window/windowFixture.h"

#include "datepicker/calendarFixture.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "window/frmHistory.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace brevix::test::mainwindow {
namespace {

class KeyboardTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openStore(Backend::SQLite, 4));
        showWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The control that holds widget: the nearest widget with a name of its own (a grid's inner
    // view stands for the grid, the tab bar for the tab strip).
    static QString controlOf(const QWidget* widget)
    {
        for (; widget; widget = widget->parentWidget()) {
            const QString name = widget->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) return name;
        }
        return QStringLiteral("(none)");
    }

    // The controls that Tab visits from the one that has the focus, until it comes back.
    static QStringList tabCourse()
    {
        const QWidget* start = QApplication::focusWidget();
        QStringList course;
        for (int step = 0; step < 20; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            course << controlOf(QApplication::focusWidget());
            if (QApplication::focusWidget() == start) break;
        }
        return course;
    }
};

TEST_F(KeyboardTest, TabRunsDownEachPageThenToExitAndTheTabs)
{
    const struct {
        int tab;
        const char* first;
        QStringList course;
    } pages[] = {
        {0, "txtOPDate",
         {"txtNoNext", "fgList", "cmdDelete", "cmdUpdate", "cmdReset", "cmdExit", "tabPage", "txtOPDate"}},
        {1, "fg1", {"cmdUpdateSeqNo", "cmdResetNextSeqNo", "cmdExit", "tabPage", "fg1"}},
    };
    for (const auto& page : pages) {
        window->tabPage->setCurrentIndex(page.tab);
        auto* first = window->findChild<QWidget*>(QString::fromLatin1(page.first));
        ASSERT_NE(first, nullptr) << page.first;
        first->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(controlOf(QApplication::focusWidget()), QString::fromLatin1(page.first));
        EXPECT_EQ(tabCourse(), page.course) << "tab " << page.tab;
    }
}

// The pages behind the bill page are built as they first come to the front: the focus still moves
// from the page left into the page brought up, whose controls show, and the file page's controls
// are unavailable with their page.
TEST_F(KeyboardTest, APageBuiltAsItComesToTheFrontTakesTheFocusAndShowsItsControls)
{
    ASSERT_EQ(window->findChild<QWidget*>(QStringLiteral("fg1")), nullptr) << "built before it was needed";
    window->fgList->view()->setFocus(Qt::TabFocusReason);
    window->tabPage->setCurrentIndex(1);
    EXPECT_EQ(controlOf(QApplication::focusWidget()), QStringLiteral("fg1"));
    const QWidget* const orderControls[] = {window->fg1, window->cmdUpdateSeqNo, window->cmdResetNextSeqNo};
    for (const QWidget* control : orderControls)
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
    EXPECT_GT(window->fg1->rows(), 1) << "the order list loaded";

    ASSERT_EQ(window->findChild<QWidget*>(QStringLiteral("txtFile")), nullptr);
    window->tabPage->setCurrentIndex(2);
    const QWidget* const fileControls[] = {window->txtFile, window->elaSelectFile, window->cmdViewFile};
    for (const QWidget* control : fileControls) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(KeyboardTest, KeysOpenTheCalendarAndPickADayAMonthOn)
{
    frmFgDate& form = frmFgDate::Instance(window.get());
    whenShown(form, [&form] {
        QTest::keyClick(form.fgCal->view(), Qt::Key_PageDown);   // February, the 2nd still current
        QTest::keyClick(form.fgCal->view(), Qt::Key_Right);      // the 3rd
        QTest::keyClick(form.fgCal->view(), Qt::Key_Return);
    });
    window->txtOPDate->setFocus();
    QTest::keyClick(window->txtOPDate, Qt::Key_F4);
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(window->OpDate(), QDate(2024, 2, 3));
    EXPECT_EQ(window->txtOPDate->text(), QStringLiteral("2024/02/03"));

    // Alt+Down opens it too; Page Up pages back and Esc leaves without a pick.
    whenShown(form, [&form] {
        QTest::keyClick(form.fgCal->view(), Qt::Key_PageUp);
        EXPECT_EQ(form.fgCal->tag(), QStringLiteral("2024/01"));
        QTest::keyClick(form.fgCal->view(), Qt::Key_Escape);
    });
    QTest::keyClick(window->txtOPDate, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(window->OpDate(), QDate(2024, 2, 3));
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(KeyboardTest, MenuKeyOnTheBillGridOpensItsMenu)
{
    window->elaMsg->setCaption(QStringLiteral("message"));
    QTableView* view = window->fgList->view();
    view->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
    QApplication::sendEvent(view, &menuKey);
    EXPECT_TRUE(window->pupFGMenu->isVisible());
    EXPECT_TRUE(window->elaMsg->caption().isEmpty());
    window->pupFGMenu->hide();
}

TEST_F(KeyboardTest, MenuKeyOnTheOrderGridOpensItsMenu)
{
    window->tabPage->setCurrentIndex(1);
    QTableView* view = window->fg1->view();
    view->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
    QApplication::sendEvent(view, &menuKey);
    EXPECT_TRUE(window->pupFG1Menu->isVisible());
    EXPECT_EQ(window->pupFG1Menu->actions(), QList<QAction*>{window->mnuHistory});
    window->pupFG1Menu->hide();
}

// Ctrl+Z opens the history; Tab runs from the list to Undo and Close; Space on Undo undoes the
// current correction after the question; Esc closes the window.
TEST_F(KeyboardTest, CtrlZOpensTheHistoryWhichIsUsedFromTheKeyboard)
{
    const QString nextNumber = QStringLiteral("SELECT NoNext FROM xxNo WHERE NoCode = 'CK' AND NoBy = '20240102'");
    const QStringList before = Column(nextNumber);
    window->fgList->setRow(1);
    prompts.answerInput(QStringLiteral("77"));
    window->cmdReset_Click();
    ASSERT_EQ(Column(nextNumber), QStringList{QStringLiteral("77")});

    window->fgList->view()->setFocus();
    QTest::keyClick(window->fgList->view(), Qt::Key_Z, Qt::ControlModifier);
    frmHistory* history = window->frmHist;
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->isVisible());
    history->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(history));
    QApplication::processEvents();   // the application follows the window's activation
    EXPECT_EQ(controlOf(QApplication::focusWidget()), QStringLiteral("fgHistory"));
    EXPECT_EQ(tabCourse(), (QStringList{QStringLiteral("cmdUndo"), QStringLiteral("cmdClose"), QStringLiteral("fgHistory")}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), history->cmdUndo);
    prompts.answerBox(MsgResult::Yes);
    QTest::keyClick(history->cmdUndo, Qt::Key_Space);
    EXPECT_EQ(prompts.boxTexts(), QStringList{QStringLiteral("確定要復原這筆修改嗎?\n下一張帳單序號改為->77")});
    EXPECT_EQ(Column(nextNumber), before);
    EXPECT_EQ(history->fgHistory->textMatrix(2, 6), QStringLiteral("已復原"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(history->isVisible());
}

TEST_F(KeyboardTest, EveryControlOfTheHistoryHasAnAccessibleName)
{
    window->mnuHistory_Click();
    const frmHistory& history = *window->frmHist;
    EXPECT_EQ(history.accessibleName(), QStringLiteral("修改紀錄"));
    const std::pair<const char*, const char*> names[] = {
        {"fgHistory", "修改紀錄"}, {"cmdUndo", "復原"}, {"cmdClose", "關閉"}};
    for (const auto& [object, name] : names) {
        auto* widget = history.findChild<QWidget*>(QString::fromUtf8(object));
        ASSERT_NE(widget, nullptr) << object;
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(name)) << object;
    }
    EXPECT_EQ(history.fgHistory->view()->accessibleName(), QStringLiteral("修改紀錄"));
    for (const QWidget* widget : history.findChildren<QWidget*>()) {
        const QString object = widget->objectName();
        if (object.isEmpty() || object.startsWith(QLatin1String("qt_"))) continue;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << object.toStdString();
    }
}

TEST_F(KeyboardTest, EveryControlHasAnAccessibleName)
{
    const std::pair<const char*, const char*> names[] = {
        {"elaHead", "標題"},
        {"lblHead(0)", "Brevix"},
        {"lblHead(1)", "Mendora"},
        {"lblHead(2)", "今天日期"},
        {"tabPage", "作業頁"},
        {"tabPage(0)", "Mendora"},
        {"tabPage(1)", "點單調整"},
        {"tabPage(2)", "view"},
        {"lblOPDate", "作業日期"},
        {"txtOPDate", "作業日期"},
        {"lblNoNext", "下一張序號"},
        {"txtNoNext", "下一張序號"},
        {"fgList", "帳單"},
        {"cmdDelete", "帳單刪除"},
        {"cmdUpdate", "帳單修改"},
        {"cmdReset", "重設下一張帳單序號"},
        {"fg1", "桌次"},
        {"cmdUpdateSeqNo", "修改桌次"},
        {"cmdResetNextSeqNo", "重設本桌下一番號"},
        {"lblFile", "檔案名稱"},
        {"txtFile", "檔案名稱"},
        {"elaSelectFile", "選取檔案"},
        {"cmdViewFile", "檔案瀏覽"},
        {"elaSBar", "狀態列"},
        {"lblMode", "作業模式"},
        {"elaMsg", "訊息"},
        {"lblStatus", "使用者"},
        {"cmdExit", "結束"},
        {"pupFGMenu", "帳單選單"},
        {"pupFG1Menu", "桌次選單"},
    };
    // The pages behind are built as they first come to the front.
    for (int tab : {1, 2, 0}) window->tabPage->setCurrentIndex(tab);
    for (const auto& [object, name] : names) {
        auto* widget = window->findChild<QWidget*>(QString::fromUtf8(object));
        ASSERT_NE(widget, nullptr) << object;
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(name)) << object;
    }
    // A button is named by its caption; the exit button's accelerator (Alt+Z) is its shortcut.
    for (const QPushButton* button : window->findChildren<QPushButton*>())
        EXPECT_EQ(button->accessibleName(), QString(button->text()).remove(QStringLiteral("&Z")))
            << button->objectName().toStdString();
    // The grids' inner views, which take the focus, carry the grids' names.
    EXPECT_EQ(window->fgList->view()->accessibleName(), QStringLiteral("帳單"));
    EXPECT_EQ(window->fg1->view()->accessibleName(), QStringLiteral("桌次"));
    // No named control of the window is left without a name.
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        const QString object = widget->objectName();
        if (object.isEmpty() || object.startsWith(QLatin1String("qt_"))) continue;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << object.toStdString();
    }
}

TEST_F(KeyboardTest, EveryControlOfTheCalendarHasAnAccessibleName)
{
    const frmFgDate& form = frmFgDate::Instance(window.get());
    const std::pair<const char*, const char*> names[] = {
        {"imgPrev", "上個月"}, {"imgNext", "下個月"}, {"Label1", "月份"},
        {"lblDate", "日期"},   {"cmdExit", "離開"},   {"fgCal", "選取日期"},
    };
    for (const auto& [object, name] : names) {
        auto* widget = form.findChild<QWidget*>(QString::fromUtf8(object));
        ASSERT_NE(widget, nullptr) << object;
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(name)) << object;
    }
    EXPECT_EQ(form.fgCal->view()->accessibleName(), QStringLiteral("選取日期"));
}

}  // namespace
}  // namespace brevix::test::mainwindow
