#pragma once
// Where the program's controls stand, in twips (15 to a pixel) from the window's top-left corner or
// from the top-left corner of the tab pages, and what finds the window and the pages on the screen.
#include "controls/twips.h"

#include <QPoint>
#include <QRgb>
#include <QString>

namespace brevix::test::e2e {

// A control's place: left, top, width, height in twips.
struct Place {
    int left, top, width, height;
};

inline QPoint pixels(int leftTwips, int topTwips) { return QPoint(twipsToPixels(leftTwips), twipsToPixels(topTwips)); }
inline QPoint centreOf(const Place& p) { return pixels(p.left + p.width / 2, p.top + p.height / 2); }

inline constexpr Place kWindow{0, 0, 10695, 7935};
// Above the bottom edge of the screen.
inline constexpr int kBottomGap = 375;
// The bill page.
inline constexpr Place kOPDate{1440, 210, 1725, 420};
inline constexpr Place kBillGrid{225, 840, 6690, 5145};
inline constexpr Place kDeleteButton{7455, 960, 1635, 720};
inline constexpr Place kUpdateButton{7455, 1950, 1590, 720};
inline constexpr Place kResetButton{7410, 3120, 1635, 735};
// The order page.
inline constexpr Place kOrderGrid{210, 210, 6690, 5865};
inline constexpr Place kOrderUpdateButton{7350, 1260, 1635, 720};
inline constexpr Place kOrderResetButton{7350, 2580, 1635, 735};
// The calendar window and its controls.
inline constexpr Place kCalendar{3075, 2370, 7050, 5145};
inline constexpr Place kNextMonth{3420, 0, 600, 570};
inline constexpr Place kMonthGrid{30, 570, 6975, 4455};

// The operation-date box's light yellow, found nowhere else on the bill page.
inline const QRgb kOPDateColour = qRgb(255, 255, 192);

inline const QString kMainWindow = QStringLiteral("^fmBrevix$");
}  // namespace brevix::test::e2e
