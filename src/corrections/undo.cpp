// Undo: any correction kept in the journal can be undone from the history window, as a correction
// of its own (one transaction, an audit row "復原" with "復原:" and the original message,
// "復原完成" in the status line, the list reloaded). Each command has its undo, a table of what
// differs run on the same course as the commands (CorrectionRun), checked again against the store
// at that moment: what the correction left (the rows as its statements and the store's triggers
// left them, which the journal read back inside its transaction) must still be there, and every
// number it would take back must be free, by the test the forward command makes. Each of its
// statements must change the rows it expects; a refusal shows "無法復原:" and the reason, and
// changes nothing.
#include "corrections/parts.h"

#include "db/connection.h"
#include "db/numbers.h"
#include "db/storeCatalog.h"
#include "db/storeIdentity.h"
#include "db/tables.h"
#include "platform/errorLog.h"
#include "platform/text.h"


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
const QString kOtherStore = kRefused + QStringLiteral("不是目前資料庫的修改");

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

// The rows the correction left in table: those the journal read after its statements, or, for an
// entry written before the journal kept them, the rows it saved before with set applied.
std::vector<SavedRow> LeftOf(const JournalEntry& e, const QString& table, const std::map<QString, QString>& set);

// Refuses when a bill's number is held in any of the four tables that carry it.
Guard BillNumberFree(const QString& bill)
{
    return {[bill](Connection& cnt) {
                for (const auto& [table, column] : kBillColumns) {
                    const Statement query = Statement(QStringLiteral("Select COUNT(*) From %1 Where %2 = ")
                                                          .arg(QLatin1String(table), QLatin1String(column)))
                                                .text(bill);
                    Recordset rs = cnt.execute(query);
                    const bool taken = !rs.eof() && rs.field(0).toLongLong() > 0;
                    rs.close();
                    if (taken) return true;
                }
                return false;
            },
            kBillTaken};
}

// Refuses when any order of rows (OrderDate, OrderPID) is held by an order or an item now; an item
// the deletion left under its order (leftovers, as the deletion left it: one with another bill
// number) is the order's own and holds nothing.
Guard OrderNumbersFree(const std::vector<SavedRow>& rows, const std::vector<SavedRow>& leftovers)
{
    QStringList ownItems;
    for (const SavedRow& item : leftovers) ownItems << item.key();
    QList<QVariantList> keys;
    for (const SavedRow& row : rows) {
        const SavedValue* date = row.find(QStringLiteral("OrderDate"));
        const SavedValue* pid = row.find(QStringLiteral("OrderPID"));
        // A fixed-width column pads the number; a server compares a bound text with its blanks.
        if (date && pid) keys << QVariantList{date->bound(), TrimTrailingBlanks(pid->bound().toString())};
    }
    return {[keys, ownItems](Connection& cnt) {
                for (const QVariantList& key : keys) {
                    if (!ownItems.isEmpty()) {
                        QStringList own = ownItems;
                        for (const SavedRow& item : ReadRows(cnt, QStringLiteral("ORDERI"),
                                                             QStringLiteral(" WHERE OrderDate = ? AND RTRIM(OrderPID) = ?"), key))
                            if (!own.removeOne(item.key())) return true;
                        Recordset rs = cnt.executePrepared(
                            QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE OrderDate = ? AND RTRIM(OrderPID) = ?"), key);
                        const bool taken = !rs.eof() && rs.field(0).toLongLong() > 0;
                        rs.close();
                        if (taken) return true;
                        continue;
                    }
                    for (const char* table : {"ORDERH", "ORDERI"}) {
                        Recordset rs = cnt.executePrepared(
                            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OrderDate = ? AND RTRIM(OrderPID) = ?").arg(QLatin1String(table)),
                            key);
                        const bool taken = !rs.eof() && rs.field(0).toLongLong() > 0;
                        rs.close();
                        if (taken) return true;
                    }
                }
                return false;
            },
            kOrderTaken};
}

// A change that runs sql with values and must touch exactly rows rows; any other count refuses the
// whole undo as one that found the store changed.
Change CountedChange(const QString& sql, const QVariantList& values, long rows)
{
    return Change(
        [sql, values, rows](Connection& cnt) {
            long affected = 0;
            cnt.executePrepared(sql, values, &affected);
            return affected == rows ? std::max(affected, 1L) : 0L;
        },
        kChanged);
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
            v->value = TrimTrailingBlanks(v->value.toString());
        }
    }
}

std::vector<SavedRow> LeftOf(const JournalEntry& e, const QString& table, const std::map<QString, QString>& set)
{
    if (!e.after.empty()) {
        std::vector<SavedRow> rows;
        for (const SavedRow& row : e.after)
            if (row.table.compare(table, Qt::CaseInsensitive) == 0) rows.push_back(row);
        return rows;
    }
    return AfterCorrection(SavedOf(e, table), set);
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

std::optional<QString> RunningNumber(Connection& cnt, const QString& code, const QString& noBy)
{
    Recordset rs = cnt.execute(Statement(QStringLiteral("Select NoNext From xxNo Where NoCode = ")).text(code)
                                                 .sql(QStringLiteral(" And NoBy = ")).text(noBy));
    std::optional<QString> value;
    if (!rs.eof()) value = rs.text(0);
    rs.close();
    return value;
}

// ---- one undo per command ----------------------------------------------------------------------

// The deleted bill, its orders and its items go back as they were, as long as neither the bill's
// number nor any of its order numbers is held again; the invoices it detached get its number back,
// each found by its key with the empty number it was left with (one that lost it refuses).
void UndoBillDeletion(Connection&, const JournalEntry& e, Correction& c)
{
    const QString bill = e.params.value(QStringLiteral("bill"));
    c.guards = {BillNumberFree(bill), OrderNumbersFree(SavedOf(e, QStringLiteral("ORDERH")),
                                                      e.after.empty() ? std::vector<SavedRow>() : LeftOf(e, QStringLiteral("ORDERI"), {}))};
    for (const QString& table : {QStringLiteral("OCHECK"), QStringLiteral("ORDERH"), QStringLiteral("ORDERI")}) {
        // All of a table's rows in as few statements as the store takes (a round trip each).
        const std::vector<SavedRow> rows = SavedOf(e, table);
        if (!rows.empty())
            c.changes.emplace_back(
                [rows](Connection& cnt) {
                    long affected = 0;
                    try {
                        InsertRows(cnt, rows, &affected);
                        if (affected != static_cast<long>(rows.size())) affected = 0;
                    } catch (const RunError& error) {
                        // Another connection's lock and a foreign key are the run's own refusals.
                        if (ClassifyFailure(cnt, error) != StoreFailure::Other) throw;
                        // The store no longer takes the row as it was (a constraint, a column
                        // changed since): the undo is refused with the store's reason.
                        throw Refusal{kRefused + error.description()};
                    }
                    return affected;
                },
                kChanged);
    }
    const std::vector<SavedRow> before = SavedOf(e, QStringLiteral("INVOICE"));
    const std::vector<SavedRow> left = e.after.empty() ? before : LeftOf(e, QStringLiteral("INVOICE"), {});
    if (left.size() != before.size()) {
        // The journal did not find every detached invoice again after the deletion.
        c.guards.push_back({[](Connection&) { return true; }, kChanged});
        return;
    }
    for (size_t i = 0; i < left.size(); ++i) {
        const SavedValue* number = before[i].find(QStringLiteral("CheckNo"));
        if (!number) continue;
        const SavedRow invoice = left[i];
        const QVariant value = number->bound();
        // Matched by the invoice's key where the table has one, else by what the deletion left.
        const auto where = [invoice](Connection& cnt, QVariantList& match) {
            return QStringLiteral(" WHERE CheckNo = ''")
                + MatchIdentity(cnt, invoice, KeyColumns(cnt, QStringLiteral("INVOICE")), {QStringLiteral("CheckNo")}, match);
        };
        c.journal.captures.push_back([where](Connection& cnt) {
            QVariantList match;
            const QString clause = where(cnt, match);
            return ReadRows(cnt, QStringLiteral("INVOICE"), clause, match);
        });
        c.changes.emplace_back(
            [where, value](Connection& cnt) {
                QVariantList match;
                const QString clause = where(cnt, match);
                long affected = 0;
                cnt.executePrepared(QStringLiteral("UPDATE INVOICE SET CheckNo = ?") + clause, QVariantList{value} + match,
                                    &affected);
                return affected == 1 ? affected : 0L;
            },
            kChanged);
    }
    c.reload = Reload::Bills;
}

// The bill, its orders, items and invoices go back to the old number.
void UndoBillRenumber(Connection&, const JournalEntry& e, Correction& c)
{
    const QString oldNo = e.params.value(QStringLiteral("old"));
    const QString newNo = e.params.value(QStringLiteral("new"));
    std::vector<SavedRow> left;
    std::vector<long> counts;
    for (const auto& [table, column] : kBillColumns) {
        std::vector<SavedRow> rows = LeftOf(e, QLatin1String(table), {{QLatin1String(column), newNo}});
        counts.push_back(static_cast<long>(rows.size()));
        left.insert(left.end(), rows.begin(), rows.end());
    }
    c.guards = {BillNumberFree(oldNo),
                StillAsLeft(BillRows(newNo), left, {{QStringLiteral("CheckNo"), newNo}, {QStringLiteral("RefCheckNo"), newNo}})};
    c.journal.captures = BillRows(newNo);
    size_t i = 0;
    for (const auto& [table, column] : kBillColumns) {
        const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(column));
        c.changes.push_back(CountedChange(sql, {oldNo, newNo}, counts[i++]));
    }
    c.reload = Reload::Bills;
}

// A running number goes back to what it was, as long as it still holds what the reset stored.
void UndoNumberReset(const JournalEntry& e, Correction& c, bool bills)
{
    const QString code = e.params.value(QStringLiteral("code"));
    const QString noBy = e.params.value(QStringLiteral("noBy"));
    const QString stored = e.params.value(QStringLiteral("stored"));
    const std::vector<SavedRow> saved = SavedOf(e, QStringLiteral("xxNo"));
    const SavedValue* before = saved.empty() ? nullptr : saved.front().find(QStringLiteral("NoNext"));
    if (!before) throw RunError(kErrUnspecified, QStringLiteral("The journal keeps no running number of %1 %2").arg(code, noBy));
    c.journal.captures = NumberRow(code, noBy);
    // The POS has issued numbers since when the row holds another number now.
    c.guards = {{[code, noBy, stored](Connection& cnt) {
                     const std::optional<QString> now = RunningNumber(cnt, code, noBy);
                     return !now || NumericDigits(*now) != stored;
                 },
                 kChanged}};
    // The number it puts back must be free, by the reset's own test. An entry written before the
    // journal kept what that test needs cannot be checked, and is refused.
    const QString restored = before->kind == SavedValue::Kind::Null ? QString() : TrimBlanks(before->value.toString());
    if (AllDigits(restored)) {
        const QString digits = NumericDigits(restored);
        const QString prefix = e.params.value(QStringLiteral("prefix"));
        const QString tblName = e.params.value(QStringLiteral("table"));
        if (bills && e.params.contains(QStringLiteral("prefix")))
            c.guards.push_back(FreeTest(BillLookUp(BillNumber(prefix, BillSerialDigits(digits))), kBillTaken));
        else if (!bills && e.params.contains(QStringLiteral("table")))
            c.guards.push_back(FreeTest(OrderLookUp(OperationDay(e.opDate), OrderNumber(tblName, digits)), kOrderTaken));
        else
            c.guards.push_back({[](Connection&) { return true; }, kChanged});
    }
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
    c.reload = bills ? Reload::Bills : Reload::Orders;
}

// The order and its items go back to the old number and their serials.
void UndoOrderRenumber(Connection& cnt, const JournalEntry& e, Correction& c)
{
    // Where the store moves the items with their order, the order's statement gives them the old
    // number back: the items' statements then find them under it.
    const bool itemsFollow = ItemsFollowOrders(cnt);
    const QString oldPid = e.params.value(QStringLiteral("old"));
    const QString newPid = e.params.value(QStringLiteral("new"));
    const QString seq = e.params.value(QStringLiteral("seq"));
    const QVariant day = OperationDay(e.opDate);
    std::vector<SavedRow> left;
    std::map<QString, long> counts;
    for (const QString& table : {QStringLiteral("ORDERH"), QStringLiteral("ORDERI")}) {
        std::vector<SavedRow> rows = LeftOf(e, table, {{QStringLiteral("OrderPID"), newPid}, {QStringLiteral("TblSeq"), seq}});
        counts[table] = static_cast<long>(rows.size());
        left.insert(left.end(), rows.begin(), rows.end());
    }
    c.guards = {FreeTest(OrderLookUp(day, oldPid), kOrderTaken),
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
            const QString foundUnder = itemsFollow && table == QLatin1String("ORDERI") ? oldPid : newPid;
            // One serial for all of them: one statement, the serial bound as the store gave it (a
            // numeric column's its exact digits).
            if (bySerial.size() == 1 && serial) {
                c.changes.push_back(CountedChange(
                    QStringLiteral("UPDATE %1 SET OrderPID = ?, TblSeq = ? WHERE OrderDate = ? AND OrderPID = ?").arg(table),
                    {oldPid, serialValue, day, foundUnder}, counts[table]));
                continue;
            }
            for (const SavedRow& row : rows) {
                QVariantList match;
                QString where = QStringLiteral(" WHERE OrderPID = ?")
                    + MatchRow(cnt, row, {QStringLiteral("OrderPID"), QStringLiteral("TblSeq")}, match);
                // A server's date is left out of the match above; the order's day is not.
                const SavedValue* date = row.find(QStringLiteral("OrderDate"));
                if (date && (date->kind == SavedValue::Kind::DateTime || date->kind == SavedValue::Kind::Date)) {
                    where += QStringLiteral(" AND OrderDate = ?");
                    match << date->bound();
                }
                c.changes.emplace_back(
                    [table, where, match, oldPid, foundUnder, serialValue](Connection& store) {
                        long affected = 0;
                        store.executePrepared(QStringLiteral("UPDATE %1 SET OrderPID = ?, TblSeq = ?").arg(table) + where,
                                            QVariantList{oldPid, serialValue, foundUnder} + match, &affected);
                        return affected;
                    },
                    kChanged);
            }
        }
    }
    c.reload = Reload::Orders;
}

using UndoPlan = std::function<void(Connection&, const JournalEntry&, Correction&)>;

const std::map<QString, UndoPlan>& UndoPlans()
{
    static const std::map<QString, UndoPlan> plans = {
        {journal::kBillDeletion, UndoBillDeletion},
        {journal::kBillRenumber, UndoBillRenumber},
        {journal::kNextBillReset, [](Connection&, const JournalEntry& e, Correction& c) { UndoNumberReset(e, c, true); }},
        {journal::kOrderRenumber, UndoOrderRenumber},
        {journal::kNextTableReset, [](Connection&, const JournalEntry& e, Correction& c) { UndoNumberReset(e, c, false); }},
    };
    return plans;
}

}  // namespace

bool HasUndo(const QString& command)
{
    return UndoPlans().count(command) != 0;
}

bool Undoable(const JournalEntry& entry)
{
    return entry.id != 0 && entry.state == JournalState::Done && HasUndo(entry.command) && !entry.rowsLost
        && entry.notUndoable.isEmpty();
}

std::optional<Correction> UndoOf(Connection& cnt, const JournalEntry& original)
{
    // An entry that can never be undone, or one of another store, is refused with the reason
    // before anything begins.
    Correction refused;
    if (!original.notUndoable.isEmpty()) refused.refusedBefore = kRefused + original.notUndoable;
    else if (original.storeId != StoreIdentity(cnt)) refused.refusedBefore = kOtherStore;
    if (!refused.refusedBefore.isEmpty() && original.id != 0 && HasUndo(original.command)) return refused;
    if (!Undoable(original)) return std::nullopt;
    const auto plan = UndoPlans().find(original.command);
    if (plan == UndoPlans().end()) return std::nullopt;
    Correction c;
    c.journal.command = journal::kUndo;
    c.journal.undoOf = original.id;
    c.journal.params = original.params;
    plan->second(cnt, original, c);
    c.action = QStringLiteral("復原");
    c.auditMessage = QStringLiteral("復原:") + original.message;
    c.doneMessage = QStringLiteral("復原完成");
    return c;
}

}  // namespace brevix

