#pragma once
// Guards of a transaction and of a savepoint inside one. Each ends as it is told (commit, keep);
// one still open when it goes out of scope (a return or a throw between) is rolled back, and a
// failure of that rollback is ignored: the first failure is what counts.
#include <QString>

namespace brevix {

class Connection;

// A transaction on a connection (Connection::beginTrans, commitTrans, rollbackTrans).
class Transaction {
public:
    // Begins the transaction at once; throws when it can't.
    explicit Transaction(Connection& cnt);
    // Begins none yet: begin() does, where the connection takes transactions at all.
    struct Later {};
    Transaction(Connection& cnt, Later);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void begin();
    // Commits. A failed commit leaves the transaction to be rolled back: a SQLite file keeps it
    // open, and a server has ended it already, where a rollback does no harm.
    void commit();
    // Rolls back now. A failed rollback throws and leaves the transaction open, so that the caller
    // (or the guard's end) can try once more.
    void rollBack();
    // Rolls back now, ignoring a failure; nothing when none is open.
    void rollBackQuietly() noexcept;
    bool isOpen() const { return open_; }

private:
    Connection& cnt_;
    bool open_ = false;
};

// A savepoint inside the transaction open on a connection, with the statements of its dialect
// ("SAVEPOINT name" and "ROLLBACK TO SAVEPOINT name"; SQL Server's "SAVE TRANSACTION name" and
// "ROLLBACK TRANSACTION name"). Savepoints nest: each rolls back what was done since it was set,
// later savepoints with it.
class Savepoint {
public:
    // Sets the savepoint; throws when it can't, or when the store has none.
    Savepoint(Connection& cnt, const QString& name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Rolls back to the savepoint, which stays set: the transaction goes on from there, and the
    // guard rolls back to it again at its end unless kept. A failed rollback throws, and the
    // guard tries no more (the transaction can't be trusted then).
    void rollBack();
    // What was done since the savepoint stays, part of the transaction; nothing is sent.
    void keep() { open_ = false; }

private:
    Connection& cnt_;
    QString rollBackTo_;
    bool open_ = false;
};

}  // namespace brevix
