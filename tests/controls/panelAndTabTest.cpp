/*
 * Tests ElasticPanel as a flood gauge, as a status panel that repaints on request, and as a
 * surface that reports left clicks. It also tests that IndexTab keeps a disabled tab from coming
 * to the front by mouse, arrow key or Ctrl+Tab. Colour checks grab the widget into an image. Paint
 * counting uses an event filter installed on the shown panel.
 */
#include "controls/elasticPanel.h"
#include "controls/indexTab.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace brevix {
namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    // Number of paint events seen since the filter was installed.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets every event, paints included, reach the panel as usual.
        return false;
    }
};

TEST(ElasticPanelTest, GaugeFillsItsShareOfThePanel)
{
    ElasticPanel panel;
    panel.setFrameStyle(QFrame::NoFrame);
    panel.resize(200, 20);
    panel.setFloodColor(QColor(255, 0, 0));
    // The colour at the centre before any percentage is set; it is used as the unfilled colour.
    const QColor bare = panel.grab().toImage().pixelColor(100, 10);

    struct Case {
        int set, read;
        bool leftFilled, rightFilled;
    };
    // The panel is 200 pixels wide, so 50 fills x = 50 but not x = 150. Out-of-range values read
    // back clamped: 150 gives 100 and -5 gives 0.
    for (const Case& c : {Case{0, 0, false, false}, Case{50, 50, true, false}, Case{100, 100, true, true},
                          Case{150, 100, true, true}, Case{-5, 0, false, false}}) {
        SCOPED_TRACE(c.set);
        panel.setFloodPercent(c.set);
        EXPECT_EQ(panel.floodPercent(), c.read);
        const QImage image = panel.grab().toImage();
        EXPECT_EQ(image.pixelColor(50, 10) == QColor(255, 0, 0), c.leftFilled);
        EXPECT_EQ(image.pixelColor(150, 10) == QColor(255, 0, 0), c.rightFilled);
        if (!c.rightFilled) {
            EXPECT_EQ(image.pixelColor(150, 10), bare);
        }
    }
}

TEST(ElasticPanelTest, StatusPanelRepaintsAtOnceWithoutTheEventLoop)
{
    ElasticPanel panel;
    panel.resize(200, 20);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    PaintCounter counter;
    panel.installEventFilter(&counter);

    // The panel is used through its StatusPanel base, the way status-reporting code sees it.
    StatusPanel& status = panel;
    status.setCaption("3帳單刪除...");
    status.setFloodPercent(100);
    EXPECT_EQ(counter.paints, 0);  // only scheduled
    // repaintNow paints at once inside the call, with no event loop turn.
    status.repaintNow();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(status.caption(), "3帳單刪除...");
    EXPECT_EQ(status.floodPercent(), 100);
}

TEST(ElasticPanelTest, LeftClickOverThePanelIsAClick)
{
    ElasticPanel panel;
    panel.resize(200, 20);
    auto* child = new QLabel("x", &panel);  // controls on a panel take their own clicks
    child->setGeometry(150, 0, 50, 20);
    QSignalSpy clicked(&panel, &ElasticPanel::clicked);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    // A right click and a left press released outside the panel must both leave the count at one.
    QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(250, 10));  // released outside
    EXPECT_EQ(clicked.count(), 1);
}

TEST(IndexTabTest, AnUnavailableTabCannotBeBroughtToTheFront)
{
    IndexTab tabs;
    for (const char* name : {"Mendora", "點單調整", "view"}) tabs.addTab(new QWidget, QString::fromUtf8(name));
    tabs.resize(400, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // The third tab is disabled before the spy starts.
    tabs.setTabEnabled(2, false);
    QSignalSpy switched(&tabs, &IndexTab::switched);
    QTabBar* bar = tabs.tabBar();

    // A click on an enabled tab switches to it and emits switched once with its index.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(tabs.currentIndex(), 1);
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched[0][0].toInt(), 1);

    // A click on the disabled tab, and Right from tab 1, both leave tab 1 in front.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs.currentIndex(), 1);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(tabs.currentIndex(), 1);
    // Ctrl+Tab from tab 1 skips disabled tab 2 and wraps to tab 0, the second switch.
    QTest::keyClick(&tabs, Qt::Key_Tab, Qt::ControlModifier);  // next tab skips it
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(switched.count(), 2);

    // Once enabled again, the tab can be clicked to the front.
    tabs.setTabEnabled(2, true);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_EQ(switched.last()[0].toInt(), 2);
}

}  // namespace
}  // namespace brevix
