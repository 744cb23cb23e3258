// The main window's five correction commands: each reads the selected row, asks for what it needs,
// and runs the correction built from that (corrections/commands.h) on the store.
#include "window/fmBrevix.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/waitCursor.h"
#include "corrections/commands.h"
#include "corrections/correctionRun.h"
#include "db/connection.h"
#include "db/numbers.h"
#include "platform/errorLog.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "window/commandScope.h"

#include <QLineEdit>

#include <optional>
#include <utility>

namespace brevix {

namespace {

const QString kNoBill = QStringLiteral("請選擇一筆帳單");
const QString kNoOrder = QStringLiteral("請選擇桌次");
const QString kEnterNumber = QStringLiteral("請輸入數字");
// What a question adds when the journal can't keep the correction it asks for.
const QString kCannotUndo = QStringLiteral("此修改無法寫入修改紀錄，完成後將無法復原。");

// The sentence a question adds for a correction that saves these rows, when it could not be
// undone; empty when it could.
QString CannotUndoNote(const std::vector<Capture>& saved)
{
    return JournalabilityOf(StoreConnection(), saved).journalable ? QString() : kCannotUndo;
}

// The key of the current data row of grid (the text of its cell in column keyCol), or nothing
// after the notice that a row must be selected. A key that is empty, or blank (statements trim
// blanks), counts as no row: it would match every row of any day that carries an empty key, such
// as the invoices of deleted bills.
std::optional<std::pair<int, QString>> SelectedRow(const FlexGrid& grid, int keyCol, const QString& notice)
{
    const int row = grid.row();
    const QString key = row >= 1 ? grid.textMatrix(row, keyCol) : QString();
    if (row < 1 || TrimBlanks(key).isEmpty()) {
        MsgBox(notice);
        return std::nullopt;
    }
    return std::make_pair(row, key);
}

// Asks for a number with prompt (empty default, no title of its own), after the sentence that the
// correction could not be undone where note holds it. A text refused by a test gives its box with
// the exclamation icon and nothing. threeCharacters adds the bill serial's length test, which
// comes first.
std::optional<QString> AskNumber(const QString& prompt, const QString& note, bool threeCharacters = false)
{
    const QString typed = prompts().inputBox(note.isEmpty() ? prompt : note + QLatin1Char('\n') + prompt, QString(), QString());
    if (threeCharacters && typed.size() != 3) {
        MsgBox(QStringLiteral("新單號格式錯誤"), MsgIcon::Exclamation);
        return std::nullopt;
    }
    if (!AllDigits(typed)) {
        MsgBox(kEnterNumber, MsgIcon::Exclamation);
        return std::nullopt;
    }
    return typed;
}

}  // namespace

void fmBrevix::RunCorrection(const Correction& correction)
{
    const WaitCursor busy;
    const CorrectionContext context{OpDate(), *elaMsg, unjournaled_};
    switch (CorrectionRun(StoreConnection(), context, correction)) {
    case Reload::Bills: ShowCheck(); break;
    case Reload::Orders: ShowOrder(); break;
    case Reload::None: break;
    }
}

void fmBrevix::cmdDelete_Click()
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdDelete_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const QString billNo = selected->second;
        // What goes with the bill, counted just before the question.
        const QString takes = BillDeletionTakes(StoreConnection(), billNo);
        const QString note = CannotUndoNote(SavedOfBillDeletion(billNo));
        const QString question = QStringLiteral("刪除帳單號碼:") + TrimTrailingBlanks(billNo) + QLatin1Char('\n') + takes;
        if (MsgBox(note.isEmpty() ? question : question + QLatin1Char('\n') + note, MsgIcon::Question, MsgButtons::YesNo)
            != MsgResult::Yes)
            return;
        RunCorrection(BillDeletion(billNo));
    });
}

void fmBrevix::cmdUpdate_Click()
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdUpdate_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const auto serial = AskNumber(QStringLiteral("請輸入新單號(3碼):"), CannotUndoNote(SavedOfBill(selected->second)), true);
        if (!serial) return;
        RunCorrection(BillRenumber(selected->second, *serial));
    });
}

void fmBrevix::cmdReset_Click()
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdReset_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const auto typed = AskNumber(QStringLiteral("請輸入新序號(數字):"), CannotUndoNote(SavedOfNextBill(OpDate())));
        if (!typed) return;
        Correction c = NextBillReset(selected->second, *typed, OpDate());
        const QString shown = *typed;
        c.afterAudit = [this, shown] { txtNoNext->setText(shown); };
        RunCorrection(c);
    });
}

void fmBrevix::cmdUpdateSeqNo_Click()
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdUpdateSeqNo_Click"), [&] {
        const auto selected = SelectedRow(*fg1, 2, kNoOrder);
        if (!selected) return;
        const QString tblName = fg1->textMatrix(selected->first, 1);
        const auto typed = AskNumber(QStringLiteral("請輸入新番號(數字):"), CannotUndoNote(SavedOfOrder(selected->second, OpDate())));
        if (!typed) return;
        RunCorrection(OrderRenumber(tblName, selected->second, *typed, OpDate()));
    });
}

void fmBrevix::cmdResetNextSeqNo_Click()
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdResetNextSeqNo_Click"), [&] {
        // The reset reads the row's table (its name, area and number), not its order number.
        const auto selected = SelectedRow(*fg1, 1, kNoOrder);
        if (!selected) return;
        const int row = selected->first;
        const QString areaNo = fg1->textMatrix(row, 4);
        const QString tblNo = fg1->textMatrix(row, 5);
        const auto typed = AskNumber(QStringLiteral("請輸入新序號(數字):"), CannotUndoNote(SavedOfNextTable(areaNo, tblNo, OpDate())));
        if (!typed) return;
        RunCorrection(NextTableReset(selected->second, areaNo, tblNo, *typed, OpDate()));
    });
}

}  // namespace brevix
