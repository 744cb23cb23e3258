// The data access layer on real databases: a SQLite file and a fresh PostgreSQL database reached
// through unixODBC and psqlODBC.
#include "db/connection.h"
#include "db/dataAccess.h"
#include "db/literals.h"
#include "db/sqliteBackend.h"
#include "db/statement.h"
#include "support/programFolder.h"
#include "support/savedGlobals.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"

#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace brevix {
namespace {

using test::Backend;

// Runs each case once per backend, on a fresh store whose only table is OCHECK.
class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        store = std::make_unique<test::TestStore>(GetParam(), folder);
        ASSERT_TRUE(store->isReady());
        // An empty file is created before open(), so the SQLite store has a file to open.
        if (sqlite()) QFile(store->sqlitePath()).open(QIODevice::WriteOnly);   // an empty SQLite file
        ASSERT_TRUE(store->open());
        // Each store gets its own date column type: DATETIME for SQLite and timestamp for
        // PostgreSQL.
        const QString dateType = sqlite() ? QStringLiteral("DATETIME") : QStringLiteral("timestamp");
        exec(QStringLiteral("CREATE TABLE OCHECK (CheckNo varchar(30), CheckDate %1, SerNo integer, Amount numeric(10,2))")
                 .arg(dateType));
    }

    bool sqlite() const { return GetParam() == Backend::SQLite; }
    // Returns the affected-row count that execute() writes through the pointer. It stays 0 if
    // nothing is written there.
    long exec(const QString& sql)
    {
        long n = 0;
        gCNT->execute(sql, &n);
        return n;
    }
    long exec(const Statement& st)
    {
        long n = 0;
        gCNT->execute(st, &n);
        return n;
    }
    // Collects the first column of every row as text() gives it, then closes the result set so it
    // holds nothing open.
    QStringList column(const Statement& st)
    {
        QStringList out;
        Recordset rs = gCNT->execute(st);
        for (; !rs.eof(); rs.moveNext()) out << rs.text(0);
        rs.close();
        return out;
    }
    // The check number is bound as text, the date through date() and the serial written in as a
    // number, so one helper covers every row the cases need.
    void insert(const QString& checkNo, const QVariant& date, int serNo = 1)
    {
        exec(Statement(QStringLiteral("INSERT INTO OCHECK (CheckNo, CheckDate, SerNo) VALUES ("))
                 .text(checkNo).sql(QStringLiteral(", ")).date(date).sql(QStringLiteral(", ")).number(serNo)
                 .sql(QStringLiteral(")")));
    }

    // Members are destroyed in reverse order, so the store goes first, then the prompts, the
    // folder and finally the saved globals.
    test::SavedGlobals saved;
    test::TempProgramFolder folder;
    test::ScriptedPrompts prompts;
    std::unique_ptr<test::TestStore> store;
};

// Cases of the SQLite store alone.
class SQLiteStoreTest : public StoreTest {};

TEST_P(StoreTest, BillNumberWithQuoteSemicolonAndCommentIsMatchedAndWrittenExactly)
{
    const QString bill = QStringLiteral("A'1;--/*x");
    // The stored value, with its trailing blanks trimmed, equals bill, and the exact match at the
    // next check depends on that.
    insert(bill + QStringLiteral("  "), QStringLiteral("2024/01/02"));   // blanks trimmed as QuotStr trims
    insert(QStringLiteral("A"), QStringLiteral("2024/01/02"));

    const auto where = [](const QString& no) {
        return Statement(QStringLiteral("SELECT CheckNo FROM OCHECK WHERE CheckNo = ")).text(no);
    };
    EXPECT_EQ(column(where(bill)), QStringList{bill});
    // Bound as one value, the text that looks like a condition is compared whole and matches no
    // row.
    EXPECT_EQ(column(where(QStringLiteral("x' OR '1'='1"))), QStringList());

    const QString renamed = QStringLiteral("B'2;--*/");
    // Exactly one row is renamed: the one whose number holds the quote, semicolon and comment
    // markers.
    EXPECT_EQ(exec(Statement(QStringLiteral("UPDATE OCHECK SET CheckNo = ")).text(renamed)
                       .sql(QStringLiteral(" WHERE CheckNo = ")).text(bill)),
              1);
    EXPECT_EQ(exec(Statement(QStringLiteral("DELETE FROM OCHECK WHERE CheckNo = ")).text(QStringLiteral("A' OR 'x'='x"))), 0);
    EXPECT_EQ(column(Statement(QStringLiteral("SELECT CheckNo FROM OCHECK ORDER BY CheckNo"))),
              (QStringList{QStringLiteral("A"), renamed}));
}

TEST_P(StoreTest, TheDaysDateDoesNotMatchARowWithATimeOfDay)
{
    insert(QStringLiteral("1"), QStringLiteral("2024/01/02"));
    insert(QStringLiteral("2"), QStringLiteral("2024/01/02 13:45:00"));
    // A QDate value is accepted as well as text, and stands for midnight of that day.
    insert(QStringLiteral("3"), QDate(2024, 1, 3));
    insert(QStringLiteral("4"), QString());   // no date: NULL

    const auto onDay = [&](const QVariant& day) {
        return column(Statement(QStringLiteral("SELECT CheckNo FROM OCHECK WHERE CheckDate = ")).date(day)
                          .sql(QStringLiteral(" ORDER BY CheckNo")));
    };
    // The day alone means midnight, so the row stamped 13:45 on the same day does not match.
    EXPECT_EQ(onDay(QStringLiteral("2024/01/02")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(onDay(QStringLiteral("2024/01/02 13:45:00")), QStringList{QStringLiteral("2")});
    // An empty date binds NULL, and in SQL "= NULL" is never true, so not even row 4 matches.
    EXPECT_EQ(onDay(QString()), QStringList());   // NULL matches nothing

    Recordset rs = gCNT->execute(Statement(QStringLiteral("SELECT CheckDate FROM OCHECK WHERE CheckNo = ")).text(QStringLiteral("2")));
    EXPECT_EQ(rs.fieldType(0), adDBTimeStamp);
    // Text comes back in the form "yyyy-MM-dd HH:mm:ss" on both stores, although the value was
    // given with slashes.
    EXPECT_EQ(rs.text(0), QStringLiteral("2024-01-02 13:45:00"));
    EXPECT_EQ(rs.field(0).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(13, 45)));
    rs.close();
    rs = gCNT->execute(QStringLiteral("SELECT CheckDate FROM OCHECK WHERE CheckNo = '4'"));
    EXPECT_TRUE(rs.field(0).isNull());
    EXPECT_EQ(rs.text(0), QString());
}

TEST_P(StoreTest, ServerTimeExpressionWorksInAnInsert)
{
    ASSERT_FALSE(gSqlNow.isEmpty());
    const QDateTime before = QDateTime::currentDateTime();
    // gSqlNow is spliced in as SQL text rather than bound, so the server evaluates it.
    EXPECT_EQ(exec(Statement(QStringLiteral("INSERT INTO OCHECK (CheckNo, CheckDate) VALUES ("))
                       .text(QStringLiteral("N")).sql(QStringLiteral(", ") + gSqlNow + QStringLiteral(")"))),
              1);
    Recordset rs = gCNT->execute(QStringLiteral("SELECT CheckDate FROM OCHECK WHERE CheckNo = 'N'"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.fieldType(0), adDBTimeStamp);
    const QDateTime stamped = rs.field(0).toDateTime();
    ASSERT_TRUE(stamped.isValid()) << rs.text(0).toStdString();
    // The check allows 36 hours either way, so a server clock in another zone still passes.
    EXPECT_LT(qAbs(stamped.secsTo(before)), 36 * 3600);   // the server's clock, in its own zone
}

TEST_P(StoreTest, AFailingStatementCarriesTheDriversNumberAndText)
{
    const auto expectFailure = [](const std::function<void()>& run) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            EXPECT_NE(e.number(), 0);
            // The number must be the driver's own code, neither 0 nor the general kErrUnspecified.
            EXPECT_NE(e.number(), kErrUnspecified);   // the driver's own number
            EXPECT_TRUE(e.description().contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive))
                << e.description().toStdString();
            // The description must be a single line.
            EXPECT_FALSE(e.description().contains(QLatin1Char('\n')));
        }
    };
    expectFailure([] { gCNT->execute(QStringLiteral("SELECT * FROM NoSuchTable")); });
    expectFailure([] {
        gCNT->execute(Statement(QStringLiteral("DELETE FROM NoSuchTable WHERE CheckNo = ")).text(QStringLiteral("1")));
    });
}

TEST_P(StoreTest, ResultSetStandsOnItsFirstRowAndRefusesWhatIsNotThere)
{
    insert(QStringLiteral("1"), QStringLiteral("2024/01/02"), 7);
    insert(QStringLiteral("2"), QStringLiteral("2024/01/03"), 8);
    long affected = 0;
    Recordset rs = gCNT->execute(QStringLiteral("SELECT CheckNo, SerNo, CheckDate, Amount FROM OCHECK ORDER BY CheckNo"), &affected);
    // A SELECT reports -1 affected rows. The UPDATE at the end reports the real count, 2.
    EXPECT_EQ(affected, -1);
    ASSERT_TRUE(rs.isOpen());
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.fieldCount(), 4);
    EXPECT_EQ(rs.fieldName(1).toLower(), QStringLiteral("serno"));
    EXPECT_EQ(rs.fieldType(0), adVarChar);
    EXPECT_EQ(rs.fieldType(1), adInteger);
    EXPECT_EQ(rs.fieldType(2), adDBTimeStamp);
    EXPECT_EQ(rs.fieldType(3), adNumeric);
    EXPECT_EQ(rs.field(QStringLiteral("checkno")).toString(), QStringLiteral("1"));
    EXPECT_EQ(rs.text(1), QStringLiteral("7"));
    EXPECT_EQ(rs.text(3), QString());   // NULL
    // Fields are numbered from 0, so index 4 lies past the four columns and throws, as an unknown
    // name does.
    EXPECT_THROW(rs.field(4), RunError);
    EXPECT_THROW(rs.field(QStringLiteral("NoSuchField")), RunError);
    rs.moveNext();
    EXPECT_EQ(rs.text(0), QStringLiteral("2"));
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    try {
        rs.text(0);
        ADD_FAILURE();
    } catch (const RunError& e) {
        // Reading a field at the end throws with kErrBofEof, and so does moving past the end.
        EXPECT_EQ(e.number(), kErrBofEof);
    }
    EXPECT_THROW(rs.moveNext(), RunError);
    rs.close();
    try {
        rs.close();
        ADD_FAILURE() << "closed twice";
    } catch (const RunError& e) {
        // A second close() throws kErrObjectClosed, and so does any later call such as eof().
        EXPECT_EQ(e.number(), kErrObjectClosed);
    }
    EXPECT_THROW(rs.eof(), RunError);

    rs = gCNT->execute(QStringLiteral("SELECT CheckNo FROM OCHECK WHERE 1 = 0"));
    EXPECT_TRUE(rs.eof());
    rs.close();
    // A statement that returns no rows gives back a result set that is not open.
    EXPECT_FALSE(gCNT->execute(QStringLiteral("UPDATE OCHECK SET SerNo = 9"), &affected).isOpen());
    EXPECT_EQ(affected, 2);
}

TEST_P(StoreTest, TextAppendedToARowIsTheValuesText)
{
    insert(QString::fromUtf8("帳單-1"), QStringLiteral("2024/01/02 08:00:00"), 7);
    exec(QStringLiteral("UPDATE OCHECK SET Amount = 12.5"));
    // SerNo -3 sorts this row last under DESC, so row 0 is the 帳單-1 row with SerNo 7 and amount
    // 12.5.
    insert(QStringLiteral("2"), QVariant(), -3);   // NULL date and amount
    Recordset rs = gCNT->execute(QStringLiteral("SELECT CheckNo, SerNo, CheckDate, Amount FROM OCHECK ORDER BY SerNo DESC"));
    for (int row = 0; row < 2; ++row, rs.moveNext()) {
        ASSERT_FALSE(rs.eof());
        for (int col = 0; col < rs.fieldCount(); ++col) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << col);
            QString out = QStringLiteral("x\t");
            rs.appendText(col, out);
            // appendText() must append exactly what text() returns, NULL as empty, and keep the
            // text that was already there.
            EXPECT_EQ(out, QStringLiteral("x\t") + rs.text(col));
        }
    }
    EXPECT_TRUE(rs.eof());
}

// SQLite result sets run on the file's handle itself.
TEST_P(SQLiteStoreTest, ClosingTheConnectionEndsTheResultSetsStillOpen)
{
    for (int n = 1; n <= 3; ++n) insert(QString::number(n), QStringLiteral("2024/01/02"), n);
    Recordset rs = gCNT->execute(QStringLiteral("SELECT CheckNo FROM OCHECK"));
    ASSERT_FALSE(rs.eof());
    // Destroying the connection leaves the open result set standing at its end rather than
    // failing.
    gCNT.reset();
    EXPECT_TRUE(rs.eof());
    rs.close();
    // Nothing holds the rows any more: another connection writes at once.
    ASSERT_TRUE(store->open());
    // The UPDATE of all three rows succeeds at once, so the old result set holds no lock.
    EXPECT_EQ(exec(QStringLiteral("UPDATE OCHECK SET SerNo = 0")), 3);
}

TEST_P(StoreTest, DateColumnsCarryTheirTypeCodes)
{
    exec(sqlite() ? QStringLiteral("CREATE TABLE D (d DATE, t DATETIME, s TIMESTAMP)")
                  : QStringLiteral("CREATE TABLE D (d date, t timestamp, s timestamp)"));
    exec(Statement(QStringLiteral("INSERT INTO D VALUES ("))
             .date(QStringLiteral("2024/01/02")).sql(QStringLiteral(", "))
             .date(QStringLiteral("2024/01/02 08:00:00")).sql(QStringLiteral(", "))
             .date(QStringLiteral("2024/01/02")).sql(QStringLiteral(")")));
    Recordset rs = gCNT->execute(QStringLiteral("SELECT d, t, s FROM D"));
    // A date column reads as adDBDate, while datetime and timestamp columns read as adDBTimeStamp.
    EXPECT_EQ(rs.fieldType(0), adDBDate);
    EXPECT_EQ(rs.fieldType(1), adDBTimeStamp);
    EXPECT_EQ(rs.fieldType(2), adDBTimeStamp);
    // A date column's text may come in a store's own form, and DBDateDisp puts it as "2024/01/02"
    // in both cases.
    EXPECT_EQ(DBDateDisp(rs.text(0)), QStringLiteral("2024/01/02"));
    EXPECT_EQ(rs.text(1), QStringLiteral("2024-01-02 08:00:00"));
}

TEST_P(StoreTest, TransactionsCommitAndRollBack)
{
    ASSERT_TRUE(gCNT->supportsTransactions());
    gCNT->beginTrans();
    insert(QStringLiteral("gone"), QStringLiteral("2024/01/02"));
    gCNT->rollbackTrans();
    gCNT->beginTrans();
    insert(QStringLiteral("kept"), QStringLiteral("2024/01/02"));
    gCNT->commitTrans();
    // A command's pattern: roll back at the first failed statement; nothing of it stays.
    gCNT->beginTrans();
    insert(QStringLiteral("half"), QStringLiteral("2024/01/02"));
    EXPECT_THROW(exec(QStringLiteral("UPDATE NoSuchTable SET x = 1")), RunError);
    // After a failed statement a rollback still succeeds, and only the committed "kept" row
    // remains.
    EXPECT_NO_THROW(gCNT->rollbackTrans());
    EXPECT_EQ(column(Statement(QStringLiteral("SELECT CheckNo FROM OCHECK"))), QStringList{QStringLiteral("kept")});
}

// A failed statement inside a transaction is left to the program: the driver rolls back nothing of
// its own (on PostgreSQL the transaction then refuses everything but a rollback), and a rollback to
// the program's savepoint undoes that statement alone.
TEST_P(StoreTest, AFailedStatementIsRolledBackToTheProgramsSavepoint)
{
    const SavepointStatements savepoints = gCNT->savepoints();
    ASSERT_TRUE(savepoints.any());
    EXPECT_EQ(savepoints.set, QStringLiteral("SAVEPOINT"));
    // Only SQLite keeps dates as text.
    EXPECT_EQ(gCNT->keepsDatesAsText(), sqlite());
    // The CHECK constraint makes the insert of -1 fail while it runs, not when it is parsed.
    exec(QStringLiteral("CREATE TABLE Checked (n integer CHECK (n > 0))"));
    gCNT->beginTrans();
    insert(QStringLiteral("kept"), QStringLiteral("2024/01/02"));
    exec(savepoints.set + QStringLiteral(" Step"));
    insert(QStringLiteral("undone"), QStringLiteral("2024/01/02"));
    // A statement that fails as it runs (psqlODBC's own savepoint would have caught this one).
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO Checked VALUES (-1)")), RunError);
    // SQLite keeps serving the transaction after a failure, while PostgreSQL refuses every
    // statement until the rollback.
    if (sqlite()) EXPECT_NO_THROW(exec(QStringLiteral("SELECT 1")));
    else EXPECT_THROW(exec(QStringLiteral("SELECT 1")), RunError) << "the driver rolled back on its own";
    // Rolling back to Step removes both "undone" and the failed statement, so the commit keeps
    // only "kept".
    exec(savepoints.rollBackTo + QStringLiteral(" Step"));
    gCNT->commitTrans();
    EXPECT_EQ(column(Statement(QStringLiteral("SELECT CheckNo FROM OCHECK"))), QStringList{QStringLiteral("kept")});
}

TEST_P(StoreTest, CommandTouchesTheDriverOnlyWhenExecuted)
{
    exec(QStringLiteral("CREATE TABLE Msg (MsgID varchar(30), MsgText varchar(100))"));
    exec(QString::fromUtf8("INSERT INTO Msg VALUES ('M001', '刪除帳單')"));
    Command closed;
    Connection idle;
    // The connection is never opened; setting the text, the timeout and the parameter must not
    // throw, and only execute() fails.
    closed.setActiveConnection(&idle);
    closed.setCommandText(QStringLiteral("SELECT MsgText FROM Msg WHERE MsgID = ?"));
    closed.setCommandTimeout(5);
    closed.appendParameter(adVarChar, 1, 30);   // nothing happens until it runs
    EXPECT_THROW(closed.execute(QStringLiteral("M001")), RunError);

    Command cmd;
    cmd.setActiveConnection(gCNT.get());
    cmd.setCommandText(QStringLiteral("SELECT MsgText FROM Msg WHERE MsgID = ?"));
    cmd.appendParameter(adVarChar, 1, 30);
    // The value given to execute() binds to the single "?" parameter.
    Recordset rs = cmd.execute(QStringLiteral("M001"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.text(0), QString::fromUtf8("刪除帳單"));
    rs.close();
    EXPECT_TRUE(cmd.execute(QStringLiteral("M002")).eof());
}

// Keeps the rows a result set writes into it, each as the list of its fields.
class CollectedRows final : public TextRowSink {
public:
    char16_t* rowSpace(qsizetype size) override
    {
        // The buffer has one more cell than asked for, filled with '#', so a write beyond the room
        // shows as a changed last cell.
        room_.assign(static_cast<size_t>(size) + 1, u'#');   // one beyond the room: never written
        return room_.data();
    }
    void addRow(qsizetype length, const quint32* ends, int fields) override
    {
        EXPECT_EQ(room_.back(), u'#') << "written beyond the room given";
        EXPECT_LT(length, static_cast<qsizetype>(room_.size()));
        const QString row(reinterpret_cast<const QChar*>(room_.data()), length);
        QStringList cells;
        for (int c = 0; c < fields; ++c) {
            // ends[c] is where field c ends, and the next field starts one cell later, past a
            // separator. For the row "ab|c" with ends {2, 4}, field 0 is "ab" and field 1 starts
            // at 3 and is "c".
            const qsizetype start = c == 0 ? 0 : qsizetype{ends[c - 1]} + 1;
            cells << row.mid(start, qsizetype{ends[c]} - start);
        }
        // The last field must end exactly at the row's length.
        EXPECT_EQ(qsizetype{ends[fields - 1]}, length);
        rows << cells;
    }
    QList<QStringList> rows;

private:
    std::vector<char16_t> room_;
};

// Every field of every row read whole as text() reads it alone: texts of any character, long ones,
// numbers and NULLs; the set stands at its end afterwards.
TEST_P(StoreTest, RowsReadWholeAreTheirFieldsTexts)
{
    // The varchar(50000) column leaves room for the text of 40000 characters.
    exec(QStringLiteral("CREATE TABLE T (k integer, s varchar(50000), n integer, f %1)")
             .arg(sqlite() ? QStringLiteral("REAL") : QStringLiteral("double precision")));
    const QStringList texts = {
        QString(), QStringLiteral("ABC-0001"), QString::fromUtf8("café Ünïcode ß"), QString::fromUtf8("帳單-1 現金"),
        QStringLiteral("a\tb\r\nc\x01\x7f|"), QString::fromUtf8("😀 emoji 𠀀"), QString::fromUtf8("\xEF\xBB\xBFstarts with a BOM"),
        QString::fromUtf8("ends with a BOM\xEF\xBB\xBF"), QString::fromUtf8("\xEF\xBF\xBF\xEF\xB7\x90 noncharacters"),
        QString::fromUtf8("帳單\t").repeated(1500), QStringLiteral("x").repeated(40000),
    };
    // n is NULL when k is a multiple of 3 and k*1000003-7 otherwise; f is NULL for even k and
    // 12.5e(5k-20) for odd k. For k=1 that is n=999996 and f=12.5e-15.
    for (int k = 0; k < texts.size(); ++k) {
        exec(Statement(QStringLiteral("INSERT INTO T (k, s, n, f) VALUES ("))
                 .number(k).sql(QStringLiteral(", ")).text(texts[k]).sql(QStringLiteral(", "))
                 .sql(k % 3 ? QString::number(k * 1000003 - 7) : QStringLiteral("NULL")).sql(QStringLiteral(", "))
                 .sql(k % 2 ? QStringLiteral("12.5e%1").arg(k * 5 - 20) : QStringLiteral("NULL")).sql(QStringLiteral(")")));
    }
    // On SQLite only, a row with the smallest 64-bit integer is added, written as an expression.
    if (sqlite()) exec(QStringLiteral("INSERT INTO T (k, n) VALUES (99, -9223372036854775807 - 1)"));
    const QString select = QStringLiteral("SELECT k, s, n, f FROM T ORDER BY k");

    QList<QStringList> expected;
    // The reference rows are read field by field through text().
    Recordset one = gCNT->execute(select);
    for (; !one.eof(); one.moveNext()) {
        QStringList row;
        for (int c = 0; c < one.fieldCount(); ++c) row << one.text(c);
        expected << row;
    }
    one.close();
    ASSERT_EQ(expected.size(), texts.size() + (sqlite() ? 1 : 0));
    for (int k = 0; k < texts.size(); ++k) EXPECT_EQ(expected[k][1], texts[k]) << k;
    EXPECT_EQ(expected[0][2], QString());
    if (sqlite()) {
        // Row 1 holds f = 12.5e-15, which must read in its shortest round-trip form.
        EXPECT_EQ(expected[1][3], QString::number(12.5e-15, 'g', QLocale::FloatingPointShortest));
        EXPECT_EQ(expected.back()[2], QStringLiteral("-9223372036854775808"));
    }

    Recordset whole = gCNT->execute(select);
    CollectedRows sink;
    // readTexts() hands every row to the sink and leaves the set at its end; on a closed set it
    // throws.
    whole.readTexts(sink);
    EXPECT_TRUE(whole.eof());
    ASSERT_EQ(sink.rows.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r) EXPECT_EQ(sink.rows[r], expected[r]) << r;
    whole.close();
    EXPECT_THROW(whole.readTexts(sink), RunError);
}

// Bytes a till may have stored that are not UTF-8, as text or as a blob, each in a row of its own:
// read whole, each reads as it reads alone, malformed bytes as replacement characters. Every
// character of the Basic Multilingual Plane and every two-byte start of a sequence is a case.
TEST_P(SQLiteStoreTest, StoredBytesReadWholeAsTheyReadAlone)
{
    std::vector<QByteArray> cases = {
        "", "ABC", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xFF",
        "ab\xE5", "\xE5\xB8", "\x80x", "\xF0\x9F\x98", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80",
        "\xEF\xBB\xBF" "abc", "abc\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xB7\x8F\xEF\xB7\x90", "\xE5\xB8\xB3\x80",
    };
    // Every code point below 0x10000 except the surrogates, encoded as UTF-8.
    for (char32_t u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        cases.push_back(QString::fromUcs4(&u, 1).toUtf8());
    }
    // Every byte from 0x80 up, followed by every possible byte and a continuation byte, between
    // '<' and '>'. That gives 128*256 cases.
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int next = 0; next < 0x100; ++next) {
            const char bytes[] = {'<', static_cast<char>(lead), static_cast<char>(next), '\xBF', '>'};
            cases.emplace_back(bytes, 5);
        }
    }
    exec(QStringLiteral("CREATE TABLE B (k integer, t text, b blob)"));
    sqlite3* db = SqliteHandle(*gCNT);
    ASSERT_NE(db, nullptr);
    // A single transaction around the inserts writes all the rows in one commit.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO B VALUES (?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
    for (size_t k = 0; k < cases.size(); ++k) {
        const QByteArray& bytes = cases[k];
        sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(k));
        // SQLITE_STATIC does not copy the bytes, so cases must outlive each step; the vector lives
        // to the end of the test.
        sqlite3_bind_text(insert, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 3, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // reset() lets the one prepared insert run again for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    Recordset rs = gCNT->execute(QStringLiteral("SELECT t, b FROM B ORDER BY k"));
    CollectedRows sink;
    rs.readTexts(sink);
    rs.close();
    ASSERT_EQ(sink.rows.size(), static_cast<qsizetype>(cases.size()));
    for (size_t k = 0; k < cases.size(); ++k) {
        // A fresh stateless decoder per case turns malformed bytes into replacement characters,
        // independently of the case before.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString alone = decoder(cases[k]);
        // The text column and the blob column must each read as the bytes decode alone.
        ASSERT_EQ(sink.rows[static_cast<qsizetype>(k)], QStringList({alone, alone})) << cases[k].toHex().constData();
    }
}

// StoreTest runs on both stores.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         test::BackendParamName);
// SQLiteStoreTest runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Backends, SQLiteStoreTest, ::testing::Values(Backend::SQLite),
                         test::BackendParamName);

}  // namespace
}  // namespace brevix
