// The dialect of each kind of store: which kind a provider and the product its driver reports lead
// to, and what each kind answers. No store is needed: the answers are the SQL the program sends.
#include "db/dialect.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

// The product name an open SQL Server connection reports; the kind and failure tests share it so
// their SQL Server rows name the same product.
const QString kSqlServerProduct = QStringLiteral("Microsoft SQL Server");

// The kind, by the provider alone (a closed connection) and with the product an open one reports.
TEST(DialectTest, TheProductDecidesTheKindWhereItIsOneOfOursElseTheProvider)
{
    // Each row holds the provider, the product an open connection reports (empty for a closed
    // one), whether the store is a file, the kind expected and whether the provider is known. The
    // product overrides the provider only when it names a kind of its own: "MSDASQL" with
    // "PostgreSQL" becomes PostgreSQL, but with "MySQL" it stays Odbc, and "MSDAORA" with "Oracle"
    // stays Odbc too.
    const struct {
        const char* provider;
        const char* product;
        bool fileStore;
        StoreKind kind;
        // False only for "Brevix.Other", which still falls back to the Odbc kind.
        bool known;
    } cases[] = {
        {"SQLite", "", false, StoreKind::SQLite, true},
        {"SQLite3", "SQLite", true, StoreKind::SQLite, true},
        {"MSDASQL", "", false, StoreKind::Odbc, true},
        {"MSDASQL.1", "PostgreSQL", false, StoreKind::PostgreSQL, true},
        {"MSDASQL", "Microsoft SQL Server", false, StoreKind::SqlServer, true},
        {"MSDASQL", "MySQL", false, StoreKind::Odbc, true},
        {"MSDASQL", "SQLite", false, StoreKind::SQLite, true},   // a SQLite file through its ODBC driver
        {"SQLOLEDB.1", "", false, StoreKind::SqlServer, true},
        {"MSOLEDBSQL19", "Microsoft SQL Server", false, StoreKind::SqlServer, true},
        {"MSDAORA", "Oracle", false, StoreKind::Odbc, true},
        {"Microsoft.ACE.OLEDB.12.0", "", false, StoreKind::Jet, true},
        {"Brevix.Other", "", false, StoreKind::Odbc, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " / " + c.product);
        // The third argument says whether the store is a file; later tests leave it out.
        const Dialect dialect = Dialect::Of(QString::fromLatin1(c.provider), QString::fromLatin1(c.product), c.fileStore);
        EXPECT_EQ(dialect.kind(), c.kind);
        EXPECT_EQ(dialect.known(), c.known);
        // Dates kept as text follow that flag, not the kind: the SQLite file reached through
        // MSDASQL is passed false and so does not keep them.
        EXPECT_EQ(dialect.keepsDatesAsText(), c.fileStore);
    }
}

// Every answer that differs by kind, one row per store as the program reaches it.
TEST(DialectTest, EachKindAnswersWithItsOwnSql)
{
    // Two tables, so the lock statements show both forms: PostgreSQL names both in one LOCK TABLE,
    // while SQL Server sends one hinted SELECT per table.
    const QStringList tables{QStringLiteral("OCHECK"), QStringLiteral("ORDERH")};
    const struct {
        const char* name;
        // Each row's dialect is built in place; the Access row passes only the provider, as a
        // closed connection would.
        Dialect dialect;
        QString begin;
        QString savepoint;        // the statement that sets one
        bool readsBehindSavepoint;
        // MySQL's backquotes leave the inner quote single, while every other kind doubles it
        // inside double quotes.
        QString quoted;           // of: Gr"oup
        bool manyRows;
        QString identityOn;       // for table T
        // For SQL Server the hinted SELECTs run with a zero lock time-out, and the time-out is
        // then set to 100; endLocks puts it back to -1.
        QStringList locks, endLocks;
        ForeignKeyListing foreignKeys;
        bool enforcedAsked, namesForeignKeys;
        QString openFiles;
        // Only the number of statements is compared, not their text.
        qsizetype identityQueries;
    } cases[] = {
        {"SQLite file", Dialect::Of(QStringLiteral("SQLite"), QStringLiteral("SQLite"), true), QStringLiteral("BEGIN IMMEDIATE"),
         QStringLiteral("SAVEPOINT"), false, QStringLiteral("\"Gr\"\"oup\""), true, QString(), {}, {},
         ForeignKeyListing::PerColumn, true, false, QStringLiteral("PRAGMA database_list"), 0},
        {"PostgreSQL", Dialect::Of(QStringLiteral("MSDASQL"), QStringLiteral("PostgreSQL")), QString(),
         QStringLiteral("SAVEPOINT"), true, QStringLiteral("\"Gr\"\"oup\""), true, QString(),
         {QStringLiteral("SET LOCAL lock_timeout = '100ms'"),
          QStringLiteral("LOCK TABLE OCHECK, ORDERH IN SHARE ROW EXCLUSIVE MODE NOWAIT")},
         {}, ForeignKeyListing::PerKey, false, true, QString(), 2},
        {"SQL Server", Dialect::Of(QStringLiteral("SQLNCLI11"), kSqlServerProduct), QString(), QStringLiteral("SAVE TRANSACTION"),
         true, QStringLiteral("\"Gr\"\"oup\""), true, QStringLiteral("SET IDENTITY_INSERT T ON"),
         {QStringLiteral("SET LOCK_TIMEOUT 0"), QStringLiteral("SELECT TOP 1 1 FROM OCHECK WITH (UPDLOCK, TABLOCK, HOLDLOCK)"),
          QStringLiteral("SELECT TOP 1 1 FROM ORDERH WITH (UPDLOCK, TABLOCK, HOLDLOCK)"), QStringLiteral("SET LOCK_TIMEOUT 100")},
         {QStringLiteral("SET LOCK_TIMEOUT -1")}, ForeignKeyListing::None, false, true, QString(), 1},
        {"MySQL through ODBC", Dialect::Of(QStringLiteral("MSDASQL"), QStringLiteral("MySQL")), QString(),
         QStringLiteral("SAVEPOINT"), true, QStringLiteral("`Gr\"oup`"), false, QString(), {}, {}, ForeignKeyListing::None, false,
         true, QString(), 2},
        {"Sybase through ODBC", Dialect::Of(QStringLiteral("MSDASQL"), QStringLiteral("Sybase")), QString(),
         QStringLiteral("SAVE TRANSACTION"), true, QStringLiteral("\"Gr\"\"oup\""), false, QString(), {}, {},
         ForeignKeyListing::None, false, true, QString(), 0},
        {"Access", Dialect::Of(QStringLiteral("Microsoft.Jet.OLEDB.4.0")), QString(), QString(), false,
         QStringLiteral("\"Gr\"\"oup\""), false, QString(), {}, {}, ForeignKeyListing::None, false, true, QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Dialect& d = c.dialect;
        EXPECT_EQ(d.beginStatement(), c.begin);
        EXPECT_EQ(d.savepoints().set, c.savepoint);
        EXPECT_EQ(d.readsBehindSavepoint(), c.readsBehindSavepoint);
        EXPECT_EQ(d.quotedName(QStringLiteral("Gr\"oup")), c.quoted);
        EXPECT_EQ(d.insertsManyRows(), c.manyRows);
        EXPECT_EQ(d.identityInsertOn(QStringLiteral("T")), c.identityOn);
        // Off is checked only for emptiness against On, so a kind has both statements or neither.
        EXPECT_EQ(d.identityInsertOff(QStringLiteral("T")).isEmpty(), c.identityOn.isEmpty());
        EXPECT_EQ(d.lockTables(tables), c.locks);
        EXPECT_EQ(d.endTableLocks(), c.endLocks);
        EXPECT_EQ(d.foreignKeyListing(), c.foreignKeys);
        // A foreign key query exists exactly when the listing is not None.
        EXPECT_EQ(d.foreignKeysQuery().isEmpty(), c.foreignKeys == ForeignKeyListing::None);
        // Only the SQLite file row asks whether foreign keys are enforced.
        EXPECT_EQ(!d.foreignKeysEnforcedQuery().isEmpty(), c.enforcedAsked);
        EXPECT_EQ(d.failuresNameForeignKeys(), c.namesForeignKeys);
        EXPECT_EQ(d.openFilesQuery(), c.openFiles);
        EXPECT_EQ(d.identityQueries().size(), c.identityQueries);
    }
}

// The texts start-up copies into its globals come from the provider, whatever product it reaches:
// an ODBC source keeps "now()" also on SQL Server.
TEST(DialectTest, TheGlobalsTextsAreTheProvidersOwn)
{
    const struct {
        const char* provider;
        const char* product;
        // The date delimiter is a quote mark for most providers, but for MSDAORA it is the name
        // TO_DATE and for Jet it is "#".
        QString now, delim;
        DBNameLabel label;
    } cases[] = {
        {"SQLite", "SQLite", QStringLiteral("datetime('now','localtime')"), QStringLiteral("'"), DBNameLabel::DataSource},
        {"MSDASQL", "PostgreSQL", QStringLiteral("now()"), QStringLiteral("'"), DBNameLabel::Unchanged},
        {"MSDASQL", "Microsoft SQL Server", QStringLiteral("now()"), QStringLiteral("'"), DBNameLabel::Unchanged},
        {"SQLOLEDB", "", QStringLiteral("getDate()"), QStringLiteral("'"), DBNameLabel::DataSourceAndCatalog},
        {"MSDAORA", "", QStringLiteral("SYSDATE"), QStringLiteral("TO_DATE"), DBNameLabel::Unchanged},
        {"Microsoft.Jet.OLEDB.4.0", "", QStringLiteral("now()"), QStringLiteral("#"), DBNameLabel::Unchanged},
        {"Brevix.Other", "", QString(), QString(), DBNameLabel::Unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.provider) + " / " + c.product);
        // The product is passed, yet the expected texts follow the provider: both MSDASQL rows, on
        // PostgreSQL and on SQL Server, get "now()".
        const Dialect d = Dialect::Of(QString::fromLatin1(c.provider), QString::fromLatin1(c.product));
        EXPECT_EQ(d.sqlNow(), c.now);
        EXPECT_EQ(d.sqlDateDelim(), c.delim);
        // The wildcard is "%" whenever the provider has a now text and empty otherwise, which here
        // means only for "Brevix.Other".
        EXPECT_EQ(d.sqlWild(), c.now.isEmpty() ? QString() : QStringLiteral("%"));
        EXPECT_EQ(d.dbNameLabel(), c.label);
    }
}

// A failure's number and SQLSTATE as each kind reads them.
TEST(DialectTest, EachKindClassifiesItsOwnFailures)
{
    const Dialect sqlite = Dialect::Of(QStringLiteral("SQLite"), QStringLiteral("SQLite"), true);
    const Dialect postgres = Dialect::Of(QStringLiteral("MSDASQL"), QStringLiteral("PostgreSQL"));
    const Dialect sqlServer = Dialect::Of(QStringLiteral("SQLOLEDB"), kSqlServerProduct);
    const Dialect mysql = Dialect::Of(QStringLiteral("MSDASQL"), QStringLiteral("MySQL"));
    const struct {
        // A reference to the dialects built above, which outlive the array.
        const Dialect& dialect;
        long number;
        const char* state;
        // PostgreSQL decides by SQLSTATE: number 787 with "23505" is Other, although 787 alone is
        // SQLite's foreign key failure. SQL Server decides by number: 1205 there is Busy, while
        // MySQL's 1205 with "40001" is Other.
        StoreFailure failure;
    } cases[] = {
        {sqlite, 787, "", StoreFailure::ForeignKey},
        {sqlite, 5, "", StoreFailure::Other},   // SQLITE_BUSY after the busy time-out: the store's own text
        {postgres, 1, "40P01", StoreFailure::Busy},
        {postgres, 1, "55P03", StoreFailure::Busy},
        {postgres, 1, "23503", StoreFailure::ForeignKey},
        {postgres, 1, "23001", StoreFailure::ForeignKey},
        {postgres, 787, "23505", StoreFailure::Other},
        {sqlServer, 1222, "", StoreFailure::Busy},
        {sqlServer, 1205, "", StoreFailure::Busy},
        {sqlServer, 547, "23000", StoreFailure::Other},
        {mysql, 1205, "40001", StoreFailure::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.state);
        // The number comes in as a long and the SQLSTATE as Latin-1 text, empty where a kind
        // reports none.
        EXPECT_EQ(c.dialect.classify(c.number, QString::fromLatin1(c.state)), c.failure);
    }
}

}  // namespace
}  // namespace brevix
