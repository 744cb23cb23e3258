/*
 * Picks the grid a correction command reads its row from (fg1 on the order page, otherwise fgList)
 * and scripts its answers: Yes first, then the typed text.
 */
#include "support/correctionCommands.h"

#include "support/scriptedPrompts.h"

#include "controls/flexGrid.h"

namespace brevix::test {

FlexGrid& CommandInput::list(fmBrevix& window) const { return orders ? *window.fg1 : *window.fgList; }

void CommandInput::answer(ScriptedPrompts& script) const
{
    if (asksYes) script.answerBox(MsgResult::Yes);
    if (!typed.isEmpty()) script.answerInput(typed);
}

}  // namespace brevix::test
