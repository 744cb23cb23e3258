// The five correction commands of the main window: bill deletion, bill number change, next bill
// number reset, table order number change and next table order number reset.
//
// They share one course (CorrectionRun below): after the command has read the selected row and
// checked what the user typed, its statements run in one transaction on gCNT. Its guards first
// test what must hold (a new number is free); then each change runs, and the audit record
// is written behind a savepoint in the same transaction, so that the correction and its record
// commit together, or neither does. The first failure rolls everything back and is reported
// under the command's name: no audit record, no reload, and nothing of it left in the status
// line. Only after the commit does the status line show each change's count and message, with its
// beeps and pause: the tills wait for the store's write lock while the transaction holds it, and
// the transaction holds it only for the statements. Then the list is reloaded.
//
// Before the first change, the rows it is about to delete or change are read whole inside the
// transaction (behind a savepoint on a server, where a failed read would abort the transaction);
// after the audit row, the entry is written to the correction journal with the rows and the audit
// row's time stamp, on disk before the store commits. It is marked done after the commit, or
// failed after a rollback; an error at the commit leaves it pending, since the server may have
// committed, and the history settles it by its audit row (undo.cpp). Inside the transaction the
// journal never waits for a lock on it: a journal that cannot be written or read at once is
// logged and the correction goes on, and the history lists it as one that cannot be undone. An
// undo's own entry, and the mark that its correction is undone, are written before its
// transaction begins; when they can't be, the undo is refused before it touches the store.
//
// A database without savepoints gets the audit record after the commit, as a statement of its
// own; a driver without transactions runs the statements one by one, each shown as it ran.
#include "window/correctionRun.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/waitCursor.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "db/numbers.h"
#include "db/statement.h"
#include "db/tables.h"
#include "messages/auditLog.h"
#include "messages/statusLine.h"
#include "messages/users.h"
#include "platform/clock.h"
#include "platform/errorLog.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "window/correctionJournal.h"

#include <QDateTime>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brevix {

namespace {

const QString kNoBill = QStringLiteral("請選擇一筆帳單");
const QString kNoOrder = QStringLiteral("請選擇桌次");
const QString kEnterNumber = QStringLiteral("請輸入數字");

const QString kWriteJournal = QStringLiteral("WriteJournal");
const QString kMarkJournal = QStringLiteral("MarkJournal");

// The tables a correction reads, tests and changes. A server runs it at read committed: every
// statement sees what the tills committed before it, so a row a till adds between the journal's
// read and the statement that deletes it would be deleted unsaved, and a number found free could be
// taken before the change. Each correction therefore takes these tables' write lock first, as
// SQLite's BEGIN IMMEDIATE does: the tills' readers go on, their writes wait for the commit (the
// statements only; the status line's pauses come after it).
void LockCorrectionTables(Connection& cnt)
{
    const QString product = cnt.product();
    if (product == QLatin1String("PostgreSQL")) {
        cnt.execute(QStringLiteral("LOCK TABLE OCHECK, ORDERH, ORDERI, INVOICE, xxNo IN SHARE ROW EXCLUSIVE MODE"));
    } else if (product == QLatin1String("Microsoft SQL Server")) {
        // An update lock on the whole table, held to the commit: readers go on, writers wait.
        for (const char* table : {"OCHECK", "ORDERH", "ORDERI", "INVOICE", "xxNo"})
            cnt.execute(QStringLiteral("SELECT TOP 1 1 FROM %1 WITH (UPDLOCK, TABLOCK, HOLDLOCK)").arg(QLatin1String(table))).close();
    }
}

// Ends the transaction of a correction that changes nothing, then shows why.
void Refuse(Connection& cnt, bool transactional, const QString& refusal)
{
    if (transactional) cnt.rollbackTrans();
    MsgBox(refusal, MsgIcon::Exclamation);
}

// The journal's part of one correction: its entry, written before the commit when the journal
// can be written, then marked with how the correction ended.
class JournalStep {
public:
    JournalStep(fmBrevix& window, const Correction& correction, const Connection& cnt) : window_(window)
    {
        const JournalPlan& plan = correction.journal;
        entry_.time = Now();
        entry_.userId = gUserID;
        entry_.workstation = gWSID;
        entry_.command = plan.command;
        entry_.action = correction.action;
        entry_.message = correction.auditMessage;
        entry_.store = MaskPasswords(cnt.connectionString());
        entry_.opDate = window.OpDate();
        entry_.params = plan.params;
        entry_.undoOf = plan.undoOf;
        // Opened (or its file created) before the store's transaction, where it may wait.
        if (!entry_.command.isEmpty()) Logged(kWriteJournal, [&] { journal_ = &OpenJournal(); });
    }

    // An undo's entry, with the mark that its correction is undone, on disk before the undo
    // touches the store; the refusal when they could not be written.
    std::optional<QString> begin()
    {
        if (entry_.undoOf == 0) return std::nullopt;
        const QString refused = QStringLiteral("無法復原:");
        if (!journal_ || !Logged(kWriteJournal, [&] { entry_.id = journal_->addUndo(entry_); }))
            return refused + QStringLiteral("修改紀錄無法寫入");
        if (entry_.id == 0) return refused + QStringLiteral("已復原或未確認");
        window_.NoteJournaled(entry_.id);
        return std::nullopt;
    }

    // Reads the rows the correction is about to change. A failure of the read is the journal's:
    // the correction goes on without an entry.
    void capture(Connection& cnt, const JournalPlan& plan)
    {
        if (!journal_) return;
        captured_ = readBehindSavepoint(cnt, [&] {
            for (const Capture& capture : plan.captures) append(entry_.rows, capture(cnt));
        });
    }

    // Reads the rows as the correction's statements (and the store's triggers) left them, which an
    // undo compares the store with; a failure is the journal's, as above.
    void captureAfter(Connection& cnt, const JournalPlan& plan)
    {
        if (!journal_ || !captured_ || plan.after.empty()) return;
        captured_ = readBehindSavepoint(cnt, [&] {
            for (const AfterCapture& capture : plan.after) append(entry_.after, capture(cnt, entry_.rows));
        });
    }

    // Writes the entry (an undo's: its rows and stamp) with the audit row's stamp, without waiting
    // for the journal; a failure is only logged.
    void write(const std::optional<QString>& auditStamp)
    {
        entry_.auditStamp = auditStamp.value_or(QString());
        if (entry_.id != 0) {
            Logged(kWriteJournal, [&] { journal_->complete(entry_.id, entry_.rows, entry_.after, entry_.auditStamp); });
            return;
        }
        if (!journal_ || !captured_) return;
        Logged(kWriteJournal, [&] { entry_.id = journal_->add(entry_, JournalWait::None); });
        if (entry_.id != 0) window_.NoteJournaled(entry_.id);
    }

    // The correction committed: its entry is done, or, when none could be written, the window
    // keeps it as one that cannot be undone.
    void done()
    {
        if (entry_.command.isEmpty()) return;
        if (entry_.id == 0) {
            entry_.rows.clear();
            entry_.state = JournalState::Done;
            window_.NoteUnjournaled(entry_);
            return;
        }
        Logged(kMarkJournal, [&] { journal_->setState(entry_.id, JournalState::Done); });
    }

    // The correction was rolled back or refused; an entry left pending is settled later anyway.
    void failed()
    {
        if (entry_.id == 0) return;
        Ignored([&] { journal_->setState(entry_.id, JournalState::Failed); });
    }

private:
    static void append(std::vector<SavedRow>& to, std::vector<SavedRow> rows)
    {
        to.insert(to.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }

    // Runs read, a read of the store for the journal, behind a savepoint on a server, where a failed
    // statement would abort the whole transaction; true when it succeeded, else it is logged.
    static bool readBehindSavepoint(Connection& cnt, const std::function<void()>& read)
    {
        const SavepointStatements savepoints = cnt.savepoints();
        const bool behindSavepoint = savepoints.any() && !cnt.keepsDatesAsText();
        const QString savepoint = QStringLiteral(" BrevixJournal");
        if (behindSavepoint) cnt.execute(savepoints.set + savepoint);
        const bool ok = Logged(kWriteJournal, read);
        if (!ok && behindSavepoint) cnt.execute(savepoints.rollBackTo + savepoint);
        return ok;
    }

    fmBrevix& window_;
    JournalEntry entry_;
    CorrectionJournal* journal_ = nullptr;
    bool captured_ = false;
};

}  // namespace

Capture RowsOf(const QString& table, const Statement& where)
{
    return [table, where](Connection& cnt) { return ReadRows(cnt, table, where); };
}

std::vector<AfterCapture> AfterRows(std::vector<Capture> captures)
{
    std::vector<AfterCapture> after;
    for (Capture& capture : captures)
        after.push_back([capture = std::move(capture)](Connection& cnt, const std::vector<SavedRow>&) { return capture(cnt); });
    return after;
}

AfterCapture DetachedInvoices()
{
    return [](Connection& cnt, const std::vector<SavedRow>& before) {
        const QString table = QStringLiteral("INVOICE");
        const QStringList keys = KeyColumns(cnt, table);
        std::vector<SavedRow> after;
        for (const SavedRow& invoice : before) {
            if (invoice.table.compare(table, Qt::CaseInsensitive) != 0) continue;
            QVariantList values;
            const QString where = QStringLiteral(" WHERE CheckNo = ''")
                + MatchIdentity(cnt, invoice, keys, {QStringLiteral("CheckNo")}, values);
            std::vector<SavedRow> rows = ReadRows(cnt, table, where, values);
            after.insert(after.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
        return after;
    };
}

Guard FreeTest(const Statement& query, const QString& refusal)
{
    return {[query](Connection& cnt) {
                Recordset found = cnt.execute(query);
                const bool taken = found.isOpen() && !found.eof();
                if (found.isOpen()) found.close();
                return taken;
            },
            refusal};
}

QVariant OperationDay(const fmBrevix& window)
{
    const QDate day = window.OpDate();
    if (!day.isValid()) return QVariant();
    return QDateTime(day, QTime(0, 0));
}

Statement BillLookUp(const QString& billNo)
{
    return Statement(QStringLiteral("Select * from OCHECK ")).sql(QStringLiteral(" Where CheckNo = ")).text(billNo);
}

Statement OrderLookUp(const QVariant& day, const QString& pidFragment, const QString& orderPid)
{
    return Statement(QStringLiteral("Select * from ORDERH "))
        .sql(QStringLiteral(" Where OrderDate = ")).date(day)
        .sql(pidFragment).text(orderPid);
}

std::vector<Capture> BillRows(const QString& billNo)
{
    const auto where = [&](const char* column) {
        return Statement(QStringLiteral(" Where %1 = ").arg(QLatin1String(column))).text(billNo);
    };
    return {RowsOf(QStringLiteral("OCHECK"), where("CheckNo")), RowsOf(QStringLiteral("ORDERH"), where("CheckNo")),
            RowsOf(QStringLiteral("ORDERI"), where("RefCheckNo")), RowsOf(QStringLiteral("INVOICE"), where("CheckNo"))};
}

std::vector<Capture> OrderRows(const QVariant& day, const QString& orderPid)
{
    const Statement where = Statement(QStringLiteral(" Where OrderDate = ")).date(day)
                                .sql(QStringLiteral("   AND OrderPID = ")).text(orderPid);
    return {RowsOf(QStringLiteral("ORDERH"), where), RowsOf(QStringLiteral("ORDERI"), where)};
}

std::vector<Capture> NumberRow(const QString& code, const QString& noBy)
{
    return {RowsOf(QStringLiteral("xxNo"), Statement(QStringLiteral(" Where NoCode = ")).text(code)
                                               .sql(QStringLiteral(" And NoBy = ")).text(noBy))};
}

qint64 CountRows(const QString& table, const QString& column, const QString& value)
{
    Recordset rs = StoreConnection().execute(
        Statement(QStringLiteral("Select COUNT(*) From %1 Where %2 = ").arg(table, column)).text(value));
    const qint64 n = rs.eof() ? 0 : rs.field(0).toLongLong();
    rs.close();
    return n;
}

void CorrectionRun(fmBrevix& window, const Correction& correction)
{
    const WaitCursor busy;
    Connection& cnt = StoreConnection();
    const bool transactional = cnt.supportsTransactions();
    const bool auditInside = transactional && AuditBehindSavepoint(cnt);
    QStringList shown;   // the status messages, shown once the transaction has ended
    JournalStep journal(window, correction, cnt);
    if (const std::optional<QString> refusal = journal.begin()) {
        MsgBox(*refusal, MsgIcon::Exclamation);
        return;
    }
    // A failure from here on leaves the store as it was, unless it comes at the commit (the server
    // may have committed) or without a transaction (what ran, stands).
    bool undecided = !transactional;
    if (transactional) cnt.beginTrans();
    try {
        if (transactional) LockCorrectionTables(cnt);
        for (const Guard& guard : correction.guards) {
            if (!guard.refuses(cnt)) continue;
            journal.failed();
            return Refuse(cnt, transactional, guard.refusal);
        }
        journal.capture(cnt, correction.journal);
        for (const Change& change : correction.changes) {
            const bool counted = !change.message.isEmpty() || !change.noRowRefusal.isEmpty();
            long affected = 0;
            if (change.run) affected = change.run(cnt);
            else cnt.execute(change.statement, counted ? &affected : nullptr);
            if (!change.noRowRefusal.isEmpty() && affected == 0) {
                if (!undecided) journal.failed();
                return Refuse(cnt, transactional, change.noRowRefusal);
            }
            if (change.message.isEmpty()) continue;
            const QString message = QString::number(affected) + change.message;
            // Without a transaction each change stands as soon as it ran.
            if (transactional) shown << message;
            else DispElaMsg(*window.elaMsg, message);
        }
        journal.captureAfter(cnt, correction.journal);
        std::optional<QString> auditStamp;
        if (auditInside) auditStamp = WriteAPLogBehindSavepoint(ProgramFileName(), correction.action, correction.auditMessage);
        journal.write(auditStamp);
        undecided = true;
        if (transactional) cnt.commitTrans();
    } catch (const Refusal& refusal) {
        journal.failed();
        return Refuse(cnt, transactional, refusal.text);
    } catch (...) {
        // The driver may have ended the transaction already; the first failure is what counts.
        // The panel keeps what it showed: none of this correction happened.
        if (transactional) Ignored([&] { cnt.rollbackTrans(); });
        if (!undecided) journal.failed();
        throw;
    }
    journal.done();
    if (!auditInside) WriteAPLog(ProgramFileName(), correction.action, correction.auditMessage);
    for (const QString& message : shown) DispElaMsg(*window.elaMsg, message);
    if (correction.afterAudit) correction.afterAudit();
    if (!correction.doneMessage.isEmpty()) DispElaMsg(*window.elaMsg, correction.doneMessage);
    if (correction.reload) correction.reload();
}

namespace {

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
    if (!AllDigits(typed)) {
        MsgBox(kEnterNumber, MsgIcon::Exclamation);
        return std::nullopt;
    }
    return typed;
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
        // What goes with the bill, counted just before the question.
        const QString takes = QStringLiteral("點單 %1 筆、明細 %2 筆、發票 %3 張")
                                  .arg(CountRows(QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), billNo))
                                  .arg(CountRows(QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), billNo))
                                  .arg(CountRows(QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), billNo));
        if (MsgBox(QStringLiteral("刪除帳單號碼:") + TrimTrailingBlanks(billNo) + QLatin1Char('\n') + takes, MsgIcon::Question,
                   MsgButtons::YesNo) != MsgResult::Yes)
            return;

        Correction c;
        c.journal = {journal::kBillDeletion, {{QStringLiteral("bill"), TrimBlanks(billNo)}}, BillRows(billNo), 0,
                     {DetachedInvoices()}};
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
        c.auditMessage = QStringLiteral("單號:") + TrimTrailingBlanks(billNo);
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
        c.guards = {FreeTest(BillLookUp(newNo), QStringLiteral("單號重覆"))};
        c.journal = {journal::kBillRenumber,
                     {{QStringLiteral("old"), TrimBlanks(oldNo)}, {QStringLiteral("new"), TrimBlanks(newNo)}},
                     BillRows(oldNo), 0, AfterRows(BillRows(newNo))};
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
        c.auditMessage = QStringLiteral("單號:") + TrimTrailingBlanks(oldNo) + QStringLiteral("->") + newNo;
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
        c.guards = {FreeTest(BillLookUp(nextBill), QStringLiteral("下一張序號帳單已存在") + nextBill)};
        c.journal = {journal::kNextBillReset,
                     {{QStringLiteral("code"), kBillNoCode}, {QStringLiteral("noBy"), NoBy(OpDate())},
                      {QStringLiteral("stored"), digits}, {QStringLiteral("prefix"), BillPrefix(billNo)}},
                     NumberRow(kBillNoCode, NoBy(OpDate())), 0, AfterRows(NumberRow(kBillNoCode, NoBy(OpDate())))};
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
        c.guards = {FreeTest(OrderLookUp(day, QStringLiteral("   AND OrderPID = "), newPid), QStringLiteral("桌次番號重覆") + newPid)};
        c.journal = {journal::kOrderRenumber,
                     {{QStringLiteral("old"), TrimBlanks(oldPid)}, {QStringLiteral("new"), TrimBlanks(newPid)},
                      {QStringLiteral("seq"), serial}},
                     OrderRows(day, oldPid), 0, AfterRows(OrderRows(day, newPid))};
        c.changes = {
            {renumber(QStringLiteral(" Update ORDERH ")), QStringLiteral("筆點單檔修改...")},
            {renumber(QStringLiteral(" UPDate ORDERI ")), QStringLiteral("筆點單明細檔修改...")},
        };
        c.action = QStringLiteral("桌次修改");
        c.auditMessage = QStringLiteral("桌次:") + TrimTrailingBlanks(oldPid) + QStringLiteral("->") + newPid;
        c.reload = [this] { ShowOrder(); };
        CorrectionRun(*this, c);
    });
}

void fmBrevix::cmdResetNextSeqNo_Click()
{
    CommandScope scope(*this);
    if (!scope.entered()) return;
    Reported(QStringLiteral("fmBrevix_cmdResetNextSeqNo_Click"), [&] {
        // The reset reads the row's table (its name, area and number), not its order number.
        const auto selected = SelectedRow(*fg1, 1, kNoOrder);
        if (!selected) return;
        const int row = selected->first;
        const QString tblName = selected->second;
        const QString areaNo = fg1->textMatrix(row, 4);
        const QString tblNo = fg1->textMatrix(row, 5);
        const auto typed = AskNumber(QStringLiteral("請輸入新序號(數字):"));
        if (!typed) return;
        const QString digits = NumericDigits(*typed);
        const QString nextPid = OrderNumber(tblName, digits);

        const QString code = TableCode(areaNo, tblNo);
        Correction c;
        c.guards = {FreeTest(OrderLookUp(OperationDay(*this), QStringLiteral("   AND OrderPID  = "), nextPid),
                             QStringLiteral("下一桌次號已存在:") + nextPid)};
        c.journal = {journal::kNextTableReset,
                     {{QStringLiteral("code"), code}, {QStringLiteral("noBy"), NoBy(OpDate())},
                      {QStringLiteral("stored"), digits}, {QStringLiteral("table"), TrimTrailingBlanks(tblName)}},
                     NumberRow(code, NoBy(OpDate())), 0, AfterRows(NumberRow(code, NoBy(OpDate())))};
        c.changes = {
            {Statement(QStringLiteral("Update xxNo set NoNext = ")).number(digits)
                 .sql(QStringLiteral(" Where NoCode = ")).text(code)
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
