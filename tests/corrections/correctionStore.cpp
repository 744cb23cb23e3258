/*
 * Test support for the correction commands. It snapshots every sample table into sorted text dumps
 * and edits those dumps into the expected after-state. It builds insert statements for extra
 * sample rows and holds the five named command cases. CorrectionStore creates the sample store on
 * SQLite or on a PostgreSQL backend reached through ODBC, adds rows, and runs commands and undo
 * through a CorrectionSession on the global connection gCNT. It can also inject failures, test for
 * locks and open transactions, and restart the session. Rows are sorted in every dump and after
 * every edit, so SameStore compares contents regardless of row order.
 */
#include "correctionStore.h"

#include "db/connection.h"
#include "db/literals.h"
#include "db/sqliteBackend.h"
#include "messages/users.h"
#include "platform/errorLog.h"
#include "sampleStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>
#include <algorithm>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace brevix::test {

// ---------------------------------------------------------------------------------------------
// Dumps

int TableDump::column(const QString& name) const
{
    // Column names match without regard to case. A missing name records a test failure and returns
    // -1, which Cell turns into an empty string.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    ADD_FAILURE() << "no column " << name.toStdString();
    return -1;
}

// gtest calls PrintTo overloads to print these values in failure messages.
void PrintTo(const TableDump& dump, std::ostream* os)
{
    *os << dump.columns.join(QLatin1Char('|')).toStdString() << "\n";
    for (const QStringList& row : dump.rows) *os << "  " << row.join(QLatin1Char('|')).toStdString() << "\n";
}

void PrintTo(const AuditRow& row, std::ostream* os)
{
    *os << "{" << row.userId.toStdString() << ", " << row.loginWs.toStdString() << ", " << row.progId.toStdString()
        << ", " << row.actionId.toStdString() << ", " << row.logMsg.toStdString()
        << (row.hasFileDate ? ", stamped}" : ", no FileDate}");
}

namespace {
void SortRows(TableDump& table)
{
    // Rows are ordered by their cells joined with U+001F, so sorting is whole-row and repeatable
    // for any dump.
    std::sort(table.rows.begin(), table.rows.end(),
              [](const QStringList& a, const QStringList& b) { return a.join(QChar(0x1f)) < b.join(QChar(0x1f)); });
}
}  // namespace

// The text form a midnight date takes in a dump, used to match date columns such as OrderDate.
QString DayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); }

QString Cell(const TableDump& table, const QStringList& row, const QString& column)
{
    const int i = table.column(column);
    return i < 0 ? QString() : row.at(i);
}

// The predicate captures the column and value by copy, so it stays valid after the arguments are
// gone.
RowTest Where(const QString& column, const QString& value)
{
    return [=](const TableDump& t, const QStringList& row) { return Cell(t, row, column) == value; };
}

RowTest Where(const QString& column1, const QString& value1, const QString& column2, const QString& value2)
{
    return [=](const TableDump& t, const QStringList& row) {
        return Cell(t, row, column1) == value1 && Cell(t, row, column2) == value2;
    };
}

void RemoveRows(StoreDump& dump, const QString& table, const RowTest& where)
{
    // QMap's operator[] adds an empty table when the name is absent, so an unknown table is simply
    // left empty.
    TableDump& t = dump[table];
    t.rows.removeIf([&](const QStringList& row) { return where(t, row); });
}

void ChangeRows(StoreDump& dump, const QString& table, const RowTest& where, const QMap<QString, QString>& set)
{
    TableDump& t = dump[table];
    for (QStringList& row : t.rows) {
        if (!where(t, row)) continue;
        for (auto it = set.begin(); it != set.end(); ++it) row[t.column(it.key())] = it.value();
    }
    // Changed cells can move a row in the order, so the table is sorted again to match a fresh
    // dump.
    SortRows(t);
}

// The new row follows the table's own column order. FileDate is written as "<stamped>" as a dump
// shows it, and any column not named here as "<null>".
void AddAudit(StoreDump& dump, const AuditRow& audit)
{
    TableDump& t = dump[QStringLiteral("xxAPLOG")];
    QStringList row;
    for (const QString& column : t.columns) {
        const QString c = column.toLower();
        row << (c == QLatin1String("userid")     ? audit.userId
                : c == QLatin1String("loginws")  ? audit.loginWs
                : c == QLatin1String("progid")   ? audit.progId
                : c == QLatin1String("actionid") ? audit.actionId
                : c == QLatin1String("logmsg")   ? audit.logMsg
                : c == QLatin1String("filedate") ? QStringLiteral("<stamped>")
                                                 : QStringLiteral("<null>"));
    }
    t.rows << row;
    SortRows(t);
}

::testing::AssertionResult SameStore(const StoreDump& expected, const StoreDump& actual)
{
    // Both dumps must list the same tables before contents are compared; the first differing table
    // is printed in full.
    if (expected.keys() != actual.keys()) return ::testing::AssertionFailure() << "different tables";
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const TableDump& a = actual.value(it.key());
        if (it.value() == a) continue;
        std::ostringstream os;
        os << "table " << it.key().toStdString() << " differs\nexpected:\n";
        PrintTo(it.value(), &os);
        os << "actual:\n";
        PrintTo(a, &os);
        return ::testing::AssertionFailure() << os.str();
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// Row builders

namespace {
// Every date these builders write is the given day at midnight.
QVariant Midnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
const QString kComma = QStringLiteral(", ");
}  // namespace

// The bill amount and pay type are fixed; the bill number, day and RNo vary per row.
Statement InsertBill(const QString& checkNo, const QDate& day, int rno)
{
    return Statement(QStringLiteral("INSERT INTO OCHECK (CheckNo, CheckDate, RNo, CheckAmt, PayType) VALUES ("))
        .text(checkNo).sql(kComma).date(Midnight(day)).sql(kComma).number(rno)
        .sql(QStringLiteral(", 500, ")).text(QStringLiteral("現金")).sql(QStringLiteral(")"));
}

Statement InsertOrder(const QString& pid, int seq, const QString& tblName, const QString& areaNo,
                      const QString& tblNo, const QString& checkNo, const QDate& day, int rno)
{
    return Statement(QStringLiteral("INSERT INTO ORDERH (OrderDate, OrderPID, TblSeq, TblName, AreaNo, TblNo, CheckNo, "
                                    "RNo, OrderAmt) VALUES ("))
        .date(Midnight(day)).sql(kComma).text(pid).sql(kComma).number(seq).sql(kComma).text(tblName).sql(kComma)
        .text(areaNo).sql(kComma).text(tblNo).sql(kComma).text(checkNo).sql(kComma).number(rno)
        .sql(QStringLiteral(", 250)"));
}

Statement InsertItem(const QString& refCheckNo, const QString& pid, int seq, int itemSeq, const QDate& day)
{
    return Statement(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, ProdID, "
                                    "Qty, Price, ItemAmt) VALUES ("))
        .text(refCheckNo).sql(kComma).date(Midnight(day)).sql(kComma).text(pid).sql(kComma).number(seq).sql(kComma)
        .number(itemSeq).sql(QStringLiteral(", 'P001', 1, 125, 125)"));
}

Statement InsertInvoice(const QString& invNo, const QString& checkNo, const QDate& day)
{
    return Statement(QStringLiteral("INSERT INTO INVOICE (InvNo, InvDate, CheckNo, InvAmt) VALUES ("))
        .text(invNo).sql(kComma).date(Midnight(day)).sql(kComma).text(checkNo).sql(QStringLiteral(", 500)"));
}

// NoBy holds the day as yyyyMMdd text, the same form used in addRows.
Statement InsertNumber(const QString& code, const QDate& day, int next)
{
    return Statement(QStringLiteral("INSERT INTO xxNo (NoCode, NoBy, NoNext) VALUES ("))
        .text(code).sql(kComma).text(day.toString(QStringLiteral("yyyyMMdd"))).sql(kComma).number(next)
        .sql(QStringLiteral(")"));
}

// ---------------------------------------------------------------------------------------------
// The five cases

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// The vector is built once on the first call and then kept. The edits capture the bill numbers and
// day text by copy, so they outlive this call. Each case gives its name, the row it acts on, the
// typed value, an edit from the before-dump to the expected after-dump, the audit action and
// message, and the status lines expected.
const std::vector<StoreCase>& FiveStoreCases()
{
    const QString bill = QStringLiteral("A240102960");
    const QString renumbered = QStringLiteral("A240102961");
    const QString day = DayText(kDay);
    static const std::vector<StoreCase> cases = {
        {"DeleteBill", bill, QString(),
         [=](StoreDump& d) {
             // Bill A240102960 owns order S-1 with two items and one invoice, which matches the
             // counts in the status lines. The invoice is kept with its CheckNo emptied, while
             // orders, items and the bill are removed.
             RemoveRows(d, QStringLiteral("ORDERH"), Where(QStringLiteral("CheckNo"), bill));
             RemoveRows(d, QStringLiteral("ORDERI"), Where(QStringLiteral("RefCheckNo"), bill));
             ChangeRows(d, QStringLiteral("INVOICE"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), QString()}});
             RemoveRows(d, QStringLiteral("OCHECK"), Where(QStringLiteral("CheckNo"), bill));
         },
         QStringLiteral("帳單刪除"), QStringLiteral("單號:") + bill,
         {QStringLiteral("1筆點單檔刪除..."), QStringLiteral("2筆點單明細檔刪除..."), QStringLiteral("1筆發票修改..."),
          QStringLiteral("1筆帳單刪除...")}},
        {"ChangeBill", bill, QStringLiteral("961"),
         [=](StoreDump& d) {
             // Typing 961 for bill A240102960 is expected to renumber it to A240102961 in all four
             // tables.
             ChangeRows(d, QStringLiteral("ORDERH"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), renumbered}});
             ChangeRows(d, QStringLiteral("ORDERI"), Where(QStringLiteral("RefCheckNo"), bill), {{QStringLiteral("RefCheckNo"), renumbered}});
             ChangeRows(d, QStringLiteral("INVOICE"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), renumbered}});
             ChangeRows(d, QStringLiteral("OCHECK"), Where(QStringLiteral("CheckNo"), bill), {{QStringLiteral("CheckNo"), renumbered}});
         },
         QStringLiteral("帳單修改"), QStringLiteral("單號:") + bill + QStringLiteral("->") + renumbered,
         {QStringLiteral("1筆點單檔修改..."), QStringLiteral("2筆點單明細檔修改..."), QStringLiteral("1筆發票修改..."),
          QStringLiteral("1筆帳單修改...")}},
        {"ResetNextBill", QStringLiteral("A240102001"), QStringLiteral("7"),
         [](StoreDump& d) {
             // Only the CK row for the test day gets NoNext 7; the other days and codes stay as
             // they were.
             ChangeRows(d, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), QStringLiteral("CK"), QStringLiteral("NoBy"), QStringLiteral("20240102")),
                        {{QStringLiteral("NoNext"), QStringLiteral("7")}});
         },
         QStringLiteral("CK號修改"), QStringLiteral("下一張帳單序號改為->7"), {QStringLiteral("修改完成")}},
        {"ChangeOrder", QStringLiteral("T-7"), QStringLiteral("11"),
         [=](StoreDump& d) {
             // Only rows of the test day match, so T-9 on the other day keeps its number, and both
             // the order and its two items move to T-11, sequence 11.
             for (const QString& table : {QStringLiteral("ORDERH"), QStringLiteral("ORDERI")})
                 ChangeRows(d, table, Where(QStringLiteral("OrderDate"), day, QStringLiteral("OrderPID"), QStringLiteral("T-7")),
                            {{QStringLiteral("OrderPID"), QStringLiteral("T-11")}, {QStringLiteral("TblSeq"), QStringLiteral("11")}});
         },
         QStringLiteral("桌次修改"), QStringLiteral("桌次:T-7->T-11"),
         {QStringLiteral("1筆點單檔修改..."), QStringLiteral("2筆點單明細檔修改...")}},
        {"ResetNextOrder", QStringLiteral("T-7"), QStringLiteral("20"),
         [](StoreDump& d) {
             ChangeRows(d, QStringLiteral("xxNo"), Where(QStringLiteral("NoCode"), QStringLiteral("0312"), QStringLiteral("NoBy"), QStringLiteral("20240102")),
                        {{QStringLiteral("NoNext"), QStringLiteral("20")}});
         },
         QStringLiteral("CK號修改"), QStringLiteral("下一張桌次序號改為->20"), {QStringLiteral("修改完成")}},
    };
    return cases;
}

const StoreCase& StoreCaseNamed(const std::string& name)
{
    // A missing name throws runtime_error carrying that name.
    for (const StoreCase& c : FiveStoreCases())
        if (c.name == name) return c;
    throw std::runtime_error(name);
}

QStringList Shown(const CorrectionOutcome& outcome)
{
    // The status lines are followed by the closing line, when there is one.
    QStringList shown = outcome.status;
    if (!outcome.done.isEmpty()) shown << outcome.done;
    return shown;
}

// ---------------------------------------------------------------------------------------------
// CorrectionStore

CorrectionStore::~CorrectionStore()
{
    // The side connection opened for lock checks is closed and unregistered. The handle from
    // database() is a temporary gone before removeDatabase.
    if (!lockConnection_.isEmpty()) {
        QSqlDatabase::database(lockConnection_, false).close();
        QSqlDatabase::removeDatabase(lockConnection_);
    }
    // The session is released before the clock and prompts it may use.
    session_.reset();
    clock_.reset();
    script_.reset();
}

bool CorrectionStore::open(Backend backend)
{
    backend_ = backend;
    // These globals are set before the store is created, so logs and the audit user and
    // workstation point at this test.
    gErrFile = folder_.file(QStringLiteral("brevix.ERR"));
    gLogFile = folder_.file(QStringLiteral("brevix.LOG"));
    gUserID = QStringLiteral("mgr");
    gWSID = QStringLiteral("WS01");

    sample::StoreSpec spec;
    spec.day = kDay;
    // Five bills, two bills on neighbouring days and seed 11 make a repeatable sample.
    spec.bills = 5;
    spec.neighbourBills = 2;
    spec.seed = 11;
    store_ = std::make_unique<TestStore>(backend, folder_);
    // A backend that is not ready returns false so the caller can skip, with no failure recorded.
    if (!store_->isReady()) return false;
    store_->target(spec);
    try {
        sample::createStore(spec);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "sample store: " << e.what();
        return false;
    }
    if (!store_->open()) return false;
    // The extra rows go in only after the store opens, because Exec runs on the open connection.
    addRows();
    script_ = std::make_unique<ScriptedPrompts>();
    clock_ = std::make_unique<ScriptedClock>();
    session_ = std::make_unique<CorrectionSession>();
    // Any failure recorded while building makes open report false.
    return !::testing::Test::HasFailure();
}

CorrectionOutcome CorrectionStore::run(const StoreCase& c)
{
    // The bill and CK cases pass the row and typed text straight to the session for the test day.
    if (c.name == "DeleteBill") return session_->DeleteBill(c.row, kDay);
    if (c.name == "ChangeBill") return session_->RenumberBill(c.row, c.typed, kDay);
    if (c.name == "ResetNextBill") return session_->ResetNextBill(c.row, c.typed, kDay);
    // The order commands read the order's table from its row, as the order list shows it.
    Recordset rs = gCNT->execute(Statement(QStringLiteral("SELECT TblName, AreaNo, TblNo FROM ORDERH WHERE OrderDate = "))
                                     .date(QDateTime(kDay, QTime(0, 0)))
                                     .sql(QStringLiteral(" AND OrderPID = "))
                                     .text(c.row));
    // The order's table name, area and table number come from ORDERH; for T-7 these are T, 03 and
    // 12.
    const QStringList table = rs.eof() ? QStringList() : QStringList{rs.text(0), rs.text(1), rs.text(2)};
    rs.close();
    if (table.isEmpty()) {
        ADD_FAILURE() << "no order " << c.row.toStdString();
        return {};
    }
    if (c.name == "ChangeOrder") return session_->RenumberOrder(table[0], c.row, c.typed, kDay);
    return session_->ResetNextTable(table[0], table[1], table[2], c.typed, kDay);
}

CorrectionOutcome CorrectionStore::undo(size_t index)
{
    // index counts entries in the order history() lists them; the chosen entry is expected to be
    // undoable.
    const std::vector<JournalEntry> listed = history();
    if (index >= listed.size()) {
        ADD_FAILURE() << "no entry " << index;
        return {};
    }
    EXPECT_TRUE(Undoable(listed[index])) << index;
    return session_->Undo(listed[index], kDay);
}

void CorrectionStore::addRows()
{
    // Four bills with their orders. O'B0102001 carries an apostrophe, which the statement builders
    // must write into SQL as text.
    const QString bills[][2] = {
        {QStringLiteral("A240102950"), QString()},
        {QStringLiteral("A240102960"), QStringLiteral("S-1")},
        {QStringLiteral("O'B0102001"), QStringLiteral("S-2")},
        {QStringLiteral("A240102970"), QString()},
    };
    // Each row takes the next RNo from 901 up. Bill A240102960 gets 902 and its order 903, so its
    // invoice is ZZ0000903.
    int rno = 900;
    for (const auto& [bill, order] : bills) {
        Exec(InsertBill(bill, kDay, ++rno));
        if (order.isEmpty()) continue;
        // The order's sequence is its last character, so S-1 gives 1 and S-2 gives 2.
        const int seq = order.right(1).toInt();
        Exec(InsertOrder(order, seq, QStringLiteral("S"), QStringLiteral("01"), QStringLiteral("40"), bill, kDay, ++rno));
        Exec(InsertItem(bill, order, seq, 1, kDay));
        Exec(InsertItem(bill, order, seq, 2, kDay));
        Exec(InsertInvoice(QStringLiteral("ZZ0000") + QString::number(rno), bill, kDay));
    }
    Exec(InsertBill(QStringLiteral("A240102990"), kOtherDay, ++rno));

    struct Order {
        const char* pid;
        int seq;
        const char* table;
        const char* area;
        const char* no;
        QDate day;
        int items;
    };
    // Every order belongs to A240102970. T-8 has no items, and T-9 lies on the other day with the
    // same area and number as T-5 to T-8.
    const Order orders[] = {
        {"T-5", 5, "T", "03", "12", kDay, 2},      {"T-7", 7, "T", "03", "12", kDay, 2},
        {"T-8", 8, "T", "03", "12", kDay, 0},      {"T-9", 9, "T", "03", "12", kOtherDay, 1},
        {"U-05", 5, "U", "95", "3", kDay, 1},      {"W-1", 1, "W", "02", "0", kDay, 1},
    };
    const QString owner = QStringLiteral("A240102970");
    for (const Order& o : orders) {
        Exec(InsertOrder(QLatin1String(o.pid), o.seq, QLatin1String(o.table), QLatin1String(o.area),
                         QLatin1String(o.no), owner, o.day, ++rno));
        for (int i = 1; i <= o.items; ++i) Exec(InsertItem(owner, QLatin1String(o.pid), o.seq, i, o.day));
    }

    const char* codes[] = {"0312", "9500", "0100"};
    for (const QDate& day : {kDay, kOtherDay}) {
        // Rows other than CK are deleted for each day first, so the three codes inserted below are
        // the only ones. NoNext is 40 to 42 on the test day and 50 to 52 on the other day.
        Exec(Statement(QStringLiteral("DELETE FROM xxNo WHERE NoBy = ")).text(day.toString(QStringLiteral("yyyyMMdd")))
                 .sql(QStringLiteral(" AND NoCode <> 'CK'")));
        for (int i = 0; i < 3; ++i)
            Exec(InsertNumber(QLatin1String(codes[i]), day, (day == kDay ? 40 : 50) + i));
    }
}

StoreDump CorrectionStore::dump()
{
    StoreDump out;
    for (const QString& table : sample::tableNames()) {
        TableDump t;
        try {
            Recordset rs = gCNT->execute(QStringLiteral("SELECT * FROM ") + table);
            for (int i = 0; i < rs.fieldCount(); ++i) t.columns << rs.fieldName(i);
            // Only the audit table's FileDate is reduced to present or absent.
            const bool audit = table.compare(QLatin1String("xxAPLOG"), Qt::CaseInsensitive) == 0;
            for (; !rs.eof(); rs.moveNext()) {
                QStringList row;
                for (int i = 0; i < rs.fieldCount(); ++i) {
                    const bool null = rs.field(i).isNull();
                    // The audit row's time stamp is the server's clock; it only has to be there.
                    if (audit && t.columns.at(i).compare(QLatin1String("FileDate"), Qt::CaseInsensitive) == 0)
                        row << (null ? QStringLiteral("<null>") : QStringLiteral("<stamped>"));
                    else
                        row << (null ? QStringLiteral("<null>") : rs.text(i));
                }
                t.rows << row;
            }
            rs.close();
        } catch (const RunError& e) {
            ADD_FAILURE() << "cannot dump " << table.toStdString() << ": " << e.description().toStdString();
            // A table that cannot be read is left out of the dump, so SameStore will report
            // different tables.
            continue;
        }
        SortRows(t);
        out.insert(table, t);
    }
    return out;
}

std::vector<AuditRow> CorrectionStore::audit()
{
    std::vector<AuditRow> out;
    try {
        Recordset rs = gCNT->execute(QStringLiteral("SELECT UserID, LoginWS, ProgID, ActionID, LogMsg, FileDate FROM xxAPLOG"));
        for (; !rs.eof(); rs.moveNext())
            out.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), !rs.field(5).isNull()});
        rs.close();
    } catch (const RunError& e) {
        ADD_FAILURE() << "cannot read xxAPLOG: " << e.description().toStdString();
    }
    return out;
}

void CorrectionStore::injectFailure(const QString& table, const QString& event)
{
    // SQLite gets a trigger that aborts the chosen event on that table. The matching DROP is
    // recorded for removeInjectedFailures.
    if (backend_ == Backend::SQLite) {
        Exec(QStringLiteral("CREATE TRIGGER injected_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                 .arg(table, event));
        injectedDrops_ << QStringLiteral("DROP TRIGGER injected_%1").arg(table);
        return;
    }
    // The DROP is recorded before the creates run. CREATE OR REPLACE lets several tables share one
    // raising function.
    injectedDrops_ << QStringLiteral("DROP TRIGGER injected_%1 ON %1").arg(table);
    Exec(QStringLiteral("CREATE OR REPLACE FUNCTION injected() RETURNS trigger LANGUAGE plpgsql AS "
                        "'BEGIN RAISE EXCEPTION ''injected''; END'"));
    Exec(QStringLiteral("CREATE TRIGGER injected_%1 BEFORE %2 ON %1 FOR EACH ROW EXECUTE FUNCTION injected()")
             .arg(table, event));
}

void CorrectionStore::injectCommitFailure()
{
    // The audit insert adds a commit_guard row pointing at parent 1, which has no row. Since the
    // key is checked only at commit, the statements succeed and the commit fails. Only the trigger
    // is recorded for dropping.
    if (backend_ == Backend::SQLite) {
        // A deferred foreign key is checked at the commit; the audit row's trigger breaks one.
        Exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        Exec(QStringLiteral("CREATE TABLE commit_guard_parent (id INTEGER PRIMARY KEY)"));
        Exec(QStringLiteral("CREATE TABLE commit_guard (ref INTEGER REFERENCES commit_guard_parent (id) "
                            "DEFERRABLE INITIALLY DEFERRED)"));
        Exec(QStringLiteral("CREATE TRIGGER commit_guard AFTER INSERT ON xxAPLOG BEGIN "
                            "INSERT INTO commit_guard VALUES (1); END"));
        injectedDrops_ << QStringLiteral("DROP TRIGGER commit_guard");
        return;
    }
    injectedDrops_ << QStringLiteral("DROP TRIGGER fail_at_commit ON xxAPLOG");
    Exec(QStringLiteral("CREATE FUNCTION fail_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
                        "'BEGIN RAISE EXCEPTION ''injected at commit''; END'"));
    // A constraint trigger declared INITIALLY DEFERRED runs at commit, so the audit insert itself
    // succeeds and the commit raises.
    Exec(QStringLiteral("CREATE CONSTRAINT TRIGGER fail_at_commit AFTER INSERT ON xxAPLOG DEFERRABLE INITIALLY "
                        "DEFERRED FOR EACH ROW EXECUTE FUNCTION fail_at_commit()"));
}

QString CorrectionStore::odbcString() const { return store_ ? store_->odbcString() : QString(); }

// Returns an empty string when a write lock on the store could be taken without waiting, or the
// error text when it could not. The lock is released again before returning.
QString CorrectionStore::takeWriteLockAtOnce()
{
    if (backend_ == Backend::SQLite) {
        sqlite3* db = nullptr;
        QString error;
        if (sqlite3_open_v2(folder_.file(QStringLiteral("store.db")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            error = QStringLiteral("cannot open the store");
        } else {
            // A zero busy timeout makes BEGIN IMMEDIATE fail at once while another connection
            // holds a write lock.
            sqlite3_busy_timeout(db, 0);
            if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                error = QString::fromUtf8(sqlite3_errmsg(db));
            else
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // The handle is closed on both paths, including after a failed open.
        sqlite3_close(db);
        return error;
    }
    if (const QString error = openSideConnection(); !error.isEmpty()) return error;
    QSqlDatabase db = QSqlDatabase::database(lockConnection_, false);
    if (!db.transaction()) return db.lastError().text();
    QSqlQuery lock(db);
    QString error;
    // NOWAIT makes the lock fail at once instead of blocking when another session holds these
    // tables.
    if (!lock.exec(QStringLiteral("LOCK TABLE OCHECK, ORDERH, ORDERI, INVOICE, xxNo, xxAPLOG IN EXCLUSIVE MODE NOWAIT")))
        error = lock.lastError().text();
    // The query is finished before the rollback, so no open result blocks it.
    lock.finish();
    db.rollback();
    return error;
}

// Stands in for a program restart: the session goes first, the connection string is read before
// gCNT is released, and both come back fresh.
void CorrectionStore::restart()
{
    session_.reset();
    const QString connection = gCNT->connectionString();
    gCNT.reset();
    if (!OpenStore(connection)) ADD_FAILURE() << "cannot open the store again";
    session_ = std::make_unique<CorrectionSession>();
}

QString CorrectionStore::openSideConnection()
{
    if (lockConnection_.isEmpty()) {
        // The fixture's address makes the connection name unique per instance. The connection is
        // registered once and opened lazily, with its error text returned.
        lockConnection_ = QStringLiteral("brevix-test-lock-%1").arg(reinterpret_cast<quintptr>(this));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), lockConnection_);
        db.setDatabaseName(store_->odbcString());
    }
    QSqlDatabase db = QSqlDatabase::database(lockConnection_, false);
    if (!db.isOpen() && !db.open()) return db.lastError().text();
    return QString();
}

void CorrectionStore::removeInjectedFailures()
{
    // Drops run in the order the failures were injected, and the list is emptied so a second call
    // does nothing.
    for (const QString& drop : std::as_const(injectedDrops_)) Exec(drop);
    injectedDrops_.clear();
}

bool CorrectionStore::storeInTransaction()
{
    // SQLite leaves autocommit mode while a transaction is open on the main handle, so 0 means one
    // is still open.
    if (backend_ == Backend::SQLite) return sqlite3_get_autocommit(SqliteHandle(*gCNT)) == 0;
    if (const QString error = openSideConnection(); !error.isEmpty()) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    QSqlQuery open(QSqlDatabase::database(lockConnection_, false));
    // Counts other sessions on this database that sit idle inside a transaction. The side
    // connection itself is excluded by its process id.
    if (!open.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND state LIKE 'idle in transaction%' AND pid <> pg_backend_pid()"))
        || !open.next()) {
        ADD_FAILURE() << open.lastError().text().toStdString();
        return false;
    }
    return open.value(0).toInt() > 0;
}

}  // namespace brevix::test
