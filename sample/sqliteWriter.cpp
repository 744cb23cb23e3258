// Rows into an SQLite file with the SQLite C API: prepared statements, one transaction, indexes
// built after the rows.
#include "storeWriter.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace brevix::sample {

namespace {

// Writes through one sqlite3 connection. A handle from prepare is an index into statements_ and
// widths_, which always grow together.
class SqliteWriter final : public StoreWriter {
public:
    explicit SqliteWriter(const QString& path) : path_(path) {}
    // Statements are finalized before the connection is closed, because SQLite will not close a
    // connection while statements are still live. If finish was never reached, for example after
    // an exception, the open transaction is rolled back first.
    ~SqliteWriter() override
    {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        if (db_) {
            if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
    }

    void begin(const QStringList& tableStatements) override
    {
        // An existing file is deleted rather than opened, so CREATE TABLE never meets tables from
        // an earlier run. When the file cannot be removed, nothing is opened.
        if (QFile::exists(path_) && !QFile::remove(path_))
            throw std::runtime_error("cannot replace " + path_.toStdString());
        const QByteArray file = path_.toUtf8();
        // On failure SQLite may still hand back a handle, so fail can read its message.
        if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail("open " + path_.toStdString());
        // Only this build connection: nothing to recover if it stops half way.
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
        // A negative cache_size counts KiB, so this asks for 64 MiB of page cache.
        exec("PRAGMA cache_size=-65536");
        // Tables are created before BEGIN; only the rows and the indexes are in the one
        // transaction.
        for (const QString& sql : tableStatements) exec(sql.toUtf8().constData());
        exec("BEGIN");
        inTransaction_ = true;
    }

    int prepare(const InsertSpec& spec) override
    {
        // For columns a and b of table T, this builds "INSERT INTO T (a, b) VALUES (?, ?)".
        std::string sql = std::string("INSERT INTO ") + spec.table + " (";
        std::string marks;
        for (size_t i = 0; i < spec.columns.size(); ++i) {
            sql += (i ? ", " : "") + std::string(spec.columns[i]);
            marks += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) fail(sql);
        statements_.push_back(stmt);
        widths_.push_back(static_cast<int>(spec.columns.size()));
        return static_cast<int>(statements_.size()) - 1;
    }

    // fields must hold one Field per column given to prepare, in the same order; SQLite numbers
    // its parameters from 1. Dates are bound as text, which is how SQLite keeps DATETIME here.
    void insert(int handle, const Field* fields) override
    {
        sqlite3_stmt* stmt = statements_[handle];
        const int n = widths_[handle];
        for (int i = 0; i < n; ++i) {
            const Field& f = fields[i];
            switch (f.kind) {
            case Field::Null: sqlite3_bind_null(stmt, i + 1); break;
            case Field::Int: sqlite3_bind_int64(stmt, i + 1, f.i); break;
            case Field::Text:
            case Field::Date:
                // SQLITE_STATIC binds without copying, so the strings must stay unchanged until
                // sqlite3_step below has run.
                sqlite3_bind_text(stmt, i + 1, f.s.data(), static_cast<int>(f.s.size()), SQLITE_STATIC);
                break;
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) fail("insert");
        // The reset lets the same statement run again with the next row's values.
        sqlite3_reset(stmt);
    }

    void finish(const QStringList& indexStatements) override
    {
        // Indexes are built after all the rows, still inside the transaction, and COMMIT then
        // completes the file.
        for (const QString& sql : indexStatements) exec(sql.toUtf8().constData());
        exec("COMMIT");
        inTransaction_ = false;
    }

private:
    [[noreturn]] void fail(const std::string& what)
    {
        // db_ is null only when open returned no handle at all.
        throw std::runtime_error(what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    }
    void exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "failed";
            sqlite3_free(message);
            throw std::runtime_error(std::string(sql) + ": " + text);
        }
    }

    QString path_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    std::vector<sqlite3_stmt*> statements_;
    std::vector<int> widths_;
};

}  // namespace

std::unique_ptr<StoreWriter> sqliteWriter(const QString& path) { return std::make_unique<SqliteWriter>(path); }

}  // namespace brevix::sample
