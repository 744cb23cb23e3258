// The main window as drawn, its load handler, a start without a database, and the status line on
// the real message panel.
#include "window/windowFixture.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "controls/twips.h"
#include "db/connection.h"
#include "db/literals.h"
#include "messages/auditLog.h"
#include "messages/statusLine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace brevix::test::mainwindow {
namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

TEST_F(MainWindowTest, ControlsStandWhereTheWindowWasDrawnWithTheirNamesAndCaptions)
{
    fmBrevix w;
    EXPECT_EQ(w.objectName(), QStringLiteral("fmBrevix"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("fmBrevix"));
    EXPECT_EQ(w.size(), QSize(twipsToPixels(10695), twipsToPixels(7935)));

    struct Placed {
        const char* name;
        QRect place;      // in the parent's pixels
        QString caption;  // of a label or button, when it has one
    };
    const Placed controls[] = {
        {"elaHead", twipsRect(0, 0, 10695, 495), {}},
        {"lblHead(0)", twipsRect(60, 90, 1800, 330), QStringLiteral("Brevix")},
        {"lblHead(1)", twipsRect(2460, 75, 5550, 405), QStringLiteral("Mendora")},
        {"lblHead(2)", twipsRect(8475, 90, 2145, 330), {}},
        {"tabPage", twipsRect(390, 570, 9585, 6795), {}},
        {"elaSBar", twipsRect(0, 7380, 10695, 555), {}},
        {"lblMode", twipsRect(120, 105, 1305, 360), QStringLiteral("作業模式")},
        {"elaMsg", twipsRect(1515, 105, 6375, 360), {}},
        {"lblStatus", twipsRect(7950, 195, 1470, 330), QStringLiteral("連線狀態")},
        {"cmdExit", twipsRect(9495, 60, 1080, 450), QStringLiteral("&Z結束")},
        {"lblOPDate", twipsRect(225, 210, 1170, 420), QStringLiteral("作業日期:")},
        {"txtOPDate", twipsRect(1440, 210, 1725, 420), {}},
        {"lblNoNext", twipsRect(3705, 240, 1680, 420), QStringLiteral("下一張序號:")},
        {"txtNoNext", twipsRect(5430, 240, 855, 420), {}},
        {"fgList", twipsRect(225, 840, 6690, 5145), {}},
        {"cmdDelete", twipsRect(7455, 960, 1635, 720), QStringLiteral("帳單刪除")},
        {"cmdUpdate", twipsRect(7455, 1950, 1590, 720), QStringLiteral("帳單修改")},
        {"cmdReset", twipsRect(7410, 3120, 1635, 735), QStringLiteral("重設下一張帳單序號")},
        {"fg1", twipsRect(210, 210, 6690, 5865), {}},
        {"cmdUpdateSeqNo", twipsRect(7350, 1260, 1635, 720), QStringLiteral("修改桌次")},
        {"cmdResetNextSeqNo", twipsRect(7350, 2580, 1635, 735), QStringLiteral("重設本桌下一番號")},
        {"lblFile", twipsRect(945, 1410, 1320, 390), QStringLiteral("檔案名稱:")},
        {"txtFile", twipsRect(2265, 1410, 5970, 390), {}},
        {"elaSelectFile", twipsRect(8235, 1410, 450, 390), {}},
        {"cmdViewFile", twipsRect(7050, 1800, 1185, 450), QStringLiteral("檔案瀏覽")},
    };
    // The pages behind the bill page are built when first needed: reading a member of each builds it.
    ASSERT_EQ(w.findChild<QWidget*>(QStringLiteral("fg1")), nullptr);
    ASSERT_EQ(w.findChild<QWidget*>(QStringLiteral("txtFile")), nullptr);
    EXPECT_EQ(w.fg1->objectName(), QStringLiteral("fg1"));
    EXPECT_EQ(w.txtFile->objectName(), QStringLiteral("txtFile"));
    for (const Placed& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = w.findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.place);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.caption);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.caption);
        }
    }
    // Members and object names agree.
    EXPECT_EQ(w.findChild<FlexGrid*>(QStringLiteral("fgList")), w.fgList);
    EXPECT_EQ(w.findChild<ElasticPanel*>(QStringLiteral("elaMsg")), w.elaMsg);
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("txtOPDate")), w.txtOPDate);
    EXPECT_EQ(w.elaSelectFile->caption(), QStringLiteral("..."));
    EXPECT_EQ(w.mnuFGReset->objectName(), QStringLiteral("mnuFGReset"));
    EXPECT_EQ(w.pupFGMenu->objectName(), QStringLiteral("pupFGMenu"));

    // The text boxes of the bill page: right-aligned, read-only, with the texts they were drawn with.
    EXPECT_EQ(w.txtOPDate->text(), QStringLiteral("89/12/12"));
    EXPECT_EQ(w.txtNoNext->text(), QStringLiteral("23"));
    EXPECT_TRUE(w.txtOPDate->alignment() & Qt::AlignRight);
    EXPECT_TRUE(w.txtNoNext->isReadOnly());

    // Fonts: the drawn families first, the Ming face that stands in for them last.
    const QStringList formFamilies = w.font().families();
    ASSERT_FALSE(formFamilies.isEmpty());
    EXPECT_EQ(formFamilies.first(), QStringLiteral("新細明體"));
    EXPECT_EQ(formFamilies.last(), QStringLiteral("AR PL UMing TW"));
    EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 12);
    EXPECT_EQ(w.lblHead[0]->font().families().first(), QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(w.lblHead[0]->font().pointSizeF(), 15.75);
    EXPECT_EQ(w.lblHead[1]->font().families().first(), QStringLiteral("細明體"));
    EXPECT_DOUBLE_EQ(w.lblHead[1]->font().pointSizeF(), 18);
    EXPECT_TRUE(w.lblStatus->font().underline());
}

TEST_F(MainWindowTest, ExitButtonAnswersAltZ)
{
    fmBrevix w;
    w.show();
    // Mnemonics answer in the active window only.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    prompts.answerBox(MsgResult::No);
    QTest::keyClick(&w, Qt::Key_Z, Qt::AltModifier);
    // A mnemonic presses the button as a click does with the mouse: it is let go a moment later.
    for (int waited = 0; prompts.boxes.empty() && waited < 2000; waited += 20) QTest::qWait(20);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("確定要離開嗎?"));
}

TEST_F(MainWindowTest, LoadFillsTheHeadAndStatusBands)
{
    ASSERT_TRUE(openStore());
    fmBrevix& w = showWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblHead[1]->toolTip(), QStringLiteral("V" BREVIX_PROJECT_VERSION));   // the project version in CMake
    EXPECT_EQ(w.lblHead[2]->text(), QStringLiteral("2024/01/02")) << "today, by the clock";
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("mgr01"));
    EXPECT_EQ(w.lblStatus->toolTip(), QStringLiteral("store.db"));
    EXPECT_EQ(w.lblMode->text(), QString());
    EXPECT_EQ(w.elaMsg->caption(), QStringLiteral("V." BREVIX_PROJECT_VERSION));
    EXPECT_TRUE(prompts.boxes.empty());
}

// Without a database the window still opens with empty lists, after the reports of the loads:
// a store file that is not there, or no connection string at all (whose data source reads as empty).
TEST_F(MainWindowTest, StartWithoutADatabaseOpensWithEmptyLists)
{
    for (const QString& setting : {QStringLiteral("Provider=SQLite;Data Source=no-such-folder/store.db"), QString()}) {
        SCOPED_TRACE(setting.toStdString());
        prompts.boxes.clear();
        writeSettingsOnly({{QStringLiteral("GCNT"), setting}});
        connect();
        ASSERT_TRUE(gCNT);
        ASSERT_FALSE(gCNT->isOpen());
        gOpDate = QStringLiteral("2024/01/02");
        prompts.answerBox(MsgResult::OK).answerBox(MsgResult::OK).answerBox(MsgResult::OK);

        fmBrevix& w = showWindow();
        EXPECT_TRUE(w.isVisible());
        const QStringList boxes = prompts.boxTexts();
        ASSERT_EQ(boxes.size(), 2) << boxes.join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("LoadFG\r\npvSQL:Select RNo, CheckNo")));
        EXPECT_TRUE(boxes[1].contains(QStringLiteral("fmBrevix_ShowCheck")));
        EXPECT_EQ(w.fgList->rows(), 1);
        EXPECT_EQ(w.txtOPDate->text(), QStringLiteral("2024/01/02"));
        EXPECT_EQ(w.lblStatus->toolTip(), setting.isEmpty() ? QString() : QStringLiteral("no-such-folder/store.db"));
        EXPECT_FALSE(w.tabPage->isTabEnabled(2));

        // The order page reports its load the same way and stays empty.
        w.tabPage->setCurrentIndex(1);
        EXPECT_EQ(prompts.boxTexts().size(), 3);
        EXPECT_TRUE(prompts.boxTexts().last().contains(QStringLiteral("pvSQL:Select RNo, TblName")));
        EXPECT_EQ(w.fg1->rows(), 1);
    }
}

// Without a connection object there is no data source to read: the load handler ends before
// InitForm, and the window keeps the texts it was drawn with.
TEST_F(MainWindowTest, LoadWithoutAConnectionEndsBeforeTheLists)
{
    gCNT.reset();
    gOpDate = QStringLiteral("2024/01/02");
    prompts.answerBox(MsgResult::OK);

    fmBrevix& w = showWindow();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("Form_Load")));
    EXPECT_EQ(w.txtOPDate->text(), QStringLiteral("89/12/12"));
    EXPECT_EQ(w.txtNoNext->text(), QStringLiteral("23"));
    EXPECT_EQ(w.lblMode->text(), QStringLiteral("作業模式"));
    EXPECT_EQ(w.elaMsg->caption(), QString());
    EXPECT_TRUE(w.tabPage->isTabEnabled(2));
}

TEST_F(MainWindowTest, FileExistsOnlyForFiles)
{
    folder.writeFile(QStringLiteral("a.txt"), "x");
    struct Case {
        QString path;
        bool exists;
    };
    const Case cases[] = {
        {folder.file(QStringLiteral("a.txt")), true},
        {folder.path(), false},
        {folder.file(QStringLiteral("missing.txt")), false},
        {QString(), false},
        {folder.file(QStringLiteral("a.txt")) + QStringLiteral("/inside"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << c.path.toStdString();
}

// ---- the status line on the window's message panel -------------------------------------------

TEST_F(MainWindowTest, TwoQuickStatusMessagesLeaveTheSecondEachWithTwoBeeps)
{
    fmBrevix w;
    w.show();
    // Input waiting in the queue is not handled while the panel repaints.
    bool queuedRan = false;
    QTimer::singleShot(0, &w, [&] { queuedRan = true; });

    DispElaMsg(*w.elaMsg, QStringLiteral("3筆訂單已刪除..."));
    DispElaMsg(*w.elaMsg, QStringLiteral("1筆帳單已刪除..."));

    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(w.elaMsg->caption(), QStringLiteral("1筆帳單已刪除..."));
    EXPECT_EQ(w.elaMsg->floodPercent(), 0);
    EXPECT_EQ(prompts.beeps, 4);
    EXPECT_EQ(clock.sleeps, (std::vector<int>{200, 200}));

    // A click on the panel empties it, and an empty panel stays empty.
    QTest::mouseClick(w.elaMsg, Qt::LeftButton);
    EXPECT_EQ(w.elaMsg->caption(), QString());
    QTest::mouseClick(w.elaMsg, Qt::LeftButton);
    EXPECT_EQ(w.elaMsg->caption(), QString());
    QApplication::processEvents();
    EXPECT_TRUE(queuedRan);
}

// A lost audit record shows only in the error log; the list still reloads.
TEST_F(MainWindowTest, FailedAuditInsertIsLoggedAndTheListStillReloads)
{
    ASSERT_TRUE(openStore(Backend::SQLite, 3));
    fmBrevix& w = showWindow();
    Exec(QStringLiteral("DROP TABLE xxAPLOG"));
    Exec(QStringLiteral("DELETE FROM OCHECK WHERE CheckNo = '") + sample::billNumber(kBillDay, 2) + QStringLiteral("'"));

    WriteAPLog(QStringLiteral("brevix"), QStringLiteral("帳單刪除"), QStringLiteral("單號:") + sample::billNumber(kBillDay, 2));
    w.ShowCheck();

    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_TRUE(ErrorLog().contains(QStringLiteral("(WriteAPLog)"))) << ErrorLog().toStdString();
    EXPECT_EQ(ColumnTexts(*w.fgList, 1),
              (QStringList{sample::billNumber(kBillDay, 1), sample::billNumber(kBillDay, 3)}));
}

// The order a command would act on is seen: its whole row is highlighted, the hidden column
// holding the current cell notwithstanding; a click moves the highlight to the clicked row.
TEST_F(MainWindowTest, TheCurrentOrderRowIsHighlighted)
{
    ASSERT_TRUE(openStore());
    fmBrevix& w = showWindow();
    w.tabPage->setCurrentIndex(1);
    ASSERT_GT(w.fg1->rows(), 2);
    const auto highlighted = [&](int row) {
        for (const QModelIndex& index : w.fg1->view()->selectionModel()->selectedIndexes())
            if (index.row() == row - 1 && index.column() == 1) return true;
        return false;
    };
    w.fg1->setRow(2);
    EXPECT_TRUE(highlighted(2));
    EXPECT_FALSE(highlighted(1));
}

}  // namespace
}  // namespace brevix::test::mainwindow

namespace brevix::test::mainwindow {
namespace {

// Under a dark desktop theme (light text on dark faces) the boxes with a light background of
// their own still show dark text; with BREVIX_SCREENSHOTS set, the window goes there as
// window-dark.png.
TEST_F(MainWindowTest, TheLightBoxesKeepDarkTextUnderADarkTheme)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    dark.setColor(QPalette::ButtonText, Qt::white);
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });

    ASSERT_TRUE(openStore());
    fmBrevix& w = showWindow();
    for (QLineEdit* box : {w.txtOPDate, w.txtNoNext}) {
        ASSERT_NE(box, nullptr);
        ASSERT_FALSE(box->text().isEmpty()) << box->objectName().toStdString();
        // Inside the frame, which the dark theme draws dark itself.
        const QImage picture = box->grab().toImage();
        const QRect inside = picture.rect().adjusted(4, 4, -4, -4);
        int darkPixels = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(picture.pixel(x, y)) < 80) ++darkPixels;
        EXPECT_GT(darkPixels, 5) << box->objectName().toStdString() << ": no dark text on the light box";
    }
    const QString target = qEnvironmentVariable("BREVIX_SCREENSHOTS");
    if (!target.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(target));
        EXPECT_TRUE(w.grab().save(QDir(target).filePath(QStringLiteral("window-dark.png")), "PNG"));
    }
}

}  // namespace
}  // namespace brevix::test::mainwindow
