#pragma once
// A store for the correction tests, on SQLite or on the PostgreSQL test server, with a working
// session on it (the corrections' own face, no window). The store is a small generated business
// day (kDay) with a few rows of our own:
//
//   bills   A240102950  no orders, items or invoices
//           A240102960  orders S-1 (2 items); one invoice
//           O'B0102001  order S-2 (2 items); one invoice
//           A240102970  the orders of tables T, U and W below
//           A240102990  on kOtherDay, with the prefix of kDay's bills
//   orders  T (area 03, table 12, code 0312): T-5 (2 items), T-7 (2 items), T-8 (none) on kDay;
//             T-9 (1 item) on kOtherDay
//           U (area 95, table 3, code 9500): U-05 (1 item)
//           W (area 02, table 0, code 0100): W-1 (1 item)
//   xxNo    kDay's rows of 0312, 9500 and 0100 with NoNext 40, 41, 42, and the same codes on
//           kOtherDay with 50, 51, 52; the generated "CK" row of kDay (NoNext 6).
#include "support/programFolder.h"
#include "support/programReadings.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"

#include "corrections/session.h"
#include "db/statement.h"

#include <QDate>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

namespace brevix::test {

inline const QDate kDay(2024, 1, 2);
inline const QDate kOtherDay(2024, 1, 3);

// Every table of the store: its column names and its rows (each row its values as texts), rows
// sorted, so that two dumps compare equal exactly when the tables hold the same rows.
struct TableDump {
    QStringList columns;
    QList<QStringList> rows;
    int column(const QString& name) const;   // index of a column, by name in any letter case
    bool operator==(const TableDump& other) const = default;
};
using StoreDump = QMap<QString, TableDump>;
void PrintTo(const TableDump& dump, std::ostream* os);

// One audit row without its time stamp.
struct AuditRow {
    QString userId, loginWs, progId, actionId, logMsg;
    bool hasFileDate = false;
    bool operator==(const AuditRow& other) const = default;
};
void PrintTo(const AuditRow& row, std::ostream* os);

// Expected changes, applied to a dump taken before a command.
using RowTest = std::function<bool(const TableDump&, const QStringList&)>;
QString Cell(const TableDump& table, const QStringList& row, const QString& column);
RowTest Where(const QString& column, const QString& value);
RowTest Where(const QString& column1, const QString& value1, const QString& column2, const QString& value2);
void RemoveRows(StoreDump& dump, const QString& table, const RowTest& where);
void ChangeRows(StoreDump& dump, const QString& table, const RowTest& where, const QMap<QString, QString>& set);
void AddAudit(StoreDump& dump, const AuditRow& row);
// Equal dumps, or the first table that differs with both versions of it.
::testing::AssertionResult SameStore(const StoreDump& expected, const StoreDump& actual);
// The dump text of a business day (date columns).
QString DayText(const QDate& day);

// One correction that goes through on the store: the row it acts on (a bill number, or an order
// number of kDay) and what the manager types, what it does to the store (the audit row aside), its
// audit row and the status texts it gives.
struct StoreCase {
    std::string name;
    QString row, typed;
    std::function<void(StoreDump&)> change;
    QString action, auditMessage;
    QStringList messages;
};
void PrintTo(const StoreCase& c, std::ostream* os);
// The five corrections, one case each: the deletion and renumbering of A240102960 (one order, two
// items, one invoice), the day's next bill number set to 7 (from bill A240102001), order T-7
// renumbered to T-11 and table T's next order number set to 20.
const std::vector<StoreCase>& FiveStoreCases();
const StoreCase& StoreCaseNamed(const std::string& name);

// The status texts of an outcome in the order the window shows them: the counts, then the done text.
QStringList Shown(const CorrectionOutcome& outcome);

class CorrectionStore {
public:
    CorrectionStore() = default;
    virtual ~CorrectionStore();
    CorrectionStore(const CorrectionStore&) = delete;
    CorrectionStore& operator=(const CorrectionStore&) = delete;

    // Builds the store and a session on it; false (with a test failure) when it could not.
    bool open(Backend backend);

    CorrectionSession& session() { return *session_; }
    ScriptedPrompts& script() { return *script_; }
    ScriptedClock& clock() { return *clock_; }
    const TempProgramFolder& folder() const { return folder_; }
    Backend backend() const { return backend_; }

    // Runs c on kDay through the session, as the window would once its row is selected and the
    // manager has answered.
    CorrectionOutcome run(const StoreCase& c);
    // The history of kDay; the undo of its entry at index (0 the newest).
    std::vector<JournalEntry> history() { return session_->History(kDay); }
    CorrectionOutcome undo(size_t index);

    StoreDump dump();                 // every table, the audit table without its time stamp
    std::vector<AuditRow> audit();    // rows of xxAPLOG in the order written

    // Makes a trigger raise on event ("UPDATE", "DELETE" or "INSERT") of table.
    void injectFailure(const QString& table, const QString& event);
    // Makes the commit of a transaction that adds an audit row fail (a deferred check that the
    // store makes at the commit).
    void injectCommitFailure();
    // Drops what injectFailure and injectCommitFailure made.
    void removeInjectedFailures();
    // True while the program's connection has a transaction open on the store (PostgreSQL: seen
    // from a connection of the test's own).
    bool storeInTransaction();
    // From a connection of its own, tries to take the store's write lock without waiting (SQLite:
    // BEGIN IMMEDIATE with a busy time-out of 0; PostgreSQL: the correction tables locked NOWAIT)
    // and lets it go at once. Empty when it was taken, else why not.
    QString takeWriteLockAtOnce();
    // The ODBC connection string of the PostgreSQL store, for connections of the test's own; empty
    // on SQLite.
    QString odbcString() const;

    // The program as after a restart: a new connection to the same store, and a new session.
    virtual void restart();

private:
    void addRows();
    // The test's own connection to the PostgreSQL store, opened at its first use; empty with why not.
    QString openSideConnection();

    SavedGlobals saved_;   // first: the globals go back after everything below is gone
    Backend backend_ = Backend::SQLite;
    TempProgramFolder folder_;
    std::unique_ptr<TestStore> store_;
    std::unique_ptr<ScriptedPrompts> script_;
    std::unique_ptr<ScriptedClock> clock_;
    std::unique_ptr<CorrectionSession> session_;
    QString lockConnection_;   // the PostgreSQL connection of takeWriteLockAtOnce and storeInTransaction
    QStringList injectedDrops_;   // the statements that drop the injected failures
};

// Row builders for the store's own rows.
Statement InsertBill(const QString& checkNo, const QDate& day, int rno);
Statement InsertOrder(const QString& pid, int seq, const QString& tblName, const QString& areaNo,
                      const QString& tblNo, const QString& checkNo, const QDate& day, int rno);
Statement InsertItem(const QString& refCheckNo, const QString& pid, int seq, int itemSeq, const QDate& day);
Statement InsertInvoice(const QString& invNo, const QString& checkNo, const QDate& day);
Statement InsertNumber(const QString& code, const QDate& day, int next);

}  // namespace brevix::test
