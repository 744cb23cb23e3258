// The five corrections of a business day, each a table of what differs (Correction).
#include "corrections/parts.h"

#include "corrections/correctionJournal.h"
#include "db/connection.h"
#include "db/numbers.h"
#include "db/statement.h"
#include "db/tables.h"
#include "platform/text.h"

#include <utility>

namespace brevix {

// Counts the rows that BillDeletion's first three statements touch, using the same tables and
// columns. OCHECK's own row is not counted.
QString BillDeletionTakes(Connection& cnt, const QString& billNo)
{
    return QStringLiteral("點單 %1 筆、明細 %2 筆、發票 %3 張")
        .arg(CountRows(cnt, QStringLiteral("ORDERH"), QStringLiteral("CheckNo"), billNo))
        .arg(CountRows(cnt, QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo"), billNo))
        .arg(CountRows(cnt, QStringLiteral("INVOICE"), QStringLiteral("CheckNo"), billNo));
}

// BillRenumber journals exactly this, so the question asked beforehand and the saved rows agree.
std::vector<Capture> SavedOfBill(const QString& billNo) { return BillRows(billNo); }

std::vector<Capture> SavedOfBillDeletion(const QString& billNo)
{
    // Besides the bill's rows, those the store's cascades delete with them.
    std::vector<Capture> captures = BillRows(billNo);
    // The cascaded rows go in as one more capture after the bill's own.
    captures.push_back(CascadedRows(billNo));
    return captures;
}

// The next bill number is the number row of kBillNoCode under the day's NoBy key, the same row
// NextBillReset passes to NumberReset.
std::vector<Capture> SavedOfNextBill(const QDate& opDate) { return NumberRow(kBillNoCode, NoBy(opDate)); }

// OperationDay(opDate) is the same day value OrderRenumber matches on.
std::vector<Capture> SavedOfOrder(const QString& orderPid, const QDate& opDate)
{
    return OrderRows(OperationDay(opDate), orderPid);
}

// TableCode(areaNo, tblNo) is the code NextTableReset changes.
std::vector<Capture> SavedOfNextTable(const QString& areaNo, const QString& tblNo, const QDate& opDate)
{
    return NumberRow(TableCode(areaNo, tblNo), NoBy(opDate));
}

// Changes run in the order listed: order heads, then items deleted, then invoices kept with an
// empty CheckNo, then the bill row deleted last. Each change pairs a statement with its progress
// message.
Correction BillDeletion(const QString& billNo)
{
    Correction c;
    // The journal parameter is trimmed, while every statement uses billNo as passed so it matches
    // the stored fixed-width value.
    c.journal = {journal::kBillDeletion, {{QStringLiteral("bill"), TrimBlanks(billNo)}}, SavedOfBillDeletion(billNo), 0,
                 {DetachedInvoices(), LeftoverItems()}};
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
    // Only trailing blanks are trimmed here, so leading blanks stay in the audit text.
    c.auditMessage = QStringLiteral("單號:") + TrimTrailingBlanks(billNo);
    c.reload = Reload::Bills;
    return c;
}

Correction BillRenumber(const QString& oldNo, const QString& serial)
{
    // newNo is computed once and used by the guard, the journal and every statement. The end tests
    // use only oldNo.
    const QString newNo = BillNumber(oldNo, serial);
    // Each statement: its leading fragments, new, the where fragment, old.
    const auto renumber = [&](Statement head, const QString& where) { return head.text(newNo).sql(where).text(oldNo); };
    const QString whereCheckNo = QStringLiteral(" Where CheckNo = ");
    Correction c;
    // The guard rejects the change when a bill under newNo already exists.
    c.guards = {FreeTest(BillLookUp(newNo), QStringLiteral("單號重覆"))};
    // The after rows are read under newNo, where the moved rows end up.
    c.journal = {journal::kBillRenumber,
                 {{QStringLiteral("old"), TrimBlanks(oldNo)}, {QStringLiteral("new"), TrimBlanks(newNo)}},
                 SavedOfBill(oldNo), 0, AfterRows(BillRows(newNo))};
    // Nothing may stay under the old number (a store's cascade that moved rows out of a statement's reach).
    for (const auto& [table, column] : {std::pair{"OCHECK", "CheckNo"}, std::pair{"ORDERH", "CheckNo"},
                                        std::pair{"ORDERI", "RefCheckNo"}, std::pair{"INVOICE", "CheckNo"}})
        c.endTests.push_back(NoneLeft(QLatin1String(table),
                                      Statement(QStringLiteral(" WHERE %1 = ").arg(QLatin1String(column))).text(oldNo)));
    // The INVOICE head carries its own Set fragment, so no sql() call is needed before the new
    // value.
    c.changes = {
        {renumber(Statement(QStringLiteral(" Update ORDERH ")).sql(QStringLiteral(" set CheckNo = ")), whereCheckNo),
         QStringLiteral("筆點單檔修改...")},
        {renumber(Statement(QStringLiteral(" UPDate ORDERI ")).sql(QStringLiteral(" set RefCheckNo = ")),
                  QStringLiteral(" Where RefCheckNo = ")),
         QStringLiteral("筆點單明細檔修改...")},
        {renumber(Statement(QStringLiteral(" Update INVOICE Set CheckNo = ")), whereCheckNo), QStringLiteral("筆發票修改...")},
        {renumber(Statement(QStringLiteral(" Update OCHECK ")).sql(QStringLiteral(" set CheckNo = ")), whereCheckNo),
         QStringLiteral("筆帳單修改...")},
    };
    c.action = QStringLiteral("帳單修改");
    // The old number has trailing blanks trimmed, and newNo is shown as BillNumber made it.
    c.auditMessage = QStringLiteral("單號:") + TrimTrailingBlanks(oldNo) + QStringLiteral("->") + newNo;
    c.reload = Reload::Bills;
    return c;
}

namespace {

// A running number of a business day set to digits (the next bill's, a table's next order's): the
// row of code and noBy changes, after free (the number it makes next is not taken yet); without
// such a row nothing changes and noRow is shown. Its journal entry keeps the code, the day, the
// stored digits and what the undo's own test of the restored number needs (params).
Correction NumberReset(const QString& command, const QString& code, const QDate& opDate, const QString& digits,
                       QMap<QString, QString> params, Guard free, const QString& noRow)
{
    // noBy is computed once, so the parameters, the captured row and the where clause all use the
    // same key.
    const QString noBy = NoBy(opDate);
    // These inserts overwrite any key of the same name in the caller's params. The callers pass
    // only "prefix" or "table".
    params.insert(QStringLiteral("code"), code);
    params.insert(QStringLiteral("noBy"), noBy);
    params.insert(QStringLiteral("stored"), digits);
    Correction c;
    c.guards = {std::move(free)};
    // Before and after both capture the one row keyed by code and noBy.
    c.journal = {command, params, NumberRow(code, noBy), 0, AfterRows(NumberRow(code, noBy))};
    // number() writes digits into NoNext, so the typed serial is stored in the counter.
    c.changes = {
        {Statement(QStringLiteral("Update xxNo set NoNext = ")).number(digits)
             .sql(QStringLiteral(" Where NoCode = ")).text(code)
             .sql(QStringLiteral(" And NoBy = ")).text(noBy),
         QString(), noRow},
    };
    // Both resets share this action and done text. Each caller adds its own audit message and
    // reload.
    c.action = QStringLiteral("CK號修改");
    c.doneMessage = QStringLiteral("修改完成");
    return c;
}

}  // namespace

Correction NextBillReset(const QString& billNo, const QString& typed, const QDate& opDate)
{
    // The guard tests the bill that would be made next: the selected bill's number with the typed
    // digits as its serial.
    const QString digits = NumericDigits(typed);
    const QString nextBill = BillNumber(billNo, BillSerialDigits(digits));
    Correction c = NumberReset(journal::kNextBillReset, kBillNoCode, opDate, digits,
                               {{QStringLiteral("prefix"), BillPrefix(billNo)}},
                               FreeTest(BillLookUp(nextBill), QStringLiteral("下一張序號帳單已存在") + nextBill),
                               QStringLiteral("本日無帳單序號資料，未修改"));
    // The audit shows what was typed, not the digits extracted from it.
    c.auditMessage = QStringLiteral("下一張帳單序號改為") + QStringLiteral("->") + typed;
    c.nextBillNumber = typed;
    c.reload = Reload::Bills;
    return c;
}

Correction OrderRenumber(const QString& tblName, const QString& oldPid, const QString& typed, const QDate& opDate)
{
    // newPid is built from typed, and serial from its digits. Both OrderPID and TblSeq are
    // rewritten.
    const QString newPid = OrderNumber(tblName, typed);
    const QString serial = NumericDigits(typed);
    const QVariant day = OperationDay(opDate);
    // Rows are matched by business day and old number, so the same number on another day is
    // untouched.
    const auto renumber = [&](const QString& table) {
        return Statement(table).sql(QStringLiteral(" set OrderPID = ")).text(newPid)
            .sql(QStringLiteral(" , TblSeq = ")).number(serial)
            .sql(QStringLiteral(" Where OrderDate = ")).date(day)
            .sql(QStringLiteral("   AND OrderPID = ")).text(oldPid);
    };
    Correction c;
    // The guard rejects a new number that already exists on that day.
    c.guards = {FreeTest(OrderLookUp(day, newPid), QStringLiteral("桌次番號重覆") + newPid)};
    c.journal = {journal::kOrderRenumber,
                 {{QStringLiteral("old"), TrimBlanks(oldPid)}, {QStringLiteral("new"), TrimBlanks(newPid)},
                  {QStringLiteral("seq"), serial}},
                 SavedOfOrder(oldPid, opDate), 0, AfterRows(SavedOfOrder(newPid, opDate))};
    // Where the store moves the items with their order (ON UPDATE CASCADE), the order's statement has
    // given them the new number already: the items' statement finds them under it, for their serial.
    const Statement items = renumber(QStringLiteral(" UPDate ORDERI "));
    // This is the same update, but it finds the items under newPid because the head update has
    // already moved them.
    const Statement movedItems = Statement(QStringLiteral(" UPDate ORDERI ")).sql(QStringLiteral(" set OrderPID = ")).text(newPid)
                                     .sql(QStringLiteral(" , TblSeq = ")).number(serial)
                                     .sql(QStringLiteral(" Where OrderDate = ")).date(day)
                                     .sql(QStringLiteral("   AND OrderPID = ")).text(newPid);
    Change itemChange([items, movedItems](Connection& cnt) {
        long affected = 0;
        // The choice is made when the change runs, and the reported count comes from whichever
        // statement ran.
        cnt.execute(ItemsFollowOrders(cnt) ? movedItems : items, &affected);
        return affected;
    });
    itemChange.message = QStringLiteral("筆點單明細檔修改...");
    // The head goes first; movedItems depends on the cascade that this update triggers.
    c.changes = {
        {renumber(QStringLiteral(" Update ORDERH ")), QStringLiteral("筆點單檔修改...")},
        std::move(itemChange),
    };
    // No row of the order stays under the old number afterwards.
    const Statement oldOrder = Statement(QStringLiteral(" WHERE OrderDate = ")).date(day).sql(QStringLiteral(" AND OrderPID = ")).text(oldPid);
    // Both heads and items must be empty under the old number once the changes are done.
    for (const char* table : {"ORDERH", "ORDERI"}) c.endTests.push_back(NoneLeft(QLatin1String(table), oldOrder));
    c.action = QStringLiteral("桌次修改");
    c.auditMessage = QStringLiteral("桌次:") + TrimTrailingBlanks(oldPid) + QStringLiteral("->") + newPid;
    c.reload = Reload::Orders;
    return c;
}

Correction NextTableReset(const QString& tblName, const QString& areaNo, const QString& tblNo, const QString& typed,
                          const QDate& opDate)
{
    const QString digits = NumericDigits(typed);
    // The guard's number is built from the digits, while OrderRenumber builds from typed as given.
    const QString nextPid = OrderNumber(tblName, digits);
    Correction c = NumberReset(journal::kNextTableReset, TableCode(areaNo, tblNo), opDate, digits,
                               {{QStringLiteral("table"), TrimTrailingBlanks(tblName)}},
                               FreeTest(OrderLookUp(OperationDay(opDate), nextPid), QStringLiteral("下一桌次號已存在:") + nextPid),
                               QStringLiteral("本桌無桌次序號資料，未修改"));
    // Like NextBillReset, the audit records typed. No next-number field is set here.
    c.auditMessage = QStringLiteral("下一張桌次序號改為") + QStringLiteral("->") + typed;
    c.reload = Reload::Orders;
    return c;
}

}  // namespace brevix
