#pragma once
// The five corrections of a business day, each built from what the manager chose and typed, ready
// for CorrectionRun: bill deletion, bill number change, next bill number reset, table order number
// change and next table order number reset. Keys are passed as the lists show them (a fixed-width
// column's blanks included, so that statements match the stored value); what was typed has passed
// the window's tests (digits, a serial of three).
#include "corrections/correctionRun.h"

#include <QDate>
#include <QString>

namespace brevix {

class Connection;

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

}  // namespace brevix
