// The transaction and savepoint guards on both stores: what each keeps when told, what it rolls
// back when it goes out of scope untold (a return, a throw), and savepoints nested in each other.
#include "db/connection.h"
#include "db/transaction.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace brevix {
namespace {

using test::Backend;

class GuardTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        store = std::make_unique<test::TestStore>(GetParam(), folder);
        ASSERT_TRUE(store->isReady());
        if (GetParam() == Backend::SQLite) QFile(store->sqlitePath()).open(QIODevice::WriteOnly);
        ASSERT_TRUE(store->open());
        test::Exec(QStringLiteral("CREATE TABLE T (n integer CHECK (n > 0))"));
    }
    static void add(int n) { test::Exec(QStringLiteral("INSERT INTO T VALUES (%1)").arg(n)); }
    // A statement the check refuses as it runs.
    static void refused() { gCNT->execute(QStringLiteral("INSERT INTO T VALUES (-1)")); }
    static QStringList rows() { return test::Column(QStringLiteral("SELECT n FROM T ORDER BY n")); }

    test::SavedGlobals saved;
    test::TempProgramFolder folder;
    test::ScriptedPrompts prompts;
    std::unique_ptr<test::TestStore> store;
};

TEST_P(GuardTest, ATransactionKeepsOnlyWhatItCommitted)
{
    {
        Transaction tx(*gCNT);
        add(1);
        tx.commit();
        EXPECT_FALSE(tx.isOpen());
    }
    {
        Transaction tx(*gCNT);
        add(2);
    }   // never committed: rolled back here
    try {
        Transaction tx(*gCNT);
        add(3);
        refused();   // the guard rolls back as the failure leaves
        tx.commit();
        ADD_FAILURE() << "the check constraint let -1 in";
    } catch (const RunError&) {
    }
    {
        Transaction tx(*gCNT, Transaction::Later{});
        EXPECT_FALSE(tx.isOpen());   // nothing begun, nothing to roll back
    }
    Transaction tx(*gCNT);
    add(4);
    tx.rollBack();
    EXPECT_FALSE(tx.isOpen());
    tx.rollBackQuietly();   // nothing open: nothing sent
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1")});
}

// A failed statement inside the transaction is undone alone by its savepoint, also on PostgreSQL,
// which refuses everything else in the transaction until then; what went before it stays.
TEST_P(GuardTest, NestedSavepointsUndoWhatFollowedThemAlone)
{
    Transaction tx(*gCNT);
    add(1);
    {
        Savepoint outer(*gCNT, QStringLiteral("Wide"));
        add(2);
        {
            Savepoint inner(*gCNT, QStringLiteral("Narrow"));
            add(3);
            EXPECT_THROW(refused(), RunError);
            inner.rollBack();   // 3 and the failure go; the savepoint stays set
            add(4);
            inner.keep();
        }
        {
            Savepoint dropped(*gCNT, QStringLiteral("Dropped"));
            add(5);
        }   // not kept: rolled back to it here
        outer.keep();
    }
    {
        Savepoint undone(*gCNT, QStringLiteral("Undone"));
        add(6);
        {
            Savepoint inner(*gCNT, QStringLiteral("Narrow"));
            add(7);
            inner.keep();
        }
    }   // the outer one takes the kept inner one with it
    tx.commit();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
}

// A savepoint's failed rollback throws once; the guard sends nothing more (its transaction can't be
// trusted), and the transaction's own guard still ends it.
TEST_P(GuardTest, AFailedRollbackToASavepointThrowsOnceAndTheTransactionEnds)
{
    {
        Transaction tx(*gCNT);
        add(1);
        Savepoint savepoint(*gCNT, QStringLiteral("Step"));
        tx.rollBack();   // the savepoint went with the transaction
        EXPECT_THROW(savepoint.rollBack(), RunError);
    }
    EXPECT_TRUE(rows().isEmpty());
    Transaction tx(*gCNT);   // the connection takes a new one
    add(2);
    tx.commit();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("2")});
}

// The open connection's dialect is its store's (the product decides over the ODBC provider); the
// closed one's is its provider's alone.
TEST_P(GuardTest, TheOpenConnectionsDialectIsItsStoresOwn)
{
    const bool sqlite = GetParam() == Backend::SQLite;
    const Dialect open = gCNT->dialect();
    EXPECT_EQ(open.kind(), sqlite ? StoreKind::SQLite : StoreKind::PostgreSQL);
    EXPECT_EQ(open.keepsDatesAsText(), sqlite);
    EXPECT_EQ(open.product(), gCNT->product());
    EXPECT_EQ(open.beginStatement(), sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QString());
    Connection closed;
    closed.setConnectionString(store->connectionString());
    EXPECT_EQ(closed.dialect().kind(), sqlite ? StoreKind::SQLite : StoreKind::Odbc);
    EXPECT_FALSE(closed.dialect().keepsDatesAsText());
    EXPECT_EQ(closed.dialect().sqlNow(), open.sqlNow());
}

INSTANTIATE_TEST_SUITE_P(Backends, GuardTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), test::BackendParamName);

}  // namespace
}  // namespace brevix
