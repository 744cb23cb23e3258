// The course every correction runs (CorrectionRun), the five commands and their undos alike.
//
// Once the command has read the selected row and checked what the user typed, the correction's
// statements run in one transaction on the store, its tables locked against writers first: all
// five at once or none, so that it never holds one while it waits for another (the tills would
// wait behind it), tried again for a few seconds while a till holds one, then refused. What the
// store's catalogue says of the tables is read before, once per connection. A lock another
// connection holds, a deadlock, or a foreign key among the tables that refuses a change is a
// refusal with nothing changed, never the server's text. Its
// guards test what must hold (a new number is free); then each change runs, and the audit record
// is written behind a savepoint in the same transaction, so that the correction and its record
// commit together, or neither does. The first failure rolls everything back and is reported
// under the command's name: no audit record, no reload, and nothing of it left in the status
// line. Only after the commit are the counts and messages of the changes in the outcome, for the
// window to show with their beeps and pauses: the tills wait for the store's write lock while the
// transaction holds it, and the transaction holds it only for the statements. Then the window
// shows the list again.
//
// Before the first change, the rows it is about to delete or change are read whole inside the
// transaction (behind a savepoint on a server, where a failed read would abort the transaction);
// after the audit row, the entry is written to the correction journal with the rows and the audit
// row's time stamp, on disk before the store commits. It is marked done after the commit, or
// failed after a rollback; an error at the commit leaves it pending, since the server may have
// committed, and the history settles it by its audit row (history.cpp). Inside the transaction the
// journal never waits for a lock on it: a journal that cannot be written or read at once is
// logged and the correction goes on, and the history lists it as one that cannot be undone. An
// undo's own entry, and the mark that its correction is undone, are written before its
// transaction begins; when they can't be, the undo is refused before it touches the store.
//
// A database without savepoints gets the audit record after the commit, as a statement of its
// own; a driver without transactions runs the statements one by one, each in the outcome as it ran.
#include "corrections/parts.h"

#include "corrections/correctionJournal.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "db/statement.h"
#include "db/storeCatalog.h"
#include "db/storeIdentity.h"
#include "db/transaction.h"
#include "messages/auditLog.h"
#include "messages/users.h"
#include "platform/clock.h"
#include "platform/errorLog.h"
#include "platform/programInfo.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brevix {

namespace {

const QString kWriteJournal = QStringLiteral("WriteJournal");
const QString kMarkJournal = QStringLiteral("MarkJournal");

// The tables a correction reads, tests and changes. A server runs it at read committed: every
// statement sees what the tills committed before it, so a row a till adds between the journal's
// read and the statement that deletes it would be deleted unsaved, and a number found free could be
// taken before the change. Each correction therefore takes these tables' write lock first, as
// SQLite's BEGIN IMMEDIATE does: the tills' readers go on, their writes wait for the commit (the
// statements only; the status line's pauses come after it).
const QStringList kCorrectionTables = {QStringLiteral("OCHECK"), QStringLiteral("ORDERH"), QStringLiteral("ORDERI"),
                                       QStringLiteral("INVOICE"), QStringLiteral("xxNo")};

// The locks are taken all at once or not at all: a correction never holds one table while it
// waits for another (the tills would wait behind it for as long as a till keeps its transaction
// open). While a till holds one, everything is let go, and tried again after a pause; after these
// pauses (about four seconds in all) the correction is refused.
const int kLockPauses[] = {10, 20, 30, 20};
const int kLockTries = 200;

// The refusals of a correction the store would not let through as it stands: another connection
// holds what it needs (a till's open transaction, a deadlock), or a foreign key refuses it (%1, the
// constraint); an undo says the same after "無法復原:".
const QString kBusy = QStringLiteral("資料使用中，未修改，請稍後再試");
const QString kBusyUndo = QStringLiteral("無法復原:資料使用中，請稍後再試");
const QString kForeignKey = QStringLiteral("資料關聯限制 %1 不允許此修改，未修改");
const QString kForeignKeyUndo = QStringLiteral("無法復原:資料關聯限制 %1 不允許此修改");
// A correction whose statements did not leave the store as they intend (a cascade of the store
// moved rows before its own statement reached them).
const QString kNotWhole = QStringLiteral("修改結果不完整，未修改");
const QString kNotWholeUndo = QStringLiteral("無法復原:復原結果不完整");

// Takes the correction's table locks inside the transaction open on cnt, all or none, trying again
// while another connection holds one. False when they could not be had: the transaction is then
// rolled back.
bool TakeTableLocks(Connection& cnt, Transaction& transaction)
{
    for (int attempt = 0;; ++attempt) {
        if (LockTablesForWriting(cnt, kCorrectionTables)) return true;
        transaction.rollBack();
        if (attempt + 1 >= kLockTries) return false;
        clock().sleep(kLockPauses[attempt % std::size(kLockPauses)]);
        transaction.begin();
    }
}

// Ends the transaction of a correction that changes nothing; outcome says why.
void Refuse(Connection& cnt, Transaction& transaction, CorrectionOutcome& outcome, const QString& refusal)
{
    if (transaction.isOpen()) transaction.rollBack();
    Ignored([&] { EndTableLocks(cnt); });
    outcome.refusal = refusal;
}

// The journal's part of one correction: its entry, written before the commit when the journal
// can be written, then marked with how the correction ended.
class JournalStep {
public:
    JournalStep(const CorrectionContext& context, const Correction& correction, Connection& cnt)
        : unjournaled_(context.unjournaled)
    {
        const JournalPlan& plan = correction.journal;
        entry_.time = Now();
        entry_.userId = gUserID;
        entry_.workstation = gWSID;
        entry_.command = plan.command;
        entry_.action = correction.action;
        entry_.message = correction.auditMessage;
        entry_.store = MaskPasswords(cnt.connectionString());
        entry_.program = ProgramFileName();
        entry_.opDate = context.opDate;
        entry_.params = plan.params;
        entry_.undoOf = plan.undoOf;
        // Opened (or its file created) before the store's transaction, where it may wait; the
        // store is asked which it is there too (a server's failed query would end the
        // transaction). A store that can't say goes on without an entry; that is logged once the
        // store has answered the transaction's first statements (a store out of reach fails the
        // correction itself, which is reported once).
        if (entry_.command.isEmpty()) return;
        try {
            entry_.storeId = StoreIdentity(cnt);
        } catch (...) {
            unidentified_ = currentRunError();
            return;
        }
        Logged(kWriteJournal, [&] { journal_ = &OpenJournal(); });
    }

    // An undo's entry, with the mark that its correction is undone, on disk before the undo
    // touches the store; the refusal when they could not be written.
    std::optional<QString> begin()
    {
        if (entry_.undoOf == 0) return std::nullopt;
        if (unidentified_) LogRunError(kWriteJournal, *unidentified_);
        const QString refused = QStringLiteral("無法復原:");
        if (!journal_ || !Logged(kWriteJournal, [&] { entry_.id = journal_->addUndo(entry_); }))
            return refused + QStringLiteral("修改紀錄無法寫入");
        if (entry_.id == 0) return refused + QStringLiteral("已復原或未確認");
        unjournaled_.journaled(entry_.id);
        return std::nullopt;
    }

    // Reads the rows the correction is about to change. A failure of the read is the journal's:
    // the correction goes on without an entry.
    void capture(Connection& cnt, const JournalPlan& plan)
    {
        if (unidentified_) LogRunError(kWriteJournal, *unidentified_);
        if (!journal_) return;
        captured_ = readBehindSavepoint(cnt, [&] {
            for (const Capture& capture : plan.captures) append(entry_.rows, capture(cnt));
        });
        keepsExactly(entry_.rows);
    }

    // Reads the rows as the correction's statements (and the store's triggers) left them, which an
    // undo compares the store with; a failure is the journal's, as above.
    void captureAfter(Connection& cnt, const JournalPlan& plan)
    {
        if (!journal_ || !captured_ || plan.after.empty()) return;
        captured_ = readBehindSavepoint(cnt, [&] {
            for (const AfterCapture& capture : plan.after) append(entry_.after, capture(cnt, entry_.rows));
        });
        keepsExactly(entry_.after);
    }

    // Writes the entry (an undo's: its rows and stamp) with the audit row's stamp, without waiting
    // for the journal; a failure is only logged.
    void write(const std::optional<AuditEvidence>& audit)
    {
        entry_.auditStamp = audit ? audit->stamp : QString();
        entry_.auditEarlier = audit ? audit->earlier : -1;
        if (entry_.id != 0) {
            Logged(kWriteJournal,
                   [&] { journal_->complete(entry_.id, entry_.rows, entry_.after, entry_.auditStamp, entry_.auditEarlier); });
            return;
        }
        if (!journal_ || !captured_) return;
        Logged(kWriteJournal, [&] { entry_.id = journal_->add(entry_, JournalWait::None); });
        if (entry_.id != 0) unjournaled_.journaled(entry_.id);
    }

    // The correction committed: its entry is done, or, when none could be written, this run
    // keeps it as one that cannot be undone.
    void done()
    {
        if (entry_.command.isEmpty()) return;
        if (entry_.id == 0) {
            entry_.rows.clear();
            entry_.state = JournalState::Done;
            unjournaled_.note(entry_);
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

    // The commit raised an error. When the store still answers, it received the commit and
    // refused it (a server rolls the transaction back; a SQLite file was rolled back after it), and
    // the audit row is not there: the correction is known to have failed. When the connection is
    // gone, or the row is there after all, the entry stays pending for the history to settle.
    void commitFailed(Connection& cnt)
    {
        if (entry_.id == 0) return;
        Ignored([&] {
            const std::vector<QString> stamps =
                AuditStamps(cnt, entry_.program, entry_.userId, entry_.workstation, entry_.action, entry_.message);
            if (entry_.auditEarlier >= 0
                && std::count(stamps.begin(), stamps.end(), entry_.auditStamp) != entry_.auditEarlier)
                return;
            failed();
        });
    }

private:
    // Notes in the entry why it can never be undone when rows hold a value the journal can't keep.
    void keepsExactly(const std::vector<SavedRow>& rows)
    {
        if (!captured_ || !entry_.notUndoable.isEmpty()) return;
        if (const std::optional<QString> why = UnkeptValue(rows)) entry_.notUndoable = *why;
    }

    static void append(std::vector<SavedRow>& to, std::vector<SavedRow> rows)
    {
        to.insert(to.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }

    // Runs read, a read of the store for the journal, behind a savepoint on a server, where a failed
    // statement would abort the whole transaction; true when it succeeded, else it is logged.
    static bool readBehindSavepoint(Connection& cnt, const std::function<void()>& read)
    {
        std::optional<Savepoint> savepoint;
        if (cnt.dialect().readsBehindSavepoint()) savepoint.emplace(cnt, QStringLiteral("BrevixJournal"));
        const bool ok = Logged(kWriteJournal, read);
        if (savepoint) {
            if (!ok) savepoint->rollBack();
            savepoint->keep();
        }
        return ok;
    }

    UnjournaledCorrections& unjournaled_;
    JournalEntry entry_;
    CorrectionJournal* journal_ = nullptr;
    std::optional<RunError> unidentified_;   // why the store could not say which it is
    bool captured_ = false;
};

}  // namespace

Journalability JournalabilityOf(Connection& cnt, const std::vector<Capture>& captures)
{
    try {
        OpenJournal();
        for (const Capture& capture : captures) {
            if (const std::optional<QString> why = UnkeptValue(capture(cnt))) return {false, *why};
        }
    } catch (const RunError& e) {
        return {false, e.description()};
    }
    return {};
}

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
            if (rows.empty() && keys.isEmpty()) {
                // Without a key, a trigger of the store may have changed the row as the deletion
                // detached it (a row version): found by its texts alone, where they name one row.
                SavedRow texts{invoice.table, {}};
                for (const SavedValue& v : invoice.values)
                    if (v.kind == SavedValue::Kind::Text) texts.values.push_back(v);
                QVariantList textValues;
                rows = ReadRows(cnt, table, QStringLiteral(" WHERE CheckNo = ''") + MatchRow(cnt, texts, {QStringLiteral("CheckNo")}, textValues),
                                textValues);
                if (rows.size() != 1) rows.clear();
            }
            after.insert(after.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
        return after;
    };
}

Capture CascadedRows(const QString& billNo)
{
    return [billNo](Connection& cnt) {
        // The column that carries the bill's number in each table whose rows the deletion deletes.
        const std::map<QString, QString> deleted = {{QStringLiteral("ocheck"), QStringLiteral("CheckNo")},
                                                    {QStringLiteral("orderh"), QStringLiteral("CheckNo")},
                                                    {QStringLiteral("orderi"), QStringLiteral("RefCheckNo")}};
        const std::map<QString, QString> billColumn = [&] {
            auto all = deleted;
            all[QStringLiteral("invoice")] = QStringLiteral("CheckNo");
            return all;
        }();
        std::vector<SavedRow> rows;
        for (const ForeignKey& key : ForeignKeysAmong(cnt, kCorrectionTables)) {
            const auto parent = deleted.find(key.parent.toLower());
            const auto child = billColumn.find(key.child.toLower());
            if (key.onDelete != QLatin1String("CASCADE") || parent == deleted.end() || child == billColumn.end()) continue;
            // The child's rows under a parent row of the bill, but for those the bill's own
            // captures read (its number in the child's bill column).
            QString join;
            for (qsizetype i = 0; i < key.childColumns.size() && i < key.parentColumns.size(); ++i)
                join += QStringLiteral(" AND p.%1 = %2.%3")
                            .arg(QuotedName(cnt, key.parentColumns[i]), key.child, QuotedName(cnt, key.childColumns[i]));
            const QString own = QStringLiteral("%1.%2").arg(key.child, child->second);
            const QString where = QStringLiteral(" WHERE (%1 IS NULL OR %1 <> ?) AND EXISTS (SELECT 1 FROM %2 p WHERE p.%3 = ?%4)")
                                      .arg(own, key.parent, parent->second, join);
            std::vector<SavedRow> reached = ReadRows(cnt, key.child, where, {billNo, billNo});
            for (SavedRow& row : reached) {
                const QString k = row.key();
                if (std::none_of(rows.begin(), rows.end(), [&](const SavedRow& r) { return r.key() == k; }))
                    rows.push_back(std::move(row));
            }
        }
        return rows;
    };
}

AfterCapture LeftoverItems()
{
    return [](Connection& cnt, const std::vector<SavedRow>& before) {
        std::vector<SavedRow> left;
        for (const SavedRow& order : before) {
            if (order.table.compare(QLatin1String("ORDERH"), Qt::CaseInsensitive) != 0) continue;
            const SavedValue* date = order.find(QStringLiteral("OrderDate"));
            const SavedValue* pid = order.find(QStringLiteral("OrderPID"));
            if (!date || !pid) continue;
            std::vector<SavedRow> rows = ReadRows(cnt, QStringLiteral("ORDERI"), QStringLiteral(" WHERE OrderDate = ? AND OrderPID = ?"),
                                                  {date->bound(), pid->bound()});
            left.insert(left.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
        return left;
    };
}

bool ItemsFollowOrders(Connection& cnt)
{
    for (const ForeignKey& key : ForeignKeysAmong(cnt, kCorrectionTables))
        if (key.child.compare(QLatin1String("ORDERI"), Qt::CaseInsensitive) == 0
            && key.parent.compare(QLatin1String("ORDERH"), Qt::CaseInsensitive) == 0 && key.onUpdate == QLatin1String("CASCADE")
            && key.childColumns.contains(QStringLiteral("OrderPID"), Qt::CaseInsensitive))
            return true;
    return false;
}

Guard NoneLeft(const QString& table, const Statement& where)
{
    const Statement query = Statement(QStringLiteral("SELECT COUNT(*) FROM ") + table).append(where);
    return {[query](Connection& cnt) {
                Recordset rs = cnt.execute(query);
                const bool left = !rs.eof() && rs.field(0).toLongLong() != 0;
                rs.close();
                return left;
            },
            QString()};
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

QVariant OperationDay(const QDate& opDate)
{
    if (!opDate.isValid()) return QVariant();
    return QDateTime(opDate, QTime(0, 0));
}

Statement BillLookUp(const QString& billNo)
{
    return Statement(QStringLiteral("Select * from OCHECK ")).sql(QStringLiteral(" Where CheckNo = ")).text(billNo);
}

Statement OrderLookUp(const QVariant& day, const QString& orderPid)
{
    return Statement(QStringLiteral("Select * from ORDERH "))
        .sql(QStringLiteral(" Where OrderDate = ")).date(day)
        .sql(QStringLiteral("   AND OrderPID = ")).text(orderPid);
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

qint64 CountRows(Connection& cnt, const QString& table, const QString& column, const QString& value)
{
    Recordset rs = cnt.execute(
        Statement(QStringLiteral("Select COUNT(*) From %1 Where %2 = ").arg(table, column)).text(value));
    const qint64 n = rs.eof() ? 0 : rs.field(0).toLongLong();
    rs.close();
    return n;
}

CorrectionOutcome CorrectionRun(Connection& cnt, const CorrectionContext& context, const Correction& correction)
{
    CorrectionOutcome outcome;
    CorrectionRun(cnt, context, correction, outcome);
    return outcome;
}

void CorrectionRun(Connection& cnt, const CorrectionContext& context, const Correction& correction, CorrectionOutcome& outcome)
{
    if (!correction.refusedBefore.isEmpty()) {
        outcome.refusal = correction.refusedBefore;
        return;
    }
    const bool transactional = cnt.supportsTransactions();
    const bool auditInside = transactional && AuditBehindSavepoint(cnt);
    QStringList shown;   // the status messages, given once the transaction has ended
    JournalStep journal(context, correction, cnt);
    if (const std::optional<QString> refusal = journal.begin()) {
        outcome.refusal = *refusal;
        return;
    }
    // A failure from here on leaves the store as it was, unless it comes at the commit (the server
    // may have committed) or without a transaction (what ran, stands).
    bool undecided = !transactional;
    const bool undo = correction.journal.undoOf != 0;
    bool deferredKeys = false;
    Transaction transaction(cnt, Transaction::Later{});
    try {
        if (transactional) {
            // What the store's catalogue says is read before the locks, and only once.
            ReadCatalogue(cnt, kCorrectionTables);
            for (const ForeignKey& key : ForeignKeysAmong(cnt, kCorrectionTables)) deferredKeys = deferredKeys || key.deferred;
            transaction.begin();
            if (!TakeTableLocks(cnt, transaction)) {
                journal.failed();
                Refuse(cnt, transaction, outcome, undo ? kBusyUndo : kBusy);
                return;
            }
        }
        for (const Guard& guard : correction.guards) {
            if (!guard.refuses(cnt)) continue;
            journal.failed();
            Refuse(cnt, transaction, outcome, guard.refusal);
            return;
        }
        journal.capture(cnt, correction.journal);
        for (const Change& change : correction.changes) {
            const bool counted = !change.message.isEmpty() || !change.noRowRefusal.isEmpty();
            long affected = 0;
            if (change.run) affected = change.run(cnt);
            else cnt.execute(change.statement, counted ? &affected : nullptr);
            if (!change.noRowRefusal.isEmpty() && affected == 0) {
                if (!undecided) journal.failed();
                Refuse(cnt, transaction, outcome, change.noRowRefusal);
                return;
            }
            if (change.message.isEmpty()) continue;
            const QString message = QString::number(affected) + change.message;
            // Without a transaction each change stands as soon as it ran.
            if (transactional) shown << message;
            else outcome.status << message;
        }
        // A key checked at the commit is checked here, where its failure is still a refusal that
        // leaves nothing pending.
        if (deferredKeys) cnt.execute(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"));
        for (const Guard& endTest : correction.endTests) {
            if (!endTest.refuses(cnt)) continue;
            throw Refusal{endTest.refusal.isEmpty() ? (undo ? kNotWholeUndo : kNotWhole) : endTest.refusal};
        }
        journal.captureAfter(cnt, correction.journal);
        std::optional<AuditEvidence> audit;
        if (auditInside) audit = WriteAPLogBehindSavepoint(cnt, ProgramFileName(), correction.action, correction.auditMessage);
        journal.write(audit);
        undecided = true;
        if (transactional) transaction.commit();
    } catch (const Refusal& refusal) {
        journal.failed();
        Refuse(cnt, transaction, outcome, refusal.text);
        return;
    } catch (const RunError& error) {
        // Another connection's lock, or a foreign key, is a refusal with nothing changed, and no
        // raw text of the server's; a foreign key's refusal comes before the commit takes effect,
        // also where it is checked at the commit.
        StoreFailure failure = transactional ? ClassifyFailure(cnt, error) : StoreFailure::Other;
        QString constraint;
        if (failure == StoreFailure::ForeignKey) {
            // Only a key among the correction's tables is its own refusal.
            Ignored([&] { constraint = ForeignKeyOfFailure(cnt, kCorrectionTables, error.description()); });
            if (constraint.isEmpty()) failure = StoreFailure::Other;
        }
        const bool refused = failure == StoreFailure::ForeignKey || (failure == StoreFailure::Busy && !undecided);
        transaction.rollBackQuietly();
        Ignored([&] { EndTableLocks(cnt); });
        if (!refused) {
            if (!undecided) journal.failed();
            else if (transactional) journal.commitFailed(cnt);
            throw;
        }
        journal.failed();
        QString text = undo ? kBusyUndo : kBusy;
        if (failure == StoreFailure::ForeignKey) text = (undo ? kForeignKeyUndo : kForeignKey).arg(constraint);
        outcome.refusal = text;
        return;
    } catch (...) {
        // The driver may have ended the transaction already; the first failure is what counts.
        // The panel keeps what it showed: none of this correction happened.
        transaction.rollBackQuietly();
        Ignored([&] { EndTableLocks(cnt); });
        if (!undecided) journal.failed();
        else if (transactional) journal.commitFailed(cnt);
        throw;
    }
    Ignored([&] { EndTableLocks(cnt); });
    journal.done();
    if (!auditInside) WriteAPLog(cnt, ProgramFileName(), correction.action, correction.auditMessage);
    outcome.status << shown;
    outcome.nextBillNumber = correction.nextBillNumber;
    outcome.done = correction.doneMessage;
    outcome.reload = correction.reload;
}

}  // namespace brevix
