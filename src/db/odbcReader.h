#pragma once
// Statements run on an ODBC connection handle by the data access layer itself, their result sets
// read with block fetch: columns bound to arrays of rows, one call into the driver manager for
// many rows, each value read from the bound buffers only when asked for. Qt's ODBC driver keeps
// the connection (opening it, transactions); it fetches row by row, reads every cell with a call
// of its own, and cannot run a statement at all on drivers that refuse its cursor settings (MDB
// Tools), which a statement of our own on the same connection runs.
#ifdef BREVIX_HAVE_ODBC

#include "db/backend.h"

#include <memory>
#include "db/odbcApi.h"

namespace brevix {

class NamedCodePage;

class OdbcStatements {
public:
    OdbcStatements(SQLHDBC connection, const QString& secret);
    ~OdbcStatements();
    OdbcStatements(const OdbcStatements&) = delete;
    OdbcStatements& operator=(const OdbcStatements&) = delete;

    // As ConnectionBackend::run.
    std::unique_ptr<ResultBackend> run(const QString& sql, const QVariantList* values, long* affected);
    // True when the driver takes and gives texts as wide characters, which it converts itself;
    // an ANSI driver takes bytes, at first those of the system's code page.
    bool takesWideTexts() const { return wideTexts_; }
    // From now on texts are sent and read as bytes of the named code page, which the program
    // converts (or, with the empty name, as wide characters); throws when the name is unknown.
    // A text that the code page cannot carry exactly is refused as a value, and reads as not
    // exact (ResultBackend::isExact).
    void setTextCodePage(const QString& name);
    // Frees the statements of the result sets still open, which then stand at their end; the
    // connection is about to close.
    void closeAll();

private:
    SQLHDBC dbc_;
    QString secret_;
    bool blockGetData_ = false;   // the driver completes a value of any row of a block (SQL_GD_BLOCK)
    bool wideTexts_ = true;
    std::shared_ptr<const NamedCodePage> codePage_;   // texts travel as its bytes; as wide characters when null
    std::shared_ptr<OpenResults> open_;
};

}  // namespace brevix

#endif
