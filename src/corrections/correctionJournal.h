#pragma once
// The correction journal: an SQLite database in the program's state folder (beside the program in
// a portable run), named after the program (brevix.JNL),
// that keeps every correction with the rows it deleted or changed, so that it can be undone, also
// after the program was restarted. A correction's entry is written durably before the store
// commits (pending), with the time stamp its audit row got in the same transaction, and marked
// done after the commit. An entry left pending (the program died, a mark was lost, the commit
// raised an error) is settled as done only when the store holds that audit row; until then the
// history lists it as unconfirmed.
//
// Each entry carries the identity of the store it was made on (StoreIdentity), so that one journal
// can serve any number of stores: the history of a store lists only its own entries. The journal
// and each entry carry the format they were written in: what this version cannot read (a later
// format, a kind of value or a phase of rows it does not know) is listed with the reason and
// never undone, never read as something else.
#include "corrections/savedRows.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

struct sqlite3;

namespace brevix {

// The journal file; when empty, the state folder (the program folder of a portable run), the
// program's file name and ".JNL".
extern QString gJnlFile;
QString JournalFile();

// What a correction was, as the journal names it.
namespace journal {
inline const QString kBillDeletion = QStringLiteral("BillDeletion");
inline const QString kBillRenumber = QStringLiteral("BillRenumber");
inline const QString kNextBillReset = QStringLiteral("NextBillReset");
inline const QString kOrderRenumber = QStringLiteral("OrderRenumber");
inline const QString kNextTableReset = QStringLiteral("NextTableReset");
inline const QString kUndo = QStringLiteral("Undo");
}  // namespace journal

// Unconfirmed is never stored: the history's state of an entry left pending without evidence that
// it committed, and of a correction whose undo is such an entry.
enum class JournalState { Pending = 0, Done = 1, Failed = 2, Undone = 3, Unconfirmed = 4 };

// Whether a write of the journal waits for another process's lock on it. Inside the store's
// transaction it never does: the tills would wait behind it.
enum class JournalWait { Busy, None };

// The format this version writes, of the journal (its user_version) and of each entry. 0 is a
// journal written before formats were kept; 2 added the store's identity, the program and the
// count of identical audit rows before the entry's own.
inline constexpr int kJournalFormat = 2;

struct JournalEntry {
    qint64 id = 0;
    QDateTime time;
    QString userId, workstation;
    QString command;                  // one of journal::k...
    QString action, message;          // the audit row's action and message
    QString store;                    // the store's connection string, passwords masked
    QString storeId;                  // the store's identity (StoreIdentity); empty in an entry of format 0
    QString program;                  // the audit row's program (ProgID)
    QDate opDate;                     // the operation date the correction ran on
    QMap<QString, QString> params;    // what undoing it needs (bill numbers, codes, values)
    qint64 undoOf = 0;                // an undo: the entry it undid
    JournalState state = JournalState::Pending;
    QString auditStamp;               // the time stamp of its audit row, read back before the commit
    qint64 auditEarlier = -1;         // audit rows like its own with that stamp before its own was written; -1 unknown
    // Why it can never be undone, when it can't: a value the journal could not keep exactly, a
    // format or a kind of value this version cannot read. Listed with the reason.
    QString notUndoable;
    bool unreadable = false;          // written in a format this version can't read (never settled, never undone)
    std::vector<SavedRow> rows;       // as they were before the correction
    std::vector<SavedRow> after;      // as the correction's statements (and the store's triggers) left them
    bool rowsLost = false;            // its rows could not be read from the journal
    qint64 followsEntry = 0;          // not in the journal: the last entry this run wrote before it
};

// The journal, open for as long as the object lives. Every failure throws a RunError.
class CorrectionJournal {
public:
    explicit CorrectionJournal(const QString& file = JournalFile());
    ~CorrectionJournal();
    CorrectionJournal(const CorrectionJournal&) = delete;
    CorrectionJournal& operator=(const CorrectionJournal&) = delete;

    // Adds entry with its rows, on disk before it returns; its id.
    qint64 add(const JournalEntry& entry, JournalWait wait = JournalWait::Busy);
    // Adds undo, pending, and marks the correction it undoes undone, together and on disk, before
    // the undo touches the store; 0 (nothing written) when that correction is not done, or another
    // undo of it is pending or done.
    qint64 addUndo(const JournalEntry& undo);
    // Adds the rows (as they were, and as the correction left them) and the audit stamp of an entry
    // added before its transaction began, on disk before it returns, without waiting.
    void complete(qint64 id, const std::vector<SavedRow>& rows, const std::vector<SavedRow>& after,
                  const QString& auditStamp, qint64 auditEarlier);
    // Sets the state of id; for a correction done that undid another, marks that one undone, and
    // for one that failed, marks it done again. Not synced to disk before it returns: a mark lost
    // to a crash leaves the entry pending, and the history settles it.
    void setState(qint64 id, JournalState state, JournalWait wait = JournalWait::Busy);
    // The entries of the store (its identity, StoreIdentity) and operation date, newest (highest
    // id) first, rows included, and those written before entries carried the identity that name
    // the store by its connection string as written (store), which can't be undone. An entry
    // whose rows can't be read is listed with rowsLost, logged under "ReadJournal".
    std::vector<JournalEntry> entries(const QString& storeId, const QString& store, const QDate& opDate);
    std::optional<JournalEntry> entry(qint64 id);
    // The entries (without rows) of entry's store with its program, user, workstation, audit
    // action, message and audit stamp.
    std::vector<JournalEntry> alike(const JournalEntry& entry);

    QString file() const { return file_; }
    // True when a later version wrote the journal: its entries are listed, none is undone, and
    // nothing is written into it.
    bool later() const { return later_; }
    // The SQLite connection of the journal, for the benchmark's statement trace.
    sqlite3* handle() const { return db_; }

private:
    void exec(const char* sql);
    void writable() const;
    // Copies what the write-ahead log holds into the journal file, so that the file is whole on
    // its own (a backup or a copy of brevix.JNL alone keeps every entry); best effort.
    void checkpoint();
    std::vector<JournalEntry> select(const QString& where, const QVariantList& values, bool withRows = true);
    qint64 insert(const JournalEntry& entry);
    void insertRows(qint64 id, const std::vector<SavedRow>& rows, int firstRowNo, int phase);
    // Runs body in a write transaction of the journal.
    template <class Body>
    void transaction(JournalWait wait, Body&& body);

    sqlite3* db_ = nullptr;
    QString file_;
    bool later_ = false;
};

// The corrections of this run that committed but could not be written to the journal, each kept
// with the last entry this run wrote before it, so that the history lists it in its place.
class UnjournaledCorrections {
public:
    void note(JournalEntry entry)
    {
        entry.followsEntry = lastJournaled_;
        entries_.push_back(std::move(entry));
    }
    void journaled(qint64 id) { lastJournaled_ = id; }
    // Oldest first.
    const std::vector<JournalEntry>& entries() const { return entries_; }

private:
    std::vector<JournalEntry> entries_;
    qint64 lastJournaled_ = 0;
};

// The journal of JournalFile(), kept open from its first use for the rest of the run (opened again
// when the file setting changed, or after it failed to open). Throws when it can't be opened.
CorrectionJournal& OpenJournal();

}  // namespace brevix
