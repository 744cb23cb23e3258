/*
 * Keeps corrections in an SQLite journal file so they can be listed and undone. The constructor
 * opens the file, sets write-ahead logging and full sync, and brings an older schema up to date
 * unless a later format wrote the journal. Every write goes through transaction, which refuses a
 * later journal, takes the write lock up front and rolls back on any exception. insert and
 * insertRows write an entry and its saved values, and add, addUndo, complete and setState wrap
 * them. select rebuilds entries, marking what this version cannot read, and OpenJournal keeps one
 * instance per file name.
 */
#include "corrections/correctionJournal.h"

#include "db/sqliteBackend.h"
#include "platform/errorLog.h"
#include "platform/programFolders.h"
#include "platform/programInfo.h"
#include "platform/runError.h"
#include "platform/dateForms.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <memory>

namespace brevix {

// JournalFile reads this on every call, so OpenJournal notices a change made at any point in the
// run.
QString gJnlFile;

QString JournalFile()
{
    // A non-empty setting is used exactly as given; the ".JNL" ending is added only to the default
    // name.
    return gJnlFile.isEmpty() ? JoinPath(StateFolder(), ProgramFileName() + QStringLiteral(".JNL")) : gJnlFile;
}

namespace {

// How long a write outside the store's transaction waits for another process's lock.
constexpr int kBusyMs = 5000;

// The tables of the journal. A correction, and each value of each row it saved: Phase 0 as the row
// was before the correction, 1 as the correction left it (a journal written before rows were kept
// after the correction gets the column, its values all 0).
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS Correction ("
    " Id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Time TEXT NOT NULL, UserID TEXT NOT NULL, Workstation TEXT NOT NULL,"
    " Command TEXT NOT NULL, ActionID TEXT NOT NULL, LogMsg TEXT NOT NULL,"
    " Store TEXT NOT NULL, OpDate TEXT NOT NULL, Params TEXT NOT NULL,"
    " UndoOf INTEGER, State INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS CorrectionOfDay ON Correction (Store, OpDate)",
    "CREATE TABLE IF NOT EXISTS SavedValue ("
    " Correction INTEGER NOT NULL REFERENCES Correction (Id),"
    " RowNo INTEGER NOT NULL, TableName TEXT NOT NULL, ColNo INTEGER NOT NULL,"
    " ColumnName TEXT NOT NULL, TypeCode INTEGER NOT NULL, Kind TEXT NOT NULL, Value,"
    " PRIMARY KEY (Correction, RowNo, ColNo))",
};
// The Phase written with every saved value; select treats any other phase as a later format and
// reads none of that entry's rows.
constexpr int kBefore = 0;
constexpr int kAfter = 1;

// The columns added since the first format, each added to a journal that lacks it. A journal of
// an earlier version has no audit stamps: its entries left pending stay unconfirmed.
const std::pair<const char*, const char*> kAddedColumns[] = {
    {"Phase", "ALTER TABLE SavedValue ADD COLUMN Phase INTEGER NOT NULL DEFAULT 0"},
    {"AuditTime", "ALTER TABLE Correction ADD COLUMN AuditTime TEXT"},
    {"StoreId", "ALTER TABLE Correction ADD COLUMN StoreId TEXT"},
    {"ProgID", "ALTER TABLE Correction ADD COLUMN ProgID TEXT"},
    {"AuditEarlier", "ALTER TABLE Correction ADD COLUMN AuditEarlier INTEGER"},
    {"Format", "ALTER TABLE Correction ADD COLUMN Format INTEGER NOT NULL DEFAULT 0"},
    {"NotUndoable", "ALTER TABLE Correction ADD COLUMN NotUndoable TEXT"},
};

// Why an entry is never undone, as the history lists it.
const QString kLaterFormat = QStringLiteral("較新版本的紀錄");
// select gives this to an entry that has no store identity and no other reason noted. An entry
// written before format 2 is listed but never undone.
const QString kUnknownStore = QStringLiteral("無法確認資料庫");

// One prepared statement of the journal; finalized when it goes.
class Query {
public:
    // On a failed prepare SQLite leaves stmt_ null, and the throw skips the destructor, so there
    // is nothing to finalize.
    Query(sqlite3* db, const QString& file, const char* sql) : db_(db), file_(file)
    {
        check(sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr));
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters are numbered from 1 in the order of the calls. A statement that repeats ?1 needs
    // one bind for all of its uses. reset starts the count again.
    Query& bind(const QVariant& value)
    {
        check(BindSqliteValue(stmt_, ++bound_, value));
        return *this;
    }
    // True while there is a row.
    bool step()
    {
        // SQLITE_DONE ends the rows without an error. Any other code reaches check, which throws
        // because it is not SQLITE_OK.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) check(rc);
        return false;
    }
    // Ready to run again with new values.
    void reset()
    {
        // The statement stays prepared. Clearing the bindings makes any parameter not bound in the
        // next round NULL rather than the previous value.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        bound_ = 0;
    }
    qint64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    QString text(int col) const
    {
        // An SQL NULL gives a null pointer and so a null QString. The byte count is taken after
        // the text call, so it is the UTF-8 length of that text.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
    }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    QByteArray blob(int col) const
    {
        // A NULL or zero-length blob gives a null pointer with 0 bytes, which makes an empty
        // QByteArray.
        const void* p = sqlite3_column_blob(stmt_, col);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, col));
    }

private:
    // The thrown RunError carries the SQLite result code and SQLite's own message for this
    // connection, prefixed with the journal's file.
    void check(int rc) const
    {
        if (rc == SQLITE_OK) return;
        throw RunError(rc, QStringLiteral("Journal %1: %2").arg(file_, QString::fromUtf8(sqlite3_errmsg(db_))));
    }

    sqlite3* db_;
    QString file_;
    sqlite3_stmt* stmt_ = nullptr;
    int bound_ = 0;
};

// A saved value as the journal keeps it: dates as text in a fixed form (a date and time or a time
// of day with its whole fraction), everything else as itself.
QVariant stored(const SavedValue& v)
{
    // A null Text or Decimal is kept as empty text, not SQL NULL. restored turns any SQL NULL into
    // an invalid QVariant, so the empty string would otherwise come back as no value.
    switch (v.kind) {
    case SavedValue::Kind::Null: return QVariant();
    case SavedValue::Kind::DateTime:
    case SavedValue::Kind::Time: return ExactTimeText(v.value);
    case SavedValue::Kind::Date: return v.value.toDate().toString(Qt::ISODate);
    case SavedValue::Kind::Text:
    case SavedValue::Kind::Decimal: return v.value.toString().isNull() ? QVariant(QStringLiteral("")) : v.value;
    default: return v.value;
    }
}

// SQL NULL yields an invalid QVariant for every kind. Otherwise the column is converted by the
// kind stored beside it. The default branch covers Text, Decimal and any other kind, and returns
// "" rather than a null string.
QVariant restored(const Query& q, int col, SavedValue::Kind kind)
{
    if (q.isNull(col)) return QVariant();
    switch (kind) {
    case SavedValue::Kind::Null: return QVariant();
    case SavedValue::Kind::Integer: return QVariant(static_cast<qlonglong>(q.integer(col)));
    case SavedValue::Kind::Real: return QVariant(q.real(col));
    case SavedValue::Kind::Blob: return QVariant(q.blob(col));
    case SavedValue::Kind::DateTime:
    case SavedValue::Kind::Time: return ExactTimeText(q.text(col));
    case SavedValue::Kind::Date: return QDate::fromString(q.text(col), Qt::ISODate);
    default: {
        const QString text = q.text(col);
        return text.isNull() ? QStringLiteral("") : text;
    }
    }
}

// QMap iterates its keys in sorted order, so equal maps always give the same compact JSON text.
QString paramsText(const QMap<QString, QString>& params)
{
    QJsonObject object;
    for (auto it = params.begin(); it != params.end(); ++it) object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that does not parse as a JSON object gives an empty map. A value that is not a JSON string
// becomes an empty string.
QMap<QString, QString> paramsOf(const QString& text)
{
    QMap<QString, QString> params;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it) params.insert(it.key(), it.value().toString());
    return params;
}

}  // namespace

// The file is created when missing. A new file has user_version 0, so it gets the full current
// schema below.
CorrectionJournal::CorrectionJournal(const QString& file) : file_(file)
{
    // sqlite3_open_v2 can hand back a connection even when it fails. That connection is closed
    // before the throw; a null one means SQLite could not allocate it.
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw RunError(kErrPathFileAccess, QStringLiteral("Path/File access error: %1 (%2)").arg(file, why));
    }
    try {
        sqlite3_busy_timeout(db_, kBusyMs);
        // One disk sync a commit (write-ahead log), and the commit on disk before it returns.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        Query version(db_, file_, "PRAGMA user_version");
        // Only a version strictly above kJournalFormat counts as later. Format 0 or 2 is upgraded
        // or used as it is.
        later_ = version.step() && version.integer(0) > kJournalFormat;
        // A later version's journal is read as it is, and never changed.
        if (!later_) {
            for (const char* sql : kSchema) exec(sql);
            for (const auto& [column, sql] : kAddedColumns) {
                // The column name is counted in both tables because Phase belongs to SavedValue
                // and the rest to Correction. An added column fills existing rows with its DEFAULT
                // (0 for Phase and Format) or with NULL.
                Query has(db_, file_,
                          "SELECT (SELECT COUNT(*) FROM pragma_table_info('Correction') WHERE name = ?1) + "
                          "(SELECT COUNT(*) FROM pragma_table_info('SavedValue') WHERE name = ?1)");
                has.bind(QLatin1String(column));
                if (has.step() && has.integer(0) == 0) exec(sql);
            }
            // This index comes after the added columns: on an old journal StoreId does not exist
            // until its ALTER has run.
            exec("CREATE INDEX IF NOT EXISTS CorrectionOfStore ON Correction (StoreId, OpDate)");
            exec("PRAGMA user_version = 2");
            static_assert(kJournalFormat == 2, "the user_version written above");
        }
    } catch (...) {
        // Any failure closes the connection here. The destructor does not run after a throwing
        // constructor, so nothing else would close it.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

CorrectionJournal::~CorrectionJournal()
{
    if (db_) sqlite3_close(db_);
}

void CorrectionJournal::exec(const char* sql)
{
    Query q(db_, file_, sql);
    while (q.step()) {
    }
}

// transaction calls this first, so a write to a later journal throws before any lock is taken.
void CorrectionJournal::writable() const
{
    if (later_)
        throw RunError(kErrPathFileAccess, QStringLiteral("Journal %1: written by a later version, kept as it is").arg(file_));
}

void CorrectionJournal::checkpoint()
{
    // The result is not checked, so a checkpoint that cannot finish raises nothing.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

template <class Body>
void CorrectionJournal::transaction(JournalWait wait, Body&& body)
{
    writable();
    // With a timeout of 0, a journal locked by another process makes BEGIN IMMEDIATE fail at once
    // with SQLITE_BUSY. BusyAgain restores kBusyMs on every way out, thrown or not.
    if (wait == JournalWait::None) sqlite3_busy_timeout(db_, 0);
    struct BusyAgain {
        sqlite3* db;
        ~BusyAgain() { sqlite3_busy_timeout(db, kBusyMs); }
    } busyAgain{db_};
    // IMMEDIATE takes the write lock at the start, so the body never has to upgrade a read lock
    // halfway and meet a busy journal there.
    exec("BEGIN IMMEDIATE");
    try {
        body();
        exec("COMMIT");
    } catch (...) {
        // The ROLLBACK result is ignored so the first exception is the one that propagates. A
        // COMMIT that threw is rolled back here too.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Inside the store's transaction (no waiting) the write-ahead log keeps the entry; the mark
    // that follows the commit brings it into the file.
    if (wait == JournalWait::Busy) checkpoint();
}

// Runs inside a caller's transaction. Empty texts bound to NOT NULL columns become "", and
// optional fields become NULL when empty, 0 or -1. The entry's id is ignored, and Format is always
// this version's.
qint64 CorrectionJournal::insert(const JournalEntry& entry)
{
    Query insert(db_, file_,
                 "INSERT INTO Correction (Time, UserID, Workstation, Command, ActionID, LogMsg, Store, OpDate, "
                 "Params, UndoOf, State, AuditTime, StoreId, ProgID, AuditEarlier, Format, NotUndoable) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(entry.time.toString(kStoreDateTimeForm))
        .bind(entry.userId.isNull() ? QStringLiteral("") : entry.userId)
        .bind(entry.workstation.isNull() ? QStringLiteral("") : entry.workstation)
        .bind(entry.command)
        .bind(entry.action)
        .bind(entry.message.isNull() ? QStringLiteral("") : entry.message)
        .bind(entry.store.isNull() ? QStringLiteral("") : entry.store)
        .bind(entry.opDate.toString(Qt::ISODate))
        .bind(paramsText(entry.params))
        .bind(entry.undoOf ? QVariant(entry.undoOf) : QVariant())
        .bind(static_cast<int>(entry.state))
        .bind(entry.auditStamp.isEmpty() ? QVariant() : QVariant(entry.auditStamp))
        .bind(entry.storeId.isEmpty() ? QVariant() : QVariant(entry.storeId))
        .bind(entry.program.isNull() ? QStringLiteral("") : entry.program)
        .bind(entry.auditEarlier >= 0 ? QVariant(entry.auditEarlier) : QVariant())
        .bind(kJournalFormat)
        .bind(entry.notUndoable.isEmpty() ? QVariant() : QVariant(entry.notUndoable));
    insert.step();
    // The connection's last inserted rowid is the new Correction Id, since nothing else inserts on
    // it within this transaction.
    const qint64 id = sqlite3_last_insert_rowid(db_);
    // Before rows take RowNo 1 to n and after rows continue from n+1. With 3 before and 2 after,
    // they are 1–3 and 4–5, which keeps the primary key unique across phases.
    insertRows(id, entry.rows, 1, kBefore);
    insertRows(id, entry.after, static_cast<int>(entry.rows.size()) + 1, kAfter);
    return id;
}

// One statement is reused for every value, and ColNo restarts at 1 for each row. A row with no
// values uses up a row number but writes nothing, so select never sees it.
void CorrectionJournal::insertRows(qint64 id, const std::vector<SavedRow>& rows, int firstRowNo, int phase)
{
    Query value(db_, file_,
                "INSERT INTO SavedValue (Correction, RowNo, TableName, ColNo, ColumnName, TypeCode, Kind, Value, Phase) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int rowNo = firstRowNo;
    for (const SavedRow& row : rows) {
        int colNo = 0;
        for (const SavedValue& v : row.values) {
            value.reset();
            value.bind(id).bind(rowNo).bind(row.table).bind(++colNo).bind(v.column).bind(v.type)
                .bind(KindName(v.kind)).bind(stored(v)).bind(phase);
            value.step();
        }
        ++rowNo;
    }
}

qint64 CorrectionJournal::add(const JournalEntry& entry, JournalWait wait)
{
    qint64 id = 0;
    transaction(wait, [&] { id = insert(entry); });
    return id;
}

// The mark succeeds only when the undone entry is Done and no other undo of it is Pending or Done;
// a Failed undo does not block a new one. Example: entry 7 is Done, so it becomes Undone and the
// undo is inserted with its own id. If 7 is already Undone, no row changes, nothing is inserted,
// and 0 is returned after an empty commit.
qint64 CorrectionJournal::addUndo(const JournalEntry& undo)
{
    qint64 id = 0;
    transaction(JournalWait::Busy, [&] {
        Query mark(db_, file_,
                   "UPDATE Correction SET State = ? WHERE Id = ? AND State = ? AND NOT EXISTS "
                   "(SELECT 1 FROM Correction WHERE UndoOf = ? AND State IN (?, ?))");
        mark.bind(static_cast<int>(JournalState::Undone)).bind(undo.undoOf).bind(static_cast<int>(JournalState::Done))
            .bind(undo.undoOf).bind(static_cast<int>(JournalState::Pending)).bind(static_cast<int>(JournalState::Done));
        mark.step();
        // sqlite3_changes counts only the rows changed by the most recent statement on this
        // connection, which is the conditional UPDATE above.
        if (sqlite3_changes(db_) == 1) id = insert(undo);
    });
    return id;
}

// Never waits for the lock. Rows are numbered from 1 again, so the entry must have no saved values
// yet; otherwise the primary key collides and the transaction rolls back.
void CorrectionJournal::complete(qint64 id, const std::vector<SavedRow>& rows, const std::vector<SavedRow>& after,
                                 const QString& auditStamp, qint64 auditEarlier)
{
    transaction(JournalWait::None, [&] {
        Query stamp(db_, file_, "UPDATE Correction SET AuditTime = ?, AuditEarlier = ? WHERE Id = ?");
        stamp.bind(auditStamp.isEmpty() ? QVariant() : QVariant(auditStamp))
            .bind(auditEarlier >= 0 ? QVariant(auditEarlier) : QVariant())
            .bind(id);
        stamp.step();
        insertRows(id, rows, 1, kBefore);
        insertRows(id, after, static_cast<int>(rows.size()) + 1, kAfter);
    });
}

void CorrectionJournal::setState(qint64 id, JournalState state, JournalWait wait)
{
    exec("PRAGMA synchronous = NORMAL");
    struct Durable {
        CorrectionJournal& journal;
        ~Durable() { sqlite3_exec(journal.db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr); }
    } durableAgain{*this};
    transaction(wait, [&] {
        Query update(db_, file_, "UPDATE Correction SET State = ? WHERE Id = ?");
        update.bind(static_cast<int>(state)).bind(id);
        update.step();
        if (state != JournalState::Done && state != JournalState::Failed) return;
        // The correction an undo undid; one whose undo failed is done again.
        Query original(db_, file_,
                       "UPDATE Correction SET State = ? WHERE State = ? AND Id = (SELECT UndoOf FROM Correction WHERE Id = ?)");
        // For an undo 9 of entry 7: Done moves 7 from Done to Undone, and Failed moves it from
        // Undone back to Done. For an entry that is not an undo, UndoOf is NULL, so the Id
        // comparison matches no row.
        const bool done = state == JournalState::Done;
        original.bind(static_cast<int>(done ? JournalState::Undone : JournalState::Done))
            .bind(static_cast<int>(done ? JournalState::Done : JournalState::Undone))
            .bind(id);
        original.step();
    });
    checkpoint();
}

// where is appended to the SQL as it is, and values are bound in order to its placeholders. Rows
// are read in a second pass, once every entry's own fields are known.
std::vector<JournalEntry> CorrectionJournal::select(const QString& where, const QVariantList& values, bool withRows)
{
    std::vector<JournalEntry> entries;
    const QByteArray sql = (QStringLiteral("SELECT Id, Time, UserID, Workstation, Command, ActionID, LogMsg, Store, "
                                           "OpDate, Params, UndoOf, State, AuditTime, StoreId, ProgID, AuditEarlier, "
                                           "Format, NotUndoable FROM Correction ")
                            + where + QStringLiteral(" ORDER BY Id DESC")).toUtf8();
    Query q(db_, file_, sql.constData());
    for (const QVariant& v : values) q.bind(v);
    while (q.step()) {
        JournalEntry e;
        e.id = q.integer(0);
        e.time = QDateTime::fromString(q.text(1), kStoreDateTimeForm);
        e.userId = q.text(2);
        e.workstation = q.text(3);
        e.command = q.text(4);
        e.action = q.text(5);
        e.message = q.text(6);
        e.store = q.text(7);
        e.opDate = QDate::fromString(q.text(8), Qt::ISODate);
        e.params = paramsOf(q.text(9));
        e.undoOf = q.isNull(10) ? 0 : q.integer(10);
        const qint64 state = q.integer(11);
        // A state this version does not know is listed as unconfirmed, never as anything else.
        const bool knownState = state >= static_cast<int>(JournalState::Pending) && state <= static_cast<int>(JournalState::Undone);
        // A stored 4, or any number outside 0–3, is read as Pending, and below it is marked
        // unreadable.
        e.state = knownState ? static_cast<JournalState>(state) : JournalState::Pending;
        e.auditStamp = q.text(12);
        e.storeId = q.text(13);
        e.program = q.text(14);
        e.auditEarlier = q.isNull(15) ? -1 : q.integer(15);
        e.notUndoable = q.text(17);
        // A later journal marks every entry unreadable. The reason replaces whatever NotUndoable
        // text was stored.
        if (later_ || q.integer(16) > kJournalFormat || !knownState) {
            e.unreadable = true;
            e.notUndoable = kLaterFormat;
        }
        else if (e.notUndoable.isEmpty() && e.storeId.isEmpty()) e.notUndoable = kUnknownStore;
        entries.push_back(std::move(e));
    }
    if (!withRows) return entries;
    // One entry whose rows can't be read hides no other.
    for (JournalEntry& e : entries) {
        e.rowsLost = !Logged(QStringLiteral("ReadJournal"), [&] {
            Query v(db_, file_,
                    "SELECT RowNo, TableName, ColumnName, TypeCode, Kind, Value, Phase FROM SavedValue WHERE Correction = ? "
                    "ORDER BY RowNo, ColNo");
            v.bind(e.id);
            // Starting at -1 makes the first value begin a row. Each change of RowNo starts a new
            // row, and the phase of that row's first value picks its vector.
            qint64 rowNo = -1;
            std::vector<SavedRow>* rows = &e.rows;
            while (v.step()) {
                const qint64 phase = v.integer(6);
                const std::optional<SavedValue::Kind> kind = KindFromName(v.text(4));
                // A phase or a kind of value of a later version: the rows are not read at all.
                if ((phase != kBefore && phase != kAfter) || !kind) {
                    e.unreadable = true;
                    e.notUndoable = kLaterFormat;
                    break;
                }
                if (v.integer(0) != rowNo) {
                    rowNo = v.integer(0);
                    rows = phase == kAfter ? &e.after : &e.rows;
                    rows->push_back(SavedRow{v.text(1), {}});
                }
                SavedValue value;
                value.column = v.text(2);
                value.type = static_cast<int>(v.integer(3));
                value.kind = *kind;
                value.value = restored(v, 5, value.kind);
                rows->back().values.push_back(std::move(value));
            }
        });
        // A break or a read failure can leave rows half read, so both vectors are emptied and no
        // partial set is returned.
        if (e.rowsLost || e.unreadable) {
            e.rows.clear();
            e.after.clear();
        }
    }
    return entries;
}

std::vector<JournalEntry> CorrectionJournal::entries(const QString& storeId, const QString& store, const QDate& opDate)
{
    // Bound as the date, the identity and the connection text. An entry without a stored identity
    // is matched only by its Store text.
    return select(QStringLiteral("WHERE OpDate = ? AND (StoreId = ? OR (StoreId IS NULL AND Store = ?))"),
                  {opDate.toString(Qt::ISODate), storeId, store});
}

CorrectionJournal& OpenJournal()
{
    // The instance lives for the run. A reference returned earlier no longer holds once a changed
    // file name replaces it.
    static std::unique_ptr<CorrectionJournal> journal;
    const QString file = JournalFile();
    if (!journal || journal->file() != file) {
        // The old connection is closed before the new one opens. If the constructor throws,
        // journal stays null and the next call tries again.
        journal.reset();
        journal = std::make_unique<CorrectionJournal>(file);
    }
    return *journal;
}

std::optional<JournalEntry> CorrectionJournal::entry(qint64 id)
{
    // Id is the primary key, so at most one entry is found, rows included.
    std::vector<JournalEntry> found = select(QStringLiteral("WHERE Id = ?"), {id});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<JournalEntry> CorrectionJournal::alike(const JournalEntry& entry)
{
    // An entry stored without a store identity or an audit stamp has NULL there. = never matches
    // NULL, so such an entry is neither found here nor finds others.
    return select(QStringLiteral("WHERE StoreId = ? AND ProgID = ? AND UserID = ? AND Workstation = ? AND ActionID = ? "
                                 "AND LogMsg = ? AND AuditTime = ?"),
                  {entry.storeId, entry.program, entry.userId, entry.workstation, entry.action, entry.message,
                   entry.auditStamp},
                  false);
}

}  // namespace brevix
