// A working session on a store: each correction, undo and question of the window goes through it
// to the store's connection, the journal and this run's unjournaled corrections.
#include "corrections/session.h"

#include "corrections/parts.h"
#include "db/connection.h"
#include "db/numbers.h"
#include "db/tables.h"
#include "platform/text.h"

namespace brevix {

namespace {

const QString kSerialFormat = QStringLiteral("新單號格式錯誤");
const QString kEnterNumber = QStringLiteral("請輸入數字");

}  // namespace

// Length is checked before digits, so with threeCharacters a wrong length is reported as
// kSerialFormat even when the text also has non-digits.
std::optional<QString> TypedNumberRefusal(const QString& typed, bool threeCharacters)
{
    if (threeCharacters && typed.size() != 3) return kSerialFormat;
    if (!AllDigits(typed)) return kEnterNumber;
    return std::nullopt;
}

// Lists the operation day's bills from OCHECK by check number; the day goes through OperationDay
// and is added with date() rather than spliced into the text.
Statement BillList(const QDate& opDate)
{
    return Statement(QStringLiteral("Select RNo, CheckNo, CheckAmt, VipNo, PayType"))
        .sql(QStringLiteral(" From OCHECK"))
        .sql(QStringLiteral(" Where CheckDate = "))
        .date(OperationDay(opDate))
        .sql(QStringLiteral(" Order BY CheckNo"));
}

// Lists the operation day's orders from ORDERH, ordered by area and then table name.
Statement OrderList(const QDate& opDate)
{
    return Statement(QStringLiteral("Select RNo, TblName, OrderPID, CheckNo, AreaNo, TblNo, OrderAmt "))
        .sql(QStringLiteral(" From ORDERH "))
        .sql(QStringLiteral(" Where OrderDate = "))
        .date(OperationDay(opDate))
        .sql(QStringLiteral(" Order BY AreaNo, TblName "));
}

// A fixed connection, when set, takes the place of StoreConnection() for every call of this
// session.
Connection& CorrectionSession::store() const
{
    return fixed_ ? *fixed_ : StoreConnection();
}

QString CorrectionSession::NextBillNumber(const QDate& opDate)
{
    // The code as a fixed fragment: the statement the lists' round trips are known by.
    const Statement next = Statement(QStringLiteral("Select NoNext From xxNo"))
                               .sql(QStringLiteral(" Where NoCode = '%1'").arg(kBillNoCode))
                               .sql(QStringLiteral("   And NoBy = "))
                               .text(NoBy(opDate));
    Recordset rs = store().execute(next);
    // No matching xxNo row gives an empty string.
    const QString number = rs.eof() ? QString() : rs.field(QStringLiteral("NoNext")).toString();
    rs.close();
    return number;
}

QString CorrectionSession::BillDeletionTakes(const QString& billNo)
{
    return brevix::BillDeletionTakes(store(), billNo);
}

namespace {

QString NoteOf(Connection& cnt, const std::vector<Capture>& saved)
{
    // Gives empty text when the rows a correction would save can be journaled, and kCannotUndo
    // otherwise; the notes work this out without running the correction.
    return JournalabilityOf(cnt, saved).journalable ? QString() : kCannotUndo;
}

}  // namespace

QString CorrectionSession::BillDeletionNote(const QString& billNo) { return NoteOf(store(), SavedOfBillDeletion(billNo)); }
QString CorrectionSession::BillRenumberNote(const QString& billNo) { return NoteOf(store(), SavedOfBill(billNo)); }
QString CorrectionSession::NextBillNote(const QDate& opDate) { return NoteOf(store(), SavedOfNextBill(opDate)); }

QString CorrectionSession::OrderRenumberNote(const QString& orderPid, const QDate& opDate)
{
    return NoteOf(store(), SavedOfOrder(orderPid, opDate));
}

QString CorrectionSession::NextTableNote(const QString& areaNo, const QString& tblNo, const QDate& opDate)
{
    return NoteOf(store(), SavedOfNextTable(areaNo, tblNo, opDate));
}

namespace {

// Runs the correction that build makes on cnt; a failure of its own steps is kept in the outcome,
// after what it showed.
template <class Build>
CorrectionOutcome Run(Connection& cnt, const QDate& opDate, UnjournaledCorrections& unjournaled, Build&& build)
{
    CorrectionOutcome outcome;
    try {
        // A build that returns nullopt runs nothing, and the outcome stays default.
        if (const std::optional<Correction> correction = build()) CorrectionRun(cnt, {opDate, unjournaled}, *correction, outcome);
    } catch (...) {
        outcome.failure = std::current_exception();
        outcome.reload = Reload::None;
    }
    return outcome;
}

}  // namespace

CorrectionOutcome CorrectionSession::DeleteBill(const QString& billNo, const QDate& opDate)
{
    // The builder is wrapped in std::optional to match what Run expects, since UndoOf can give
    // none.
    return Run(store(), opDate, unjournaled_, [&] { return std::optional(BillDeletion(billNo)); });
}

CorrectionOutcome CorrectionSession::RenumberBill(const QString& oldNo, const QString& serial, const QDate& opDate)
{
    return Run(store(), opDate, unjournaled_, [&] { return std::optional(BillRenumber(oldNo, serial)); });
}

CorrectionOutcome CorrectionSession::ResetNextBill(const QString& billNo, const QString& typed, const QDate& opDate)
{
    return Run(store(), opDate, unjournaled_, [&] { return std::optional(NextBillReset(billNo, typed, opDate)); });
}

CorrectionOutcome CorrectionSession::RenumberOrder(const QString& tblName, const QString& oldPid, const QString& typed,
                                                   const QDate& opDate)
{
    return Run(store(), opDate, unjournaled_, [&] { return std::optional(OrderRenumber(tblName, oldPid, typed, opDate)); });
}

CorrectionOutcome CorrectionSession::ResetNextTable(const QString& tblName, const QString& areaNo, const QString& tblNo,
                                                    const QString& typed, const QDate& opDate)
{
    return Run(store(), opDate, unjournaled_,
               [&] { return std::optional(NextTableReset(tblName, areaNo, tblNo, typed, opDate)); });
}

std::vector<JournalEntry> CorrectionSession::History(const QDate& opDate)
{
    return HistoryEntries(store(), opDate, unjournaled_);
}

std::optional<JournalEntry> CorrectionSession::Entry(qint64 id)
{
    // Reads from the journal, not from the store connection.
    return OpenJournal().entry(id);
}

CorrectionOutcome CorrectionSession::Undo(const JournalEntry& original, const QDate& opDate)
{
    // The connection is taken once, so UndoOf inside the lambda and Run work on the same
    // connection.
    Connection& cnt = store();
    return Run(cnt, opDate, unjournaled_, [&] { return UndoOf(cnt, original); });
}

}  // namespace brevix
