// The five correction commands of the main window: bill deletion, bill number change, next bill
// number reset, table order number change and next table order number reset.
//
// They share one course (CorrectionRun below): after the command has read the selected row and
// checked what the user typed, its statements run in one transaction on gCNT. An optional
// look-up first tests that the new number is free; then each change runs, and the audit record
// is written behind a savepoint in the same transaction, so that the correction and its record
// commit together, or neither does. The first failure rolls everything back and is reported
// under the command's name: no audit record, no reload, and nothing of it left in the status
// line. Only after the commit does the status line show each change's count and message, with its
// beeps and pause: the tills wait for the store's write lock while the transaction holds it, and
// the transaction holds it only for the statements. Then the list is reloaded.
//
// A database without savepoints gets the audit record after the commit, as a statement of its
// own; a driver without transactions runs the statements one by one, each shown as it ran.
#include "window/fmBrevix.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "db/connection.h"
#include "db/numbers.h"
#include "db/statement.h"
#include "db/tables.h"
#include "messages/auditLog.h"
#include "messages/statusLine.h"
#include "platform/errorLog.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"
#include "platform/text.h"

#include <QDateTime>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brevix {

// Marks the window busy with one correction for as long as it lives. A command that finds the
// window already busy does not start (the status line repaints in the middle of a command).
class CommandScope {
public:
    explicit CommandScope(fmBrevix& window) : window_(window), entered_(!window.commandRunning_)
    {
        if (entered_) window_.commandRunning_ = true;
    }
    ~CommandScope()
    {
        if (entered_) window_.commandRunning_ = false;
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    bool entered() const { return entered_; }

private:
    fmBrevix& window_;
    bool entered_;
};

namespace {

const QString kNoBill = QStringLiteral("請選擇一筆帳單");
const QString kNoOrder = QStringLiteral("請選擇桌次");
const QString kEnterNumber = QStringLiteral("請輸入數字");

// One change of a correction: its statement and the message that follows its count of affected
// rows in the status line. A change with neither a message nor a refusal is executed without
// asking for a count. With a refusal, a change that touches no row undoes the correction, which
// then shows the refusal instead of claiming a change that never happened.
struct Change {
    Change(Statement statement_, QString message_, QString noRowRefusal_ = QString())
        : statement(std::move(statement_)), message(std::move(message_)), noRowRefusal(std::move(noRowRefusal_))
    {
    }
    Statement statement;
    QString message;
    QString noRowRefusal;
};

// A look-up that must come back empty before anything changes; refusal is shown when it does not.
struct FreeTest {
    Statement query;
    QString refusal;
};

// What one correction does once its input is known.
struct Correction {
    std::optional<FreeTest> freeTest;
    std::vector<Change> changes;
    QString action;                  // audit action
    QString auditMessage;            // audit message
    std::function<void()> afterAudit;   // e.g. the next-bill-number box
    QString doneMessage;             // shown in the status line after the audit, when not empty
    std::function<void()> reload;
};

// The operation date as the date value that statements bind (NULL when the window has none).
QVariant OperationDay(const fmBrevix& window)
{
    const QDate day = window.OpDate();
    if (!day.isValid()) return QVariant();
    return QDateTime(day, QTime(0, 0));
}

// Ends the transaction of a correction that changes nothing, then shows why.
void Refuse(Connection& cnt, bool transactional, const QString& refusal)
{
    if (transactional) cnt.rollbackTrans();
    MsgBox(refusal, MsgIcon::Exclamation);
}

// Runs a correction. A failure of its own steps is thrown to the command's boundary after the
// transaction was rolled back; nothing is committed after a failed statement.
void CorrectionRun(fmBrevix& window, const Correction& correction)
{
    Connection& cnt = StoreConnection();
    const bool transactional = cnt.supportsTransactions();
    const bool auditInside = transactional && AuditBehindSavepoint();
    QStringList shown;   // the status messages, shown once the transaction has ended
    if (transactional) cnt.beginTrans();
    try {
        if (correction.freeTest) {
            Recordset found = cnt.execute(correction.freeTest->query);
            const bool taken = found.isOpen() && !found.eof();
            if (found.isOpen()) found.close();
            if (taken) return Refuse(cnt, transactional, correction.freeTest->refusal);
        }
        for (const Change& change : correction.changes) {
            const bool counted = !change.message.isEmpty() || !change.noRowRefusal.isEmpty();
            long affected = 0;
            cnt.execute(change.statement, counted ? &affected : nullptr);
            if (!change.noRowRefusal.isEmpty() && affected == 0)
                return Refuse(cnt, transactional, change.noRowRefusal);
            if (change.message.isEmpty()) continue;
            const QString message = QString::number(affected) + change.message;
            // Without a transaction each change stands as soon as it ran.
            if (transactional) shown << message;
            else DispElaMsg(*window.elaMsg, message);
        }
        if (auditInside) WriteAPLogBehindSavepoint(ProgramFileName(), correction.action, correction.auditMessage);
        if (transactional) cnt.commitTrans();
    } catch (...) {
        // The driver may have ended the transaction already; the first failure is what counts.
        if (transactional) {
            Ignored([&] { cnt.rollbackTrans(); });
            // Whatever the panel showed before, none of this correction happened.
            Ignored([&] { window.elaMsg->setCaption(QString()); });
        }
        throw;
    }
    if (!auditInside) WriteAPLog(ProgramFileName(), correction.action, correction.auditMessage);
    for (const QString& message : shown) DispElaMsg(*window.elaMsg, message);
    if (correction.afterAudit) correction.afterAudit();
    if (!correction.doneMessage.isEmpty()) DispElaMsg(*window.elaMsg, correction.doneMessage);
    if (correction.reload) correction.reload();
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

// Asks for a number with prompt (empty default, no title of its own). A text refused by a test
// gives its box with the exclamation icon and nothing. threeCharacters adds the bill serial's
// length test, which comes first.
std::optional<QString> AskNumber(const QString& prompt, bool threeCharacters = false)
{
    const QString typed = prompts().inputBox(prompt, QString(), QString());
    if (threeCharacters && typed.size() != 3) {
        MsgBox(QStringLiteral("新單號格式錯誤"), MsgIcon::Exclamation);
        return std::nullopt;
    }
    if (!IsNumericText(typed)) {
        MsgBox(kEnterNumber, MsgIcon::Exclamation);
        return std::nullopt;
    }
    return typed;
}

Statement BillLookUp(const QString& billNo)
{
    return Statement(QStringLiteral("Select * from OCHECK ")).sql(QStringLiteral(" Where CheckNo = ")).text(billNo);
}

// pidFragment differs between the two order commands ("   AND OrderPID = ", "   AND OrderPID  = ").
Statement OrderLookUp(const QVariant& day, const QString& pidFragment, const QString& orderPid)
{
    return Statement(QStringLiteral("Select * from ORDERH "))
        .sql(QStringLiteral(" Where OrderDate = ")).date(day)
        .sql(pidFragment).text(orderPid);
}

}  // namespace

void fmBrevix::cmdDelete_Click()
{
    CommandScope scope(*this);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdDelete_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const QString billNo = selected->second;
        if (MsgBox(QStringLiteral("刪除帳單號碼:") + billNo, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
            return;

        Correction c;
        c.changes = {
            {Statement(QStringLiteral(" Delete From  ORDERH ")).sql(QStringLiteral(" Where CheckNo = ")).text(billNo),
             QStringLiteral("筆點單檔刪除...")},
            {Statement(QStringLiteral(" Delete From  ORDERI ")).sql(QStringLiteral(" Where RefCheckNo = ")).text(billNo),
             QStringLiteral("筆點單明細檔刪除...")},
            {Statement(QStringLiteral(" Update INVOICE Set CheckNo = '' ")).sql(QStringLiteral(" Where CheckNo = ")).text(billNo),
             QStringLiteral("筆發票修改...")},
            {Statement(QStringLiteral(" Delete From OCHECK ")).sql(QStringLiteral(" Where CheckNo = ")).text(billNo),
             QStringLiteral("筆帳單刪除...")},
        };
        c.action = QStringLiteral("帳單刪除");
        c.auditMessage = QStringLiteral("單號:") + billNo;
        c.reload = [this] { ShowCheck(); };
        CorrectionRun(*this, c);
    });
}

void fmBrevix::cmdUpdate_Click()
{
    CommandScope scope(*this);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdUpdate_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const QString oldNo = selected->second;
        const auto serial = AskNumber(QStringLiteral("請輸入新單號(3碼):"), true);
        if (!serial) return;
        const QString newNo = BillNumber(oldNo, *serial);

        // Each statement: its leading fragments, new, the where fragment, old.
        const auto renumber = [&](Statement head, const QString& where) {
            return head.text(newNo).sql(where).text(oldNo);
        };
        const QString whereCheckNo = QStringLiteral(" Where CheckNo = ");
        Correction c;
        c.freeTest = FreeTest{BillLookUp(newNo), QStringLiteral("單號重覆")};
        c.changes = {
            {renumber(Statement(QStringLiteral(" Update ORDERH ")).sql(QStringLiteral(" set CheckNo = ")), whereCheckNo),
             QStringLiteral("筆點單檔修改...")},
            {renumber(Statement(QStringLiteral(" UPDate ORDERI ")).sql(QStringLiteral(" set RefCheckNo = ")),
                      QStringLiteral(" Where RefCheckNo = ")),
             QStringLiteral("筆點單明細檔修改...")},
            {renumber(Statement(QStringLiteral(" Update INVOICE Set CheckNo = ")), whereCheckNo),
             QStringLiteral("筆發票修改...")},
            {renumber(Statement(QStringLiteral(" Update OCHECK ")).sql(QStringLiteral(" set CheckNo = ")), whereCheckNo),
             QStringLiteral("筆帳單修改...")},
        };
        c.action = QStringLiteral("帳單修改");
        c.auditMessage = QStringLiteral("單號:") + oldNo + QStringLiteral("->") + newNo;
        c.reload = [this] { ShowCheck(); };
        CorrectionRun(*this, c);
    });
}

void fmBrevix::cmdReset_Click()
{
    CommandScope scope(*this);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdReset_Click"), [&] {
        const auto selected = SelectedRow(*fgList, 1, kNoBill);
        if (!selected) return;
        const QString billNo = selected->second;
        const auto typed = AskNumber(QStringLiteral("請輸入新序號(數字):"));
        if (!typed) return;
        const QString digits = NumericDigits(*typed);
        const QString nextBill = BillNumber(billNo, BillSerialDigits(digits));

        Correction c;
        c.freeTest = FreeTest{BillLookUp(nextBill), QStringLiteral("下一張序號帳單已存在") + nextBill};
        c.changes = {
            {Statement(QStringLiteral("Update xxNo set NoNext = ")).number(digits)
                 .sql(QStringLiteral(" Where NoCode = 'CK'"))
                 .sql(QStringLiteral(" And NoBy = ")).text(NoBy(OpDate())),
             QString(), QStringLiteral("本日無帳單序號資料，未修改")},
        };
        c.action = QStringLiteral("CK號修改");
        c.auditMessage = QStringLiteral("下一張帳單序號改為") + QStringLiteral("->") + *typed;
        const QString shown = *typed;
        c.afterAudit = [this, shown] { txtNoNext->setText(shown); };
        c.doneMessage = QStringLiteral("修改完成");
        c.reload = [this] { ShowCheck(); };
        CorrectionRun(*this, c);
    });
}

void fmBrevix::cmdUpdateSeqNo_Click()
{
    CommandScope scope(*this);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdUpdateSeqNo_Click"), [&] {
        const auto selected = SelectedRow(*fg1, 2, kNoOrder);
        if (!selected) return;
        const QString tblName = fg1->textMatrix(selected->first, 1);
        const QString oldPid = selected->second;
        const auto typed = AskNumber(QStringLiteral("請輸入新番號(數字):"));
        if (!typed) return;
        const QString newPid = OrderNumber(tblName, *typed);
        const QString serial = NumericDigits(*typed);
        const QVariant day = OperationDay(*this);

        const auto renumber = [&](const QString& table) {
            return Statement(table).sql(QStringLiteral(" set OrderPID = ")).text(newPid)
                .sql(QStringLiteral(" , TblSeq = ")).number(serial)
                .sql(QStringLiteral(" Where OrderDate = ")).date(day)
                .sql(QStringLiteral("   AND OrderPID = ")).text(oldPid);
        };
        Correction c;
        c.freeTest = FreeTest{OrderLookUp(day, QStringLiteral("   AND OrderPID = "), newPid), QStringLiteral("桌次番號重覆") + newPid};
        c.changes = {
            {renumber(QStringLiteral(" Update ORDERH ")), QStringLiteral("筆點單檔修改...")},
            {renumber(QStringLiteral(" UPDate ORDERI ")), QStringLiteral("筆點單明細檔修改...")},
        };
        c.action = QStringLiteral("桌次修改");
        c.auditMessage = QStringLiteral("桌次:") + oldPid + QStringLiteral("->") + newPid;
        c.reload = [this] { ShowOrder(); };
        CorrectionRun(*this, c);
    });
}

void fmBrevix::cmdResetNextSeqNo_Click()
{
    CommandScope scope(*this);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdResetNextSeqNo_Click"), [&] {
        const auto selected = SelectedRow(*fg1, 2, kNoOrder);
        if (!selected) return;
        const int row = selected->first;
        const QString tblName = fg1->textMatrix(row, 1);
        const QString areaNo = fg1->textMatrix(row, 4);
        const QString tblNo = fg1->textMatrix(row, 5);
        const auto typed = AskNumber(QStringLiteral("請輸入新序號(數字):"));
        if (!typed) return;
        const QString digits = NumericDigits(*typed);
        const QString nextPid = OrderNumber(tblName, digits);

        Correction c;
        c.freeTest = FreeTest{OrderLookUp(OperationDay(*this), QStringLiteral("   AND OrderPID  = "), nextPid),
                              QStringLiteral("下一桌次號已存在:") + nextPid};
        c.changes = {
            {Statement(QStringLiteral("Update xxNo set NoNext = ")).number(digits)
                 .sql(QStringLiteral(" Where NoCode = ")).text(TableCode(areaNo, tblNo))
                 .sql(QStringLiteral(" And NoBy = ")).text(NoBy(OpDate())),
             QString(), QStringLiteral("本桌無桌次序號資料，未修改")},
        };
        c.action = QStringLiteral("CK號修改");
        c.auditMessage = QStringLiteral("下一張桌次序號改為") + QStringLiteral("->") + *typed;
        c.doneMessage = QStringLiteral("修改完成");
        c.reload = [this] { ShowOrder(); };
        CorrectionRun(*this, c);
    });
}

}  // namespace brevix
