#pragma once
// The correction journal: an SQLite database in the program's state folder (beside the program in
// a portable run), named after the program (brevix.JNL),
// that keeps every correction with the rows it deleted or changed, so that it can be undone, also
// after the program was restarted. A correction's entry is written durably before the store
// commits (pending) and marked done after the commit; an entry left pending (the correction failed
// or the program died) is settled by looking at the store when the history is opened.
#include "window/savedRows.h"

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

enum class JournalState { Pending = 0, Done = 1, Failed = 2, Undone = 3 };

struct JournalEntry {
    qint64 id = 0;
    QDateTime time;
    QString userId, workstation;
    QString command;                  // one of journal::k...
    QString action, message;          // the audit row's action and message
    QString store;                    // the store's connection string, passwords masked
    QDate opDate;                     // the operation date the correction ran on
    QMap<QString, QString> params;    // what undoing it needs (bill numbers, codes, values)
    qint64 undoOf = 0;                // an undo: the entry it undid
    JournalState state = JournalState::Pending;
    std::vector<SavedRow> rows;       // as they were before the correction
    std::vector<SavedRow> after;      // as the correction's statements (and the store's triggers) left them
};

// The journal, open for as long as the object lives. Every failure throws a RunError.
class CorrectionJournal {
public:
    explicit CorrectionJournal(const QString& file = JournalFile());
    ~CorrectionJournal();
    CorrectionJournal(const CorrectionJournal&) = delete;
    CorrectionJournal& operator=(const CorrectionJournal&) = delete;

    // Adds entry with its rows, on disk before it returns; its id.
    qint64 add(const JournalEntry& entry);
    // Adds the rows as the correction left them to the entry id, on disk before it returns.
    void addAfter(qint64 id, const std::vector<SavedRow>& rows);
    // Sets the state of id and, for a correction done that undid another, marks that one undone.
    // Not synced to disk before it returns: a mark lost to a crash leaves the entry pending, and
    // the history settles it against the store.
    void setState(qint64 id, JournalState state);
    // The entries of the store and operation date, newest first, rows included.
    std::vector<JournalEntry> entries(const QString& store, const QDate& opDate);
    std::optional<JournalEntry> entry(qint64 id);

    QString file() const { return file_; }
    // The SQLite connection of the journal, for the benchmark's statement trace.
    sqlite3* handle() const { return db_; }

private:
    void exec(const char* sql);
    void insertRows(qint64 id, const std::vector<SavedRow>& rows, int firstRowNo, int phase);
    std::vector<JournalEntry> select(const QString& where, const QVariantList& values);

    sqlite3* db_ = nullptr;
    QString file_;
};

// The journal of JournalFile(), kept open from its first use for the rest of the run (opened again
// when the file setting changed, or after it failed to open). Throws when it can't be opened.
CorrectionJournal& OpenJournal();

}  // namespace brevix
