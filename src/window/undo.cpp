// Undo: any correction kept in the journal can be undone from the history window, as a correction
// of its own (one transaction, an audit row "復原" with "復原:" and the original message,
// "復原完成" in the status line, the list reloaded). Each command has its undo, a table of what
// differs run on the same course as the commands (CorrectionRun), checked again against the store
// at that moment: what the correction left must still be there, and what it freed must still be
// free. A refusal shows "無法復原:" and the reason, and changes nothing.
//
// The history also settles the journal's entries left pending (the program died between the
// entry and its mark, a mark was lost, the commit raised an error): an entry is done only when the
// audit row that committed with it is in the store (same user, workstation, action, message and
// time stamp, one row for each entry that claims it). Without that evidence it stays pending and
// is listed as unconfirmed, never offered for undo; nor is a correction whose undo is unconfirmed.
// What the store shows of the bills proves nothing: a number goes and comes back for many reasons.
#include "window/correctionRun.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "db/numbers.h"
#include "db/tables.h"
#include "messages/auditLog.h"
#include "platform/errorLog.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "window/frmHistory.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace brevix {

namespace {

const QString kRefused = QStringLiteral("無法復原:");
const QString kBillTaken = kRefused + QStringLiteral("單號已存在");
const QString kOrderTaken = kRefused + QStringLiteral("桌次番號已存在");
const QString kChanged = kRefused + QStringLiteral("資料已被修改");

// The columns that hold a bill's number, table by table.
const std::pair<const char*, const char*> kBillColumns[] = {
    {"OCHECK", "CheckNo"}, {"ORDERH", "CheckNo"}, {"ORDERI", "RefCheckNo"}, {"INVOICE", "CheckNo"}};

std::vector<SavedRow> SavedOf(const JournalEntry& entry, const QString& table)
{
    std::vector<SavedRow> rows;
    for (const SavedRow& row : entry.rows)
        if (row.table.compare(table, Qt::CaseInsensitive) == 0) rows.push_back(row);
    return rows;
}

// A number as the store keeps it in a column of that kind.
QVariant NumberOfKind(SavedValue::Kind kind, const QString& digits)
{
    switch (kind) {
    case SavedValue::Kind::Integer: return QVariant(digits.toLongLong());
    case SavedValue::Kind::Real: return QVariant(digits.toDouble());
    default: return QVariant(digits);
    }
}

// The rows as they are to be found now, after the correction: the given columns hold the given
// values. Text columns the correction wrote are compared without trailing blanks, since a
// fixed-width column pads what it was given.
std::vector<SavedRow> AfterCorrection(std::vector<SavedRow> rows, const std::map<QString, QString>& set)
{
    for (SavedRow& row : rows) {
        for (const auto& [column, value] : set) {
            SavedValue* v = row.find(column);
            if (!v) continue;
            if (v->kind == SavedValue::Kind::Text || v->kind == SavedValue::Kind::Null) {
                v->kind = SavedValue::Kind::Text;
                v->value = value;
            } else {
                v->value = NumberOfKind(v->kind, value);
            }
        }
    }
    return rows;
}

void TrimTrailing(std::vector<SavedRow>& rows, const std::map<QString, QString>& set)
{
    for (SavedRow& row : rows) {
        for (const auto& [column, value] : set) {
            SavedValue* v = row.find(column);
            if (!v || v->kind != SavedValue::Kind::Text) continue;
            QString text = v->value.toString();
            while (text.endsWith(QLatin1Char(' '))) text.chop(1);
            v->value = text;
        }
    }
}

// Refuses when the rows that captures find now are not those the correction left.
Guard StillAsLeft(std::vector<Capture> captures, std::vector<SavedRow> expected, std::map<QString, QString> set)
{
    TrimTrailing(expected, set);
    return {[captures, expected, set](Connection& cnt) {
                std::vector<SavedRow> now;
                for (const Capture& capture : captures) {
                    std::vector<SavedRow> rows = capture(cnt);
                    now.insert(now.end(), rows.begin(), rows.end());
                }
                TrimTrailing(now, set);
                return !SameRows(now, expected);
            },
            kChanged};
}

std::optional<QString> RunningNumber(const QString& code, const QString& noBy)
{
    Recordset rs = StoreConnection().execute(Statement(QStringLiteral("Select NoNext From xxNo Where NoCode = ")).text(code)
                                                 .sql(QStringLiteral(" And NoBy = ")).text(noBy));
    std::optional<QString> value;
    if (!rs.eof()) value = rs.text(0);
    rs.close();
    return value;
}

// ---- one undo per command ----------------------------------------------------------------------

// The deleted bill, its orders and its items go back as they were; the invoices it detached get
// its number back, those whose number is still empty.
void UndoBillDeletion(fmBrevix& window, const JournalEntry& e, Correction& c)
{
    const QString bill = e.params.value(QStringLiteral("bill"));
    c.guards = {FreeTest(BillLookUp(bill), kBillTaken)};
    for (const QString& table : {QStringLiteral("OCHECK"), QStringLiteral("ORDERH"), QStringLiteral("ORDERI")}) {
        for (const SavedRow& row : SavedOf(e, table))
            c.changes.emplace_back([row](Connection& cnt) {
                InsertRow(cnt, row);
                return 1L;
            });
    }
    for (const SavedRow& invoice : SavedOf(e, QStringLiteral("INVOICE"))) {
        const SavedValue* number = invoice.find(QStringLiteral("CheckNo"));
        if (!number) continue;
        QVariantList match;
        const QString where = QStringLiteral(" WHERE CheckNo = ''") + MatchRow(invoice, {QStringLiteral("CheckNo")}, match);
        c.journal.captures.push_back([where, match](Connection& cnt) {
            return ReadRows(cnt, QStringLiteral("INVOICE"), where, match);
        });
        const QVariant value = number->bound();
        c.changes.emplace_back([where, match, value](Connection& cnt) {
            long affected = 0;
            cnt.executePrepared(QStringLiteral("UPDATE INVOICE SET CheckNo = ?") + where, QVariantList{value} + match,
                                &affected);
            return affected;
        });
    }
    c.reload = [&window] { window.ShowCheck(); };
}

// The bill, its orders, items and invoices go back to the old number.
void UndoBillRenumber(fmBrevix& window, const JournalEntry& e, Correction& c)
{
    const QString oldNo = e.params.value(QStringLiteral("old"));
    const QString newNo = e.params.value(QStringLiteral("new"));
    std::vector<SavedRow> left;
    for (const auto& [table, column] : kBillColumns) {
        std::vector<SavedRow> rows =
            AfterCorrection(SavedOf(e, QLatin1String(table)), {{QLatin1String(column), newNo}});
        left.insert(left.end(), rows.begin(), rows.end());
    }
    c.guards = {FreeTest(BillLookUp(oldNo), kBillTaken),
                StillAsLeft(BillRows(newNo), left, {{QStringLiteral("CheckNo"), newNo}, {QStringLiteral("RefCheckNo"), newNo}})};
    c.journal.captures = BillRows(newNo);
    for (const auto& [table, column] : kBillColumns) {
        const QString set = QStringLiteral(" Update %1 set %2 = ").arg(QLatin1String(table), QLatin1String(column));
        const QString where = QStringLiteral(" Where %1 = ").arg(QLatin1String(column));
        c.changes.emplace_back(Statement(set).text(oldNo).sql(where).text(newNo), QString());
    }
    c.reload = [&window] { window.ShowCheck(); };
}

// A running number goes back to what it was, as long as it still holds what the reset stored.
void UndoNumberReset(fmBrevix& window, const JournalEntry& e, Correction& c, bool bills)
{
    const QString code = e.params.value(QStringLiteral("code"));
    const QString noBy = e.params.value(QStringLiteral("noBy"));
    const QString stored = e.params.value(QStringLiteral("stored"));
    const std::vector<SavedRow> saved = SavedOf(e, QStringLiteral("xxNo"));
    const SavedValue* before = saved.empty() ? nullptr : saved.front().find(QStringLiteral("NoNext"));
    if (!before) throw RunError(kErrUnspecified, QStringLiteral("The journal keeps no running number of %1 %2").arg(code, noBy));
    c.journal.captures = NumberRow(code, noBy);
    // The POS has issued numbers since when the row holds another number now.
    c.guards = {{[code, noBy, stored](Connection&) {
                     const std::optional<QString> now = RunningNumber(code, noBy);
                     return !now || NumericDigits(*now) != stored;
                 },
                 kChanged}};
    const QVariant value = before->bound();
    const QVariant now = NumberOfKind(before->kind, stored);
    c.changes.emplace_back(
        [code, noBy, value, now](Connection& cnt) {
            long affected = 0;
            cnt.executePrepared(QStringLiteral("UPDATE xxNo SET NoNext = ? WHERE NoCode = ? AND NoBy = ? AND NoNext = ?"),
                                {value, code, noBy, now}, &affected);
            return affected;
        },
        kChanged);
    if (bills) c.reload = [&window] { window.ShowCheck(); };
    else c.reload = [&window] { window.ShowOrder(); };
}

// The order and its items go back to the old number and their serials.
void UndoOrderRenumber(fmBrevix& window, const JournalEntry& e, Correction& c)
{
    const QString oldPid = e.params.value(QStringLiteral("old"));
    const QString newPid = e.params.value(QStringLiteral("new"));
    const QString seq = e.params.value(QStringLiteral("seq"));
    const QVariant day = e.opDate.isValid() ? QVariant(QDateTime(e.opDate, QTime(0, 0))) : QVariant();
    std::vector<SavedRow> left;
    for (const QString& table : {QStringLiteral("ORDERH"), QStringLiteral("ORDERI")}) {
        std::vector<SavedRow> rows =
            AfterCorrection(SavedOf(e, table), {{QStringLiteral("OrderPID"), newPid}, {QStringLiteral("TblSeq"), seq}});
        left.insert(left.end(), rows.begin(), rows.end());
    }
    c.guards = {FreeTest(OrderLookUp(day, QStringLiteral("   AND OrderPID = "), oldPid), kOrderTaken),
                StillAsLeft(OrderRows(day, newPid), left, {{QStringLiteral("OrderPID"), newPid}})};
    c.journal.captures = OrderRows(day, newPid);
    for (const QString& table : {QStringLiteral("ORDERH"), QStringLiteral("ORDERI")}) {
        // Each row gets its own serial back: one statement for each serial the rows had (one,
        // unless the store held items whose serial differed from their order's).
        std::map<QString, std::vector<SavedRow>> bySerial;
        for (const SavedRow& row : SavedOf(e, table)) {
            const SavedValue* serial = row.find(QStringLiteral("TblSeq"));
            bySerial[serial ? serial->key() : QString()].push_back(row);
        }
        for (const auto& [key, rows] : bySerial) {
            const SavedValue* serial = rows.front().find(QStringLiteral("TblSeq"));
            const QVariant serialValue = serial ? serial->bound() : QVariant(QMetaType::fromType<QString>());
            if (bySerial.size() == 1 && serial && serial->kind == SavedValue::Kind::Integer) {
                c.changes.emplace_back(Statement(QStringLiteral(" Update %1 set OrderPID = ").arg(table)).text(oldPid)
                                           .sql(QStringLiteral(" , TblSeq = ")).number(serial->value.toLongLong())
                                           .sql(QStringLiteral(" Where OrderDate = ")).date(day)
                                           .sql(QStringLiteral("   AND OrderPID = ")).text(newPid),
                                       QString());
                continue;
            }
            for (const SavedRow& row : rows) {
                QVariantList match;
                QString where = QStringLiteral(" WHERE OrderPID = ?")
                    + MatchRow(row, {QStringLiteral("OrderPID"), QStringLiteral("TblSeq")}, match);
                // A server's date is left out of the match above; the order's day is not.
                const SavedValue* date = row.find(QStringLiteral("OrderDate"));
                if (date && (date->kind == SavedValue::Kind::DateTime || date->kind == SavedValue::Kind::Date)) {
                    where += QStringLiteral(" AND OrderDate = ?");
                    match << date->bound();
                }
                c.changes.emplace_back(
                    [table, where, match, oldPid, newPid, serialValue](Connection& cnt) {
                        long affected = 0;
                        cnt.executePrepared(QStringLiteral("UPDATE %1 SET OrderPID = ?, TblSeq = ?").arg(table) + where,
                                            QVariantList{oldPid, serialValue, newPid} + match, &affected);
                        return affected;
                    },
                    kChanged);
            }
        }
    }
    c.reload = [&window] { window.ShowOrder(); };
}

using UndoPlan = std::function<void(fmBrevix&, const JournalEntry&, Correction&)>;

const std::map<QString, UndoPlan>& UndoPlans()
{
    static const std::map<QString, UndoPlan> plans = {
        {journal::kBillDeletion, UndoBillDeletion},
        {journal::kBillRenumber, UndoBillRenumber},
        {journal::kNextBillReset, [](fmBrevix& w, const JournalEntry& e, Correction& c) { UndoNumberReset(w, e, c, true); }},
        {journal::kOrderRenumber, UndoOrderRenumber},
        {journal::kNextTableReset, [](fmBrevix& w, const JournalEntry& e, Correction& c) { UndoNumberReset(w, e, c, false); }},
    };
    return plans;
}

// ---- did a correction happen? -----------------------------------------------------------------

const QString kReadJournal = QStringLiteral("ReadJournal");

// Settles e, pending, as done when the store holds its audit row: one row of its kind and stamp
// for each entry of that kind and stamp that is done or pending, since one row proves one
// commit, and with fewer rows which of them committed is unknown. Otherwise it stays pending.
void Settle(JournalEntry& e, CorrectionJournal& journal)
{
    if (e.auditStamp.isEmpty()) return;   // no audit row was read back: nothing can prove it
    const std::vector<QString> stamps = AuditStamps(e.userId, e.workstation, e.action, e.message);
    const auto rows = std::count(stamps.begin(), stamps.end(), e.auditStamp);
    long claimed = 0;
    for (const JournalEntry& other : journal.alike(e))
        if (other.state == JournalState::Done || other.state == JournalState::Undone || other.state == JournalState::Pending)
            ++claimed;
    if (rows < claimed) return;
    e.state = JournalState::Done;
    // A mark that can't be written now is written by a later settling.
    Logged(QStringLiteral("MarkJournal"), [&] { journal.setState(e.id, JournalState::Done, JournalWait::None); });
}

// How entries are listed: pending ones as unconfirmed, and a correction as undone only when its
// undo is done, as unconfirmed while that is; failed ones not at all.
void ListStates(std::vector<JournalEntry>& entries)
{
    std::map<qint64, JournalState> undoneBy;   // a correction, and how its undo stands
    for (const JournalEntry& e : entries) {
        if (e.undoOf == 0 || e.state == JournalState::Failed) continue;
        JournalState& undo = undoneBy.try_emplace(e.undoOf, e.state).first->second;
        if (e.state == JournalState::Done) undo = JournalState::Done;
    }
    for (JournalEntry& e : entries) {
        const auto undo = undoneBy.find(e.id);
        if (undo != undoneBy.end()) e.state = undo->second == JournalState::Done ? JournalState::Undone : JournalState::Unconfirmed;
        else if (e.state == JournalState::Pending) e.state = JournalState::Unconfirmed;
    }
    std::erase_if(entries, [](const JournalEntry& e) { return e.state == JournalState::Failed; });
}

}  // namespace

std::vector<JournalEntry> fmBrevix::HistoryEntries()
{
    const QString store = MaskPasswords(StoreConnection().connectionString());
    std::vector<JournalEntry> listed;
    CorrectionJournal* journal = nullptr;
    // A journal that can't be opened or read is logged; the history then lists what this run could
    // not keep in it.
    if (Logged(kReadJournal, [&] { journal = &OpenJournal(); }))
        Logged(kReadJournal, [&] { listed = journal->entries(store, OpDate()); });
    for (JournalEntry& e : listed)
        if (e.state == JournalState::Pending) Logged(kReadJournal, [&] { Settle(e, *journal); });
    ListStates(listed);
    // The journal's order (newest, the highest id, first), with this run's entries that have no id
    // after the last entry it wrote before them.
    std::vector<JournalEntry> merged;
    auto next = listed.begin();
    for (auto e = unjournaled_.rbegin(); e != unjournaled_.rend(); ++e) {
        if (e->store != store || e->opDate != OpDate()) continue;
        while (next != listed.end() && next->id > e->after) merged.push_back(std::move(*next++));
        merged.push_back(*e);
    }
    merged.insert(merged.end(), std::make_move_iterator(next), std::make_move_iterator(listed.end()));
    return merged;
}

void fmBrevix::mnuHistory_Click()
{
    if (commandRunning_) return;
    Reported(QStringLiteral("mnuHistory_Click"), [&] {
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
    CommandScope scope(*this);
    if (!scope.entered()) return;
    Reported(QStringLiteral("frmHistory_cmdUndo_Click"), [&] {
        const std::optional<JournalEntry> original = OpenJournal().entry(id);
        if (!original || !frmHistory::Undoable(*original)) return;
        const auto plan = UndoPlans().find(original->command);
        if (plan == UndoPlans().end()) return;
        if (MsgBox(QStringLiteral("確定要復原這筆修改嗎?") + QLatin1Char('\n') + original->message, MsgIcon::Question,
                   MsgButtons::YesNo) != MsgResult::Yes)
            return;

        Correction c;
        c.journal.command = journal::kUndo;
        c.journal.undoOf = original->id;
        c.journal.params = original->params;
        plan->second(*this, *original, c);
        c.action = QStringLiteral("復原");
        c.auditMessage = QStringLiteral("復原:") + original->message;
        c.doneMessage = QStringLiteral("復原完成");
        CorrectionRun(*this, c);
    });
}

}  // namespace brevix
