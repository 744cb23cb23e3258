#pragma once
// What the window needs of the corrections: a working session on the store (CorrectionSession) with
// the five corrections of a business day, their history and their undo; the outcome of each, for
// the window to show; the rules for what the manager types; and the lists the window shows.
//
// The session decides, the window shows: nothing in here asks the user anything or shows a box.
// Keys are passed as the lists show them (a fixed-width column's blanks included, so that
// statements match the stored value).
#include "corrections/correctionJournal.h"
#include "db/statement.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

namespace brevix {

class Connection;

// The list a correction changes, which is shown again once it has run.
enum class Reload { None, Bills, Orders };

// What a correction (or an undo) came to, for the window to show in this order: the status texts,
// the next bill number in its box, the done text in the status line; then the refusal with the
// exclamation icon, or the failure at the command's boundary; then the list to show again.
struct CorrectionOutcome {
    QStringList status;                     // each change's count and message
    std::optional<QString> nextBillNumber;  // the next-bill-number box, after the counts
    QString done;                           // "修改完成", "復原完成": after the box
    QString refusal;                        // why nothing changed, when the correction was refused
    // A failure of the correction's own steps, after the store was left as it was (or, without
    // transactions, with the changes whose status texts are above). The window reports it as the
    // command's failure once it has shown the status texts.
    std::exception_ptr failure;
    Reload reload = Reload::None;           // the list to show again (None when refused or failed)
};

// Why what the manager typed for a new number is refused: "新單號格式錯誤" for a bill serial that is
// not three characters (threeCharacters; tested first), "請輸入數字" for anything but digits. None
// when it is taken.
std::optional<QString> TypedNumberRefusal(const QString& typed, bool threeCharacters = false);

// The sentence a question adds when the journal cannot keep the correction it asks for, so that the
// user knows before answering that it could not be undone.
inline const QString kCannotUndo = QStringLiteral("此修改無法寫入修改紀錄，完成後將無法復原。");

// The lists of the operation date: the bills ("RNo, CheckNo, CheckAmt, VipNo, PayType") and the
// table orders ("RNo, TblName, OrderPID, CheckNo, AreaNo, TblNo, OrderAmt").
Statement BillList(const QDate& opDate);
Statement OrderList(const QDate& opDate);

// True when entry can still be undone: it was written to the journal with its rows, it happened,
// it was not undone (nor is an undo of it unconfirmed), it is one of the five corrections (no
// undo itself), and nothing makes it one that can never be undone (notUndoable). Whether it is
// this store's is for the undo to say.
bool Undoable(const JournalEntry& entry);

// How the history lists entry's state: "已復原", "未確認", "無法復原" (with the reason after ":" where
// one is known), or nothing for a correction that can be undone.
QString ListedState(const JournalEntry& entry);

// A working session on a store: its connection, the correction journal (opened at its first use,
// JournalFile()), and this run's corrections the journal could not keep (listed in the history,
// never undone). The store's identity is asked of the store whenever a correction, the history or
// an undo needs it, outside any transaction.
class CorrectionSession {
public:
    // On the program's store connection, as it is at each call (StoreConnection()).
    CorrectionSession() = default;
    // On cnt, for as long as the session lives.
    explicit CorrectionSession(Connection& cnt) : fixed_(&cnt) {}
    CorrectionSession(const CorrectionSession&) = delete;
    CorrectionSession& operator=(const CorrectionSession&) = delete;

    Connection& store() const;

    // The next bill number of the operation date as the store holds it, empty when it has none.
    QString NextBillNumber(const QDate& opDate);
    // What deleting billNo takes with it, for the question: "點單 n 筆、明細 n 筆、發票 n 張".
    QString BillDeletionTakes(const QString& billNo);

    // Asked before each correction's question: kCannotUndo when the journal can't keep the rows the
    // correction would save (the journal can't be opened, a row can't be read or kept exactly),
    // empty when it can.
    QString BillDeletionNote(const QString& billNo);
    QString BillRenumberNote(const QString& billNo);
    QString NextBillNote(const QDate& opDate);
    QString OrderRenumberNote(const QString& orderPid, const QDate& opDate);
    QString NextTableNote(const QString& areaNo, const QString& tblNo, const QDate& opDate);

    // The five corrections, once what was typed has passed TypedNumberRefusal, on opDate.
    // Deletes the bill with its orders and items; its invoices lose their bill number.
    CorrectionOutcome DeleteBill(const QString& billNo, const QDate& opDate);
    // Gives the bill, its orders, items and invoices the number of oldNo with serial (three digits).
    CorrectionOutcome RenumberBill(const QString& oldNo, const QString& serial, const QDate& opDate);
    // Sets the next bill number of the operation date to typed (digits); billNo is the selected
    // bill, whose prefix the next bill shares.
    CorrectionOutcome ResetNextBill(const QString& billNo, const QString& typed, const QDate& opDate);
    // Gives the table order oldPid of the operation date, and its items, the number typed (digits)
    // of its table tblName.
    CorrectionOutcome RenumberOrder(const QString& tblName, const QString& oldPid, const QString& typed, const QDate& opDate);
    // Sets the next order number of table tblName (area areaNo, table tblNo) on the operation date
    // to typed (digits).
    CorrectionOutcome ResetNextTable(const QString& tblName, const QString& areaNo, const QString& tblNo, const QString& typed,
                                     const QDate& opDate);

    // The corrections of opDate on this store, newest first in the journal's order, with those of
    // this run that the journal could not keep. What can't be read is logged under "ReadJournal".
    std::vector<JournalEntry> History(const QDate& opDate);
    // The journal's entry id, when it has one. Throws when the journal can't be opened.
    std::optional<JournalEntry> Entry(qint64 id);
    // Undoes original, as a correction of its own run on opDate: an audit row "復原" with "復原:" and
    // the original message, "復原完成" in the status line, the original's list shown again. Refused
    // when original can never be undone or belongs to another store; nothing at all (an empty
    // outcome) when it can't be undone for another reason (Undoable).
    CorrectionOutcome Undo(const JournalEntry& original, const QDate& opDate);

    // This run's corrections that the journal could not keep.
    const UnjournaledCorrections& unjournaled() const { return unjournaled_; }

private:
    Connection* fixed_ = nullptr;
    UnjournaledCorrections unjournaled_;
};

}  // namespace brevix
