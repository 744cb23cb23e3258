#pragma once
// The status line: a message shown in the message panel with a flash of its fill gauge and beeps.
#include "platform/statusPanel.h"

#include <QString>

namespace brevix {

// Shows message in panel: the caption replaced, the gauge filled, the panel repainted at once
// (no user input handled meanwhile), beeps beeps, a pause of 0.2 seconds, the gauge emptied. The
// text stays until something replaces or clears it. A failure is reported under "DispElaMsg".
void DispElaMsg(StatusPanel& panel, const QString& message, int beeps = 2);

// Blocks the calling thread for seconds × 1000 milliseconds (fraction of a millisecond dropped);
// no window messages are handled meanwhile.
void WaitSeconds(float seconds);

}  // namespace brevix
