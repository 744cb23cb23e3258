/*
 * A status-line flash and a blocking pause; DispElaMsg uses WaitSeconds for the 0.2-second gap
 * between filling and emptying the gauge.
 */
#include "messages/statusLine.h"

#include "platform/clock.h"
#include "platform/errorLog.h"
#include "platform/prompts.h"

namespace brevix {

void WaitSeconds(float seconds)
{
    const double ms = static_cast<double>(seconds) * 1000.0;
    // Zero, negative or NaN seconds sleep 0 ms; 0.2f gives 200 ms, with the fraction truncated.
    clock().sleep(ms > 0 ? static_cast<int>(ms) : 0);
}

void DispElaMsg(StatusPanel& panel, const QString& message, int beeps)
{
    Reported(QStringLiteral("DispElaMsg"), [&] {
        panel.setCaption(message);
        panel.setFloodPercent(100);
        panel.repaintNow();
        for (int i = 0; i < beeps; ++i) Beep();
        WaitSeconds(0.2f);
        panel.setFloodPercent(0);
    });
}

}  // namespace brevix
