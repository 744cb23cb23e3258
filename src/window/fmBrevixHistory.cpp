// The main window's history of corrections: the history window, and undoing one of its entries.
#include "window/fmBrevix.h"

#include "controls/flexGrid.h"
#include "platform/errorLog.h"
#include "platform/prompts.h"
#include "window/commandScope.h"
#include "window/frmHistory.h"

namespace brevix {

std::vector<JournalEntry> fmBrevix::HistoryEntries()
{
    // The session reads the history for the window's current operation date, so the list follows
    // whatever date is set when it is reloaded.
    return session_.History(OpDate());
}

void fmBrevix::mnuHistory_Click()
{
    // Only the flag is checked and no command scope is entered, so opening the window is not
    // itself a command.
    if (commandRunning_) return;
    Reported(QStringLiteral("mnuHistory_Click"), [&] {
        // The window is made once, with the main window as its Qt parent, and is reused on every
        // later open.
        if (!frmHist) frmHist = new frmHistory(*this);
        frmHist->Reload();
        frmHist->open();
        frmHist->raise();
        frmHist->activateWindow();
        frmHist->fgHistory->setFocus(Qt::OtherFocusReason);   // the keyboard starts in the list
    });
}

void fmBrevix::UndoCorrection(qint64 id)
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("frmHistory_cmdUndo_Click"), [&] {
        const std::optional<JournalEntry> original = session_.Entry(id);
        // An id the session no longer finds, or an entry that cannot be undone, ends quietly with
        // no message.
        if (!original || !Undoable(*original)) return;
        if (MsgBox(QStringLiteral("確定要復原這筆修改嗎?") + QLatin1Char('\n') + original->message, MsgIcon::Question,
                   MsgButtons::YesNo) != MsgResult::Yes)
            return;
        RunCorrection([&] { return session_.Undo(*original, OpDate()); });
    });
}

}  // namespace brevix
