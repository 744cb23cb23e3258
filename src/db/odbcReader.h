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

class OdbcStatements {
public:
    OdbcStatements(SQLHDBC connection, const QString& secret);
    ~OdbcStatements();
    OdbcStatements(const OdbcStatements&) = delete;
    OdbcStatements& operator=(const OdbcStatements&) = delete;

    // As ConnectionBackend::run.
    std::unique_ptr<ResultBackend> run(const QString& sql, const QVariantList* values, long* affected);
    // Frees the statements of the result sets still open, which then stand at their end; the
    // connection is about to close.
    void closeAll();

private:
    SQLHDBC dbc_;
    QString secret_;
    bool blockGetData_ = false;   // the driver completes a value of any row of a block (SQL_GD_BLOCK)
    std::shared_ptr<OpenResults> open_;
};

}  // namespace brevix

#endif
