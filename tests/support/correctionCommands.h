#pragma once
// The five correction commands of the main window as the tests give them: the command, the name
// its reports carry, the page it works on, the row it acts on and what the user answers. The rows
// are those of the corrections' store (tests/window/correctionsFixture.h): bill A240102960 (one
// order, two items, one invoice), the day's bill A240102001 and order T-7 of table T.
#include "window/fmBrevix.h"

#include <QString>

namespace brevix {
class FlexGrid;
}

namespace brevix::test {

class ScriptedPrompts;

struct CommandInput {
    void (fmBrevix::*command)();
    QString routine;   // the command's report name
    bool orders;       // works on the order page
    QString row;       // bill number, or order number on the order page
    QString typed;     // the input box's answer; empty: no input box
    bool asksYes;      // the deletion's question, answered Yes

    // The list the command works on, and the column of the list that holds row.
    FlexGrid& list(fmBrevix& window) const;
    int keyColumn() const { return orders ? 2 : 1; }
    // Scripts the user's answers: Yes to the deletion's question, then the typed text.
    void answer(ScriptedPrompts& script) const;
};

// Deletes bill A240102960.
inline const CommandInput kDeleteBill{&fmBrevix::cmdDelete_Click, QStringLiteral("fmBrevix_cmdDelete_Click"), false,
                                      QStringLiteral("A240102960"), QString(), true};
// Renumbers bill A240102960 to A240102961.
inline const CommandInput kChangeBill{&fmBrevix::cmdUpdate_Click, QStringLiteral("fmBrevix_cmdUpdate_Click"), false,
                                      QStringLiteral("A240102960"), QStringLiteral("961"), false};
// Sets the day's next bill number to 7.
inline const CommandInput kResetNextBill{&fmBrevix::cmdReset_Click, QStringLiteral("fmBrevix_cmdReset_Click"), false,
                                         QStringLiteral("A240102001"), QStringLiteral("7"), false};
// Renumbers order T-7 to T-11.
inline const CommandInput kChangeOrder{&fmBrevix::cmdUpdateSeqNo_Click, QStringLiteral("fmBrevix_cmdUpdateSeqNo_Click"),
                                       true, QStringLiteral("T-7"), QStringLiteral("11"), false};
// Sets table T's next order number to 20.
inline const CommandInput kResetNextOrder{&fmBrevix::cmdResetNextSeqNo_Click,
                                          QStringLiteral("fmBrevix_cmdResetNextSeqNo_Click"), true,
                                          QStringLiteral("T-7"), QStringLiteral("20"), false};

}  // namespace brevix::test
