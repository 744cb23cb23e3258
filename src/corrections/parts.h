#pragma once
// The building blocks of the corrections, for this area's own files only (the window includes
// corrections/session.h): the one course every correction runs, the five commands and their undos
// alike (each command is a table of what differs, Correction; CorrectionRun does the rest), the
// five commands, the history and the undo.
#include "corrections/correctionJournal.h"
#include "corrections/savedRows.h"
#include "corrections/session.h"
#include "db/statement.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace brevix {

class Connection;

// One change of a correction: its statement (or, where a statement can't carry the values
// exactly, code that runs its own and gives the rows it changed) and the message that follows
// its count of affected rows in the status line. A change with neither a message nor a refusal
// is executed without asking for a count. With a refusal, a change that touches no row undoes the
// correction, which then shows the refusal instead of claiming a change that never happened.
struct Change {
    Change(Statement statement_, QString message_, QString noRowRefusal_ = QString())
        : statement(std::move(statement_)), message(std::move(message_)), noRowRefusal(std::move(noRowRefusal_))
    {
    }
    Change(std::function<long(Connection&)> run_, QString noRowRefusal_ = QString())
        : run(std::move(run_)), noRowRefusal(std::move(noRowRefusal_))
    {
    }
    Statement statement;
    std::function<long(Connection&)> run;
    QString message;
    QString noRowRefusal;
};

// Thrown by a change that finds it cannot be made as the store stands: the correction is rolled
// back and text shown as a refusal, with the exclamation icon, instead of an error box.
struct Refusal {
    QString text;
};

// A test inside the transaction, before anything changes: when it refuses, nothing changes and
// the refusal is shown with the exclamation icon.
struct Guard {
    std::function<bool(Connection&)> refuses;
    QString refusal;
};
// Refuses when query finds a row.
Guard FreeTest(const Statement& query, const QString& refusal);

// Reads rows a correction is about to delete or change, inside its transaction.
using Capture = std::function<std::vector<SavedRow>(Connection&)>;
// The rows of table that where (a clause " Where ...") finds.
Capture RowsOf(const QString& table, const Statement& where);

// Reads rows as a correction left them, inside its transaction after its last change; before holds
// the rows its captures read before the first change.
using AfterCapture = std::function<std::vector<SavedRow>(Connection&, const std::vector<SavedRow>& before)>;
// The rows that captures find (the correction's own keys and new values), read after its changes.
std::vector<AfterCapture> AfterRows(std::vector<Capture> captures);

// What the journal keeps of a correction besides who, when and where: what it was, what undoing
// it needs, the rows it is about to delete or change, read inside the transaction before the
// first change, and the rows as its statements and the store's triggers left them, read after the
// last one (what its undo will compare the store with).
struct JournalPlan {
    QString command;
    QMap<QString, QString> params;
    std::vector<Capture> captures;
    qint64 undoOf = 0;
    std::vector<AfterCapture> after;
};

// Whether the journal can keep a correction, so that it can be undone, and why not. Every cause
// feeds it: a journal that cannot be opened, rows that cannot be read, a value the journal cannot
// keep exactly (UnkeptValue).
struct Journalability {
    bool journalable = true;
    QString reason;   // empty when journalable
};
// Asked before the question that starts a correction, so that the user knows before answering
// that it could not be undone: opens the journal and reads the rows captures read, as the store
// stands now (outside any transaction). The correction itself asks the same again as it runs: a
// journal that fails only at its write, or rows that change in between, are known only then.
Journalability JournalabilityOf(Connection& cnt, const std::vector<Capture>& captures);

// What one correction does once its input is known.
struct Correction {
    std::vector<Guard> guards;
    // Tests after the last change, inside the transaction: the store is in the end state the
    // changes intend (a cascade of the store's own did not take rows out of a statement's reach);
    // when one refuses, the whole correction is rolled back and its refusal shown (a general one
    // where it has none).
    std::vector<Guard> endTests;
    JournalPlan journal;
    std::vector<Change> changes;
    QString action;                     // audit action
    QString auditMessage;               // audit message
    std::optional<QString> nextBillNumber;   // shown in its box after the counts
    QString doneMessage;                // shown in the status line after the counts, when not empty
    Reload reload = Reload::None;
    QString refusedBefore;              // when set, shown as a refusal before anything begins (an undo that can't be)
};

// What a correction needs of whoever runs it besides the store.
struct CorrectionContext {
    QDate opDate;                             // the operation date it runs on (kept in its entry)
    UnjournaledCorrections& unjournaled;      // where it is kept when the journal can't keep it
};

// Runs a correction on cnt, the store's connection (gCNT, which the audit row shares), and gives
// what it came to: the status texts, the next bill number and the done text once it committed,
// with the list to show again; the refusal when it was refused (Reload::None). Without
// transactions, the status texts of the changes that ran are in outcome as each ran. A failure of
// its own steps is thrown after the transaction was rolled back; nothing is committed after a
// failed statement.
void CorrectionRun(Connection& cnt, const CorrectionContext& context, const Correction& correction,
                   CorrectionOutcome& outcome);
CorrectionOutcome CorrectionRun(Connection& cnt, const CorrectionContext& context, const Correction& correction);

// The operation date as the date value that statements bind (NULL when there is none).
QVariant OperationDay(const QDate& opDate);

// The look-ups and rows the commands and their undos share.
Statement BillLookUp(const QString& billNo);
Statement OrderLookUp(const QVariant& day, const QString& orderPid);
// The rows of a bill: the bill, its orders, its items, its invoices.
std::vector<Capture> BillRows(const QString& billNo);
// The rows of a table order of the day: the order and its items.
std::vector<Capture> OrderRows(const QVariant& day, const QString& orderPid);
// The invoices of before (rows of a deletion) as the deletion left them: found again by their key
// with the empty bill number.
AfterCapture DetachedInvoices();
// The rows a deletion of billNo reaches through the store's own cascades (ON DELETE CASCADE of a
// foreign key whose parent rows it deletes) besides those of BillRows: an item of a deleted order
// that carries another or no bill number, say.
Capture CascadedRows(const QString& billNo);
// The items left under the orders of before (rows of a deletion) once the deletion ran: those that
// carry another bill number, which the deletion leaves (the order's own leftovers).
AfterCapture LeftoverItems();
// True when the store moves an order's items with it when the order's number changes (a foreign
// key of ORDERI on ORDERH's OrderPID, ON UPDATE CASCADE).
bool ItemsFollowOrders(Connection& cnt);
// Refuses when a row of table matches where (a clause " WHERE ..."); the refusal is the run's
// general one (an outcome of the correction's that did not hold).
Guard NoneLeft(const QString& table, const Statement& where);
// The running-number row of a code and business day.
std::vector<Capture> NumberRow(const QString& code, const QString& noBy);
// Rows of table whose column holds value.
qint64 CountRows(Connection& cnt, const QString& table, const QString& column, const QString& value);

// ---- the five commands (commands.cpp) --------------------------------------------------------
// Each built from what the manager chose and typed, ready for CorrectionRun: bill deletion, bill
// number change, next bill number reset, table order number change and next table order number
// reset. What was typed has passed TypedNumberRefusal.

// What deleting billNo takes with it, for the question: "點單 n 筆、明細 n 筆、發票 n 張".
QString BillDeletionTakes(Connection& cnt, const QString& billNo);

// The rows each command saves in the journal, known from the selected row before anything is typed:
// what JournalabilityOf reads for its question. The commands below save exactly these.
std::vector<Capture> SavedOfBill(const QString& billNo);           // bill number change
std::vector<Capture> SavedOfBillDeletion(const QString& billNo);   // deletion: also what its cascades take
std::vector<Capture> SavedOfNextBill(const QDate& opDate);
std::vector<Capture> SavedOfOrder(const QString& orderPid, const QDate& opDate);
std::vector<Capture> SavedOfNextTable(const QString& areaNo, const QString& tblNo, const QDate& opDate);

// Deletes the bill with its orders and items; its invoices lose their bill number.
Correction BillDeletion(const QString& billNo);
// Gives the bill, its orders, items and invoices the number of oldNo with serial (three digits).
Correction BillRenumber(const QString& oldNo, const QString& serial);
// Sets the next bill number of the operation date to typed (digits); billNo is the selected bill,
// whose prefix the next bill shares.
Correction NextBillReset(const QString& billNo, const QString& typed, const QDate& opDate);
// Gives the table order oldPid of the operation date, and its items, the number typed (digits) of
// its table tblName.
Correction OrderRenumber(const QString& tblName, const QString& oldPid, const QString& typed, const QDate& opDate);
// Sets the next order number of table tblName (area areaNo, table tblNo) on the operation date to
// typed (digits).
Correction NextTableReset(const QString& tblName, const QString& areaNo, const QString& tblNo, const QString& typed,
                          const QDate& opDate);

// ---- the history (history.cpp) ---------------------------------------------------------------

// The corrections of opDate on the store of cnt (its identity), newest first in the journal's order: the
// journal's entries that did not fail (entries left pending are settled by their audit rows
// first, and listed as unconfirmed without them), and those of unjournaled. What can't be read or
// settled is logged under "ReadJournal" and hides nothing else.
std::vector<JournalEntry> HistoryEntries(Connection& cnt, const QDate& opDate, const UnjournaledCorrections& unjournaled);

// ---- undo (undo.cpp) -------------------------------------------------------------------------

// The correction that undoes original on the store of cnt: an audit row "復原" with "復原:" and
// the original message, "復原完成" in the status line, the original's list shown again. One that
// only shows a refusal when original can never be undone (its notUndoable reason) or belongs to
// another store than cnt's ("無法復原:不是目前資料庫的修改"); nothing when it can't be undone for
// another reason (Undoable). Throws when the entry lacks what its undo needs, or when the store
// can't say which it is.
std::optional<Correction> UndoOf(Connection& cnt, const JournalEntry& original);
// True when a correction of command (one of journal::k...) has an undo: the five corrections, no
// undo itself.
bool HasUndo(const QString& command);

}  // namespace brevix
