// The double-click on the operation date: the calendar picks the business day of the window.
#include "window/fmBrevix.h"

#include "datepicker/frmFgDate.h"
#include "db/literals.h"
#include "platform/errorLog.h"

#include <QVariant>

namespace brevix {

// Nothing is reported here: a failure while asking for the date ends the handler, a failure in
// one of the two steps after a pick is skipped and the next step taken.
void fmBrevix::txtOPDate_DblClick()
{
    bool picked = false;
    QDate date;
    const bool asked = Ignored([&] {
        // The calendar opens at the date the box shows, held beside its text; without one it
        // opens at today.
        const QVariant shown = OpDate().isValid() ? QVariant(OpDate()) : QVariant(QString());
        frmFgDate& calendar = frmFgDate::Instance(this);
        picked = calendar.PickDate(shown);
        if (picked) date = calendar.DATEPICKED;
    });
    if (!asked || !picked) return;
    Ignored([&] { SetOpDate(date, DBDateDisp(date)); });
    Ignored([&] { ShowCheck(); });
}

}  // namespace brevix
