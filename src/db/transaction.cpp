/*
 * Guards keep in open_ whether their transaction or savepoint still needs a rollback; destructors
 * roll back only while it is set, and commit and rollBack clear it only after the connection's
 * call returns, so a throw there leaves the rollback to the destructor.
 */
#include "db/transaction.h"

#include "db/dataAccess.h"

namespace brevix {

Transaction::Transaction(Connection& cnt) : cnt_(cnt) { begin(); }

Transaction::Transaction(Connection& cnt, Later) : cnt_(cnt) {}

Transaction::~Transaction() { rollBackQuietly(); }

void Transaction::begin()
{
    cnt_.beginTrans();
    open_ = true;
}

void Transaction::commit()
{
    cnt_.commitTrans();
    open_ = false;
}

void Transaction::rollBack()
{
    cnt_.rollbackTrans();
    open_ = false;
}

void Transaction::rollBackQuietly() noexcept
{
    if (!open_) return;
    // Cleared before the attempt, so a failed quiet rollback is not tried again by the destructor.
    open_ = false;
    try {
        cnt_.rollbackTrans();
    } catch (...) {
    }
}

Savepoint::Savepoint(Connection& cnt, const QString& name) : cnt_(cnt)
{
    const SavepointStatements statements = cnt.savepoints();
    if (!statements.any())
        throw RunError(kErrNotSupported, QStringLiteral("Current provider does not support the requested operation: savepoints"));
    rollBackTo_ = statements.rollBackTo + QLatin1Char(' ') + name;
    cnt.execute(statements.set + QLatin1Char(' ') + name);
    open_ = true;
}

Savepoint::~Savepoint()
{
    if (!open_) return;
    try {
        cnt_.execute(rollBackTo_);
    } catch (...) {
    }
}

void Savepoint::rollBack()
{
    // Cleared during the call: if rolling back throws, open_ stays false and the destructor sends
    // nothing more.
    open_ = false;
    cnt_.execute(rollBackTo_);
    open_ = true;
}

}  // namespace brevix
