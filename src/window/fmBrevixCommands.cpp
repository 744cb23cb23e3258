// The main window's five correction commands: each reads the selected row, asks for what it needs,
// has the session run the correction on the store, and shows what it came to.
#include "window/fmBrevix.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/waitCursor.h"
#include "messages/statusLine.h"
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
// correction could not be undone where note holds it. A text the corrections refuse
// (TypedNumberRefusal; threeCharacters for a bill serial) gives its box with the exclamation icon
// and nothing.
std::optional<QString> AskNumber(const QString& prompt, const QString& note, bool threeCharacters = false)
{
    const QString typed = prompts().inputBox(note.isEmpty() ? prompt : note + QLatin1Char('\n') + prompt, QString(), QString());
    if (const std::optional<QString> refusal = TypedNumberRefusal(typed, threeCharacters)) {
        MsgBox(*refusal, MsgIcon::Exclamation);
        return std::nullopt;
    }
    return typed;
}

}  // namespace

void fmBrevix::RunCorrection(const std::function<CorrectionOutcome()>& run)
{
    const WaitCursor busy;
    const CorrectionOutcome outcome = run();
    // The status line as the correction went (each text with its beeps and pause), the next bill
    // number in its box, the done text; then the refusal, or the failure at the command's boundary.
    for (const QString& message : outcome.status) DispElaMsg(*elaMsg, message);
    if (outcome.nextBillNumber) txtNoNext->setText(*outcome.nextBillNumber);
    if (!outcome.done.isEmpty()) DispElaMsg(*elaMsg, outcome.done);
    if (!outcome.refusal.isEmpty()) MsgBox(outcome.refusal, MsgIcon::Exclamation);
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    switch (outcome.reload) {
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
        const QString takes = session_.BillDeletionTakes(billNo);
        const QString note = session_.BillDeletionNote(billNo);
        const QString question = QStringLiteral("刪除帳單號碼:") + TrimTrailingBlanks(billNo) + QLatin1Char('\n') + takes;
        if (MsgBox(note.isEmpty() ? question : question + QLatin1Char('\n') + note, MsgIcon::Question, MsgButtons::YesNo)
            != MsgResult::Yes)
            return;
        RunCorrection([&] { return session_.DeleteBill(billNo, OpDate()); });
    });
}

void fmBrevix::cmdUpdate_Click()
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdUpdate_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const auto serial = AskNumber(QStringLiteral("請輸入新單號(3碼):"), session_.BillRenumberNote(selected->second), true);
        if (!serial) return;
        RunCorrection([&] { return session_.RenumberBill(selected->second, *serial, OpDate()); });
    });
}

void fmBrevix::cmdReset_Click()
{
    CommandScope scope(commandRunning_);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdReset_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const auto typed = AskNumber(QStringLiteral("請輸入新序號(數字):"), session_.NextBillNote(OpDate()));
        if (!typed) return;
        RunCorrection([&] { return session_.ResetNextBill(selected->second, *typed, OpDate()); });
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
        const auto typed = AskNumber(QStringLiteral("請輸入新番號(數字):"), session_.OrderRenumberNote(selected->second, OpDate()));
        if (!typed) return;
        RunCorrection([&] { return session_.RenumberOrder(tblName, selected->second, *typed, OpDate()); });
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
        const auto typed = AskNumber(QStringLiteral("請輸入新序號(數字):"), session_.NextTableNote(areaNo, tblNo, OpDate()));
        if (!typed) return;
        RunCorrection([&] { return session_.ResetNextTable(selected->second, areaNo, tblNo, *typed, OpDate()); });
    });
}

}  // namespace brevix
