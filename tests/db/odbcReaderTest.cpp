// ODBC result sets read in blocks of rows, on the PostgreSQL test server through psqlODBC: each kind
// of value a list can hold, NULLs, texts longer than the buffer a column is bound to, CJK text
// whose Big5 form holds a backslash byte, characters beyond the Basic Multilingual Plane, blocks of
// many rows, and a day without rows; the values through both of psqlODBC's drivers (the ANSI one
// takes texts as bytes only), and texts of a SQL_ASCII database kept in Big5.
#include "db/dataAccess.h"
#include "db/statement.h"
#include "platform/codePage.h"
#include "support/pgDatabase.h"
#include "support/programFolder.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace brevix {
namespace {

class OdbcReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        BREVIX_REQUIRE_PG();
        pg = std::make_unique<test::PgDatabase>(encoding);
        ASSERT_TRUE(pg->isReady());
        cnt.setCodePage(codePage);
        ASSERT_NO_THROW(cnt.open(QStringLiteral("Provider=MSDASQL;") + pg->odbcString(driver)));
    }

    long exec(const QString& sql)
    {
        long affected = 0;
        cnt.execute(sql, &affected);
        return affected;
    }

    QString driver = QStringLiteral("PostgreSQL Unicode");
    QString encoding;   // the database's, when not the server's UTF8
    QString codePage;   // the store's code page (DBCodePage)
    test::TempProgramFolder folder;
    std::unique_ptr<test::PgDatabase> pg;
    Connection cnt;
};

struct Value {
    std::string name;
    QString column;     // the column's type on the server
    QString sql;        // the stored value as SQL
    int type;           // its type code
    QString text;       // text(): empty for NULL
    QVariant field;     // field(): a null QVariant for NULL
};

void PrintTo(const Value& value, std::ostream* os) { *os << value.name; }

const QString kLongUnit = QString::fromUtf8("帳單-");

const std::vector<Value> kValues = {
    {"NullText", "varchar(30)", "NULL", adVarChar, {}, {}},
    {"NullInteger", "integer", "NULL", adInteger, {}, {}},
    {"NullNumeric", "numeric(10,2)", "NULL", adNumeric, {}, {}},
    {"NullTimestamp", "timestamp", "NULL", adDBTimeStamp, {}, {}},
    {"NullDate", "date", "NULL", adDBDate, {}, {}},
    {"EmptyText", "varchar(30)", "''", adVarChar, "", QString("")},
    {"Integer", "integer", "-2147483648", adInteger, "-2147483648", QVariant(int(-2147483647 - 1))},
    {"BigInteger", "bigint", "9007199254740993", adBigInt, "9007199254740993", QVariant(qlonglong(9007199254740993LL))},
    {"Numeric", "numeric(10,2)", "12.50", adNumeric, "12.5", QVariant(12.5)},
    {"WholeNumeric", "numeric(12,2)", "120.00", adNumeric, "120", QVariant(120.0)},
    {"Double", "float8", "0.1", adDouble, "0.1", QVariant(0.1)},
    {"Timestamp", "timestamp", "'2024-01-02 13:45:07'", adDBTimeStamp, "2024-01-02 13:45:07",
     QDateTime(QDate(2024, 1, 2), QTime(13, 45, 7))},
    {"TimestampWithFraction", "timestamp", "'2024-01-02 13:45:07.25'", adDBTimeStamp, "2024-01-02 13:45:07",
     QDateTime(QDate(2024, 1, 2), QTime(13, 45, 7, 250))},
    {"Date", "date", "'2024-02-29'", adDBDate, "2024-02-29", QDate(2024, 2, 29)},
    {"Time", "time", "'23:59:58'", adDBTime, "23:59:58", QTime(23, 59, 58)},
    {"Utf8", "varchar(30)", QString::fromUtf8("'帳單：餐廳（測試）'"), adVarChar, QString::fromUtf8("帳單：餐廳（測試）"),
     QString::fromUtf8("帳單：餐廳（測試）")},
    // In Big5 the second byte of 許, 功 and 蓋 is a backslash.
    {"Big5Backslash", "varchar(30)", QString::fromUtf8("'許功蓋\\'"), adVarChar, QString::fromUtf8("許功蓋\\"),
     QString::fromUtf8("許功蓋\\")},
    {"Big5Symbols", "varchar(30)", QString::fromUtf8("'╔═╗€￥碁銹'"), adVarChar, QString::fromUtf8("╔═╗€￥碁銹"),
     QString::fromUtf8("╔═╗€￥碁銹")},
    {"BeyondTheBasicPlane", "varchar(30)", QString::fromUtf8("'𠀀😀x'"), adVarChar, QString::fromUtf8("𠀀😀x"),
     QString::fromUtf8("𠀀😀x")},
    {"LineBreakAndTab", "text", "E'a\\r\\nb\\tc'", adVarChar, "a\r\nb\tc", QString("a\r\nb\tc")},
    // A text column is bound with room for 512 characters: exactly that, one more, and far more.
    {"FillsTheBuffer", "text", QString::fromUtf8("repeat('字', 512)"), adVarChar, QString::fromUtf8("字").repeated(512),
     QString::fromUtf8("字").repeated(512)},
    {"OneBeyondTheBuffer", "text", QString::fromUtf8("repeat('字', 513)"), adVarChar, QString::fromUtf8("字").repeated(513),
     QString::fromUtf8("字").repeated(513)},
    {"LongText", "text", QStringLiteral("repeat('%1', 40000)").arg(kLongUnit), adVarChar, kLongUnit.repeated(40000),
     kLongUnit.repeated(40000)},
    // The driver declares a varchar without a length as 255 characters; the value is longer.
    {"BeyondTheDeclaredLength", "varchar", "repeat('x', 300)", adVarChar, QString(300, QLatin1Char('x')),
     QString(300, QLatin1Char('x'))},
};

class OdbcValues : public OdbcReader, public ::testing::WithParamInterface<std::tuple<QString, Value>> {
protected:
    void SetUp() override
    {
        driver = std::get<0>(GetParam());
        OdbcReader::SetUp();
    }
};

TEST_P(OdbcValues, ReadAsStored)
{
    const Value& v = std::get<1>(GetParam());
    exec(QStringLiteral("CREATE TABLE V (k integer, v %1)").arg(v.column));
    exec(QStringLiteral("INSERT INTO V VALUES (1, %1), (2, NULL)").arg(v.sql));

    Recordset rs = cnt.execute(QStringLiteral("SELECT v, k FROM V ORDER BY k"));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.fieldType(0), v.type);
    EXPECT_EQ(rs.text(0), v.text);
    QString appended = QStringLiteral("x\t");
    rs.appendText(0, appended);
    EXPECT_EQ(appended, QStringLiteral("x\t") + v.text);
    const QVariant field = rs.field(0);
    if (v.field.isNull()) {
        EXPECT_TRUE(field.isNull()) << field.toString().toStdString();
    } else {
        EXPECT_EQ(field.typeId(), v.field.typeId()) << field.typeName();
        EXPECT_EQ(field, v.field) << field.toString().left(80).toStdString();
    }
    EXPECT_EQ(rs.text(0), v.text);   // a value read twice reads the same
    EXPECT_EQ(rs.text(1), QStringLiteral("1"));
    rs.moveNext();
    ASSERT_FALSE(rs.eof());
    EXPECT_TRUE(rs.field(0).isNull());
    EXPECT_EQ(rs.text(0), QString());
    EXPECT_EQ(rs.text(1), QStringLiteral("2"));
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    rs.close();

    // A text travels back as a bound value and matches itself.
    if (v.type == adVarChar && !v.field.isNull()) {
        long affected = 0;
        cnt.execute(Statement(QStringLiteral("INSERT INTO V (k, v) VALUES (3, ")).text(v.text).sql(QStringLiteral(")")), &affected);
        EXPECT_EQ(affected, 1);
        rs = cnt.execute(Statement(QStringLiteral("SELECT k FROM V WHERE v = ")).text(v.text).sql(QStringLiteral(" ORDER BY k")));
        QStringList keys;
        for (; !rs.eof(); rs.moveNext()) keys << rs.text(0);
        EXPECT_EQ(keys, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    }
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, OdbcValues,
                         ::testing::Combine(::testing::Values(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("PostgreSQL ANSI")),
                                            ::testing::ValuesIn(kValues)),
                         [](const ::testing::TestParamInfo<std::tuple<QString, Value>>& info) {
                             return (std::get<0>(info.param).endsWith(QLatin1String("ANSI")) ? "AnsiDriver_" : "UnicodeDriver_")
                                 + std::get<1>(info.param).name;
                         });

// Many blocks of rows, NULLs and long texts in every block: each row reads as its own.
TEST_F(OdbcReader, RowsAcrossManyBlocksReadInOrder)
{
    exec(QStringLiteral(
        "CREATE TABLE B AS SELECT k, "
        "CASE WHEN k % 97 = 0 THEN repeat('長', 600 + k) WHEN k % 7 = 0 THEN NULL ELSE '短' || k END AS t, "
        "timestamp '2024-01-02 00:00:00' + k * interval '1 second' AS d, "
        "CASE WHEN k % 5 = 0 THEN NULL ELSE k * 1.5 END::numeric(10,2) AS n "
        "FROM generate_series(1, 1000) AS k"));
    Recordset rs = cnt.execute(QStringLiteral("SELECT k, t, d, n FROM B ORDER BY k"));
    int k = 0;
    for (; !rs.eof(); rs.moveNext()) {
        ++k;
        SCOPED_TRACE(k);
        ASSERT_EQ(rs.text(0), QString::number(k));
        const QString t = k % 97 == 0 ? QString::fromUtf8("長").repeated(600 + k)
            : k % 7 == 0              ? QString()
                                      : QString::fromUtf8("短") + QString::number(k);
        ASSERT_EQ(rs.text(1), t);
        ASSERT_EQ(rs.field(1).isNull(), k % 7 == 0 && k % 97 != 0);
        ASSERT_EQ(rs.field(2).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(0, 0)).addSecs(k));
        ASSERT_EQ(rs.text(3), k % 5 == 0 ? QString() : QString::number(k * 1.5));
    }
    EXPECT_EQ(k, 1000);
}

// A day without bills: the list's query stands at its end at once, and a change of nothing
// changes no row.
TEST_F(OdbcReader, AnEmptyDayHasNoRows)
{
    exec(QStringLiteral("CREATE TABLE OCHECK (RNo integer, CheckNo varchar(20), CheckAmt integer, VipNo varchar(20), "
                        "PayType varchar(10), CheckDate timestamp)"));
    exec(QStringLiteral("INSERT INTO OCHECK VALUES (1, 'A240102001', 100, NULL, 'CASH', '2024-01-02 00:00:00')"));
    Recordset rs = cnt.execute(
        Statement(QStringLiteral("Select RNo, CheckNo, CheckAmt, VipNo, PayType From OCHECK Where CheckDate = "))
            .date(QStringLiteral("2024/01/03")).sql(QStringLiteral(" Order BY CheckNo")));
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.fieldCount(), 5);
    EXPECT_EQ(rs.fieldType(2), adInteger);
    EXPECT_THROW(rs.text(0), RunError);
    EXPECT_THROW(rs.moveNext(), RunError);
    rs.close();
    long affected = -1;
    cnt.execute(Statement(QStringLiteral("UPDATE OCHECK SET RNo = 2 WHERE CheckDate = ")).date(QStringLiteral("2024/01/03")),
                &affected);
    EXPECT_EQ(affected, 0);
}

// A statement the server refuses raises the driver's own number and text, with the connection's
// password taken out wherever the text repeats it.
TEST_F(OdbcReader, AFailedStatementCarriesTheDriversNumberAndTextWithoutThePassword)
{
    Connection withPassword;
    ASSERT_NO_THROW(withPassword.open(pg->connectionString() + QStringLiteral(";Pwd=S3cretPw")));
    for (const QString& sql : {QStringLiteral("SELECT * FROM \"S3cretPw\""),
                               QStringLiteral("DELETE FROM \"S3cretPw\" WHERE k = ?")}) {
        SCOPED_TRACE(sql.toStdString());
        try {
            if (sql.contains(QLatin1Char('?')))
                withPassword.executePrepared(sql, {QStringLiteral("S3cretPw")});
            else
                withPassword.execute(sql);
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            EXPECT_NE(e.number(), kErrUnspecified);
            EXPECT_TRUE(e.description().contains(QStringLiteral("does not exist"))) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("***"))) << e.description().toStdString();
            EXPECT_FALSE(e.description().contains(QStringLiteral("S3cretPw"))) << e.description().toStdString();
        }
    }
}

}  // namespace
}  // namespace brevix

namespace brevix {
namespace {

// A SQL_ASCII database holding Big5 bytes, read and written in Big5 (DBCodePage=Big5) through
// either driver: its texts read as their characters and go back as the same bytes; bytes that
// would not (one of two codes of one character) read as not exact; a character Big5 lacks is refused as a value, and
// nothing is written.
class Big5Store : public OdbcReader, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        driver = GetParam();
        encoding = QStringLiteral("SQL_ASCII");
        codePage = QStringLiteral("Big5");
        OdbcReader::SetUp();
    }
    // The bytes of the row k, as the server keeps them.
    QByteArray bytes(int k)
    {
        Recordset rs = cnt.execute(QStringLiteral("SELECT encode(convert_to(v, 'SQL_ASCII'), 'hex') FROM V WHERE k = %1").arg(k));
        return rs.eof() ? QByteArray("none") : QByteArray::fromHex(rs.text(0).toLatin1());
    }
};

TEST_P(Big5Store, TextsTravelAsTheirBig5Bytes)
{
    const QString text = QString::fromUtf8("許功蓋\\測試╔€");
    const QByteArray big5 = NamedCodePage(QStringLiteral("Big5")).encode(text);
    exec(QStringLiteral("CREATE TABLE V (k integer, v text)"));
    exec(QStringLiteral("INSERT INTO V VALUES (1, convert_from(decode('%1', 'hex'), 'SQL_ASCII'))").arg(QString::fromLatin1(big5.toHex())));
    // A2CC is the second Big5 code of 十 (A451): read as 十, written back as A451.
    exec(QStringLiteral("INSERT INTO V VALUES (2, convert_from(decode('b4faa2cc', 'hex'), 'SQL_ASCII'))"));

    Recordset rs = cnt.execute(QStringLiteral("SELECT v FROM V ORDER BY k"));
    EXPECT_EQ(rs.text(0), text);
    EXPECT_TRUE(rs.isExact(0));
    rs.moveNext();
    EXPECT_FALSE(rs.isExact(0)) << rs.text(0).toStdString();
    rs.close();

    cnt.execute(Statement(QStringLiteral("INSERT INTO V (k, v) VALUES (3, ")).text(text).sql(QStringLiteral(")")));
    EXPECT_EQ(bytes(3).toHex(), big5.toHex());
    rs = cnt.execute(Statement(QStringLiteral("SELECT k FROM V WHERE v = ")).text(text).sql(QStringLiteral(" ORDER BY k")));
    QStringList keys;
    for (; !rs.eof(); rs.moveNext()) keys << rs.text(0);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    rs.close();

    try {
        cnt.execute(Statement(QStringLiteral("INSERT INTO V (k, v) VALUES (4, ")).text(QString::fromUtf8("測😀")).sql(QStringLiteral(")")));
        ADD_FAILURE() << "a character Big5 lacks was written";
    } catch (const RunError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Big5"))) << e.description().toStdString();
    }
    EXPECT_EQ(bytes(4), QByteArray("none"));
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, Big5Store, ::testing::Values(QStringLiteral("PostgreSQL Unicode"), QStringLiteral("PostgreSQL ANSI")),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return std::string(info.param.endsWith(QLatin1String("ANSI")) ? "AnsiDriver" : "UnicodeDriver");
                         });

}  // namespace
}  // namespace brevix
