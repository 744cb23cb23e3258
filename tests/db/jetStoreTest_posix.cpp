// A genuine Access file (tests/data/jet/DateTest.mdb) read through the Jet provider, which the
// MDB Tools ODBC driver serves: its rows and texts exactly, its dates with the date type codes,
// the dates the driver cannot express as no date at all, and nothing written.
#include "db/dataAccess.h"
#include "db/odbcDrivers.h"
#include "platform/businessDates.h"
#include "support/programFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace brevix {
namespace {

class JetStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OdbcDriverInstalled(QStringLiteral("MDBTools")))
            << "the MDB Tools ODBC driver is not installed (scripts/setup.sh installs odbc-mdbtools)";
        ASSERT_TRUE(QFile::copy(QStringLiteral(BREVIX_TEST_DATA "/jet/DateTest.mdb"), file()));
        ASSERT_TRUE(QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_NO_THROW(cnt.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=DateTest.mdb")));
    }
    QString file() const { return folder.file(QStringLiteral("DateTest.mdb")); }
    QByteArray fileHash() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    }

    test::TempProgramFolder folder;
    Connection cnt;
};

struct DateTestRow {
    QVariant dateTime, date, time;   // null where the driver has no date to give
    QString longText, shortText;
};

const QDateTime kDec2 = QDateTime(QDate(2021, 12, 2), QTime(0, 0));
const QVariant kNoDate;

// As Access stored them. Rows 2 to 4 hold dates beyond what the driver can express ("1900-01-00"),
// except row 3's time, which it reads as 1900-01-01.
const std::map<int, DateTestRow> kDateTest = {
    {1, {kDec2, kDec2, kDec2, QStringLiteral("Hello"), QStringLiteral("Hello")}},
    {2, {kNoDate, kNoDate, kNoDate, QStringLiteral("Year 9999"), QStringLiteral("Year 1999")}},
    {3, {kNoDate, kNoDate, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QStringLiteral("Pre-1900 years"),
         QStringLiteral("Pre-1900 years")}},
    {4, {kNoDate, kNoDate, kNoDate, QStringLiteral("Pre-1000 years"), QStringLiteral("Pre-1000 years")}},
    {5, {kDec2, kDec2, kDec2, QStringLiteral("Escaped new line \\r\\n in field"),
         QStringLiteral("Escaped new line \\r\\n in field")}},
    {6, {kDec2, kDec2, kDec2, QStringLiteral("New line\r\nin field"), QStringLiteral("No new line")}},
};

TEST_F(JetStore, TheTableReadsAsAccessStoredIt)
{
    Recordset rs = cnt.execute(
        QStringLiteral("SELECT IDCol, DateTimeCol, DateCol, TimeCol, LongTextCol, ShortTextCol FROM DateTest"));
    ASSERT_EQ(rs.fieldCount(), 6);
    EXPECT_EQ(rs.fieldName(4), QStringLiteral("LongTextCol"));
    const int types[] = {adInteger, adDBTimeStamp, adDBTimeStamp, adDBTimeStamp, adVarChar, adVarChar};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rs.fieldType(i), types[i]) << "column " << i;

    std::map<int, DateTestRow> read;
    for (; !rs.eof(); rs.moveNext()) {
        DateTestRow row{rs.field(1), rs.field(2), rs.field(3), rs.text(4), rs.text(5)};
        for (int i = 1; i <= 3; ++i) {
            // A date the driver cannot express is no date: no text, nothing in the list's display form.
            if (rs.field(i).isNull()) {
                EXPECT_EQ(rs.text(i), QString());
                EXPECT_EQ(DBDateDisp(rs.field(i)), QString());
            } else {
                EXPECT_EQ(rs.text(i), rs.field(i).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            }
        }
        read[rs.field(0).toInt()] = row;
    }
    rs.close();

    ASSERT_EQ(read.size(), kDateTest.size());
    for (const auto& [id, expected] : kDateTest) {
        SCOPED_TRACE(id);
        const DateTestRow& row = read[id];
        const QVariant* dates[][2] = {{&row.dateTime, &expected.dateTime}, {&row.date, &expected.date}, {&row.time, &expected.time}};
        for (const auto& [got, want] : dates) {
            EXPECT_EQ(got->isNull(), want->isNull()) << got->toString().toStdString();
            if (!want->isNull()) {
                EXPECT_EQ(got->toDateTime(), want->toDateTime());
            }
        }
        EXPECT_EQ(row.longText, expected.longText);
        EXPECT_EQ(row.shortText, expected.shortText);
    }

    rs = cnt.execute(QStringLiteral("SELECT COUNT(*) FROM DateTest"));
    EXPECT_EQ(rs.text(0), QStringLiteral("6"));
}

// MDB Tools reads Access files and writes none: no transactions, and a change fails with the
// driver's report instead of claiming success; the file stays as it was.
TEST_F(JetStore, NothingIsWritten)
{
    const QByteArray before = fileHash();
    EXPECT_FALSE(cnt.supportsTransactions());
    EXPECT_THROW(cnt.beginTrans(), RunError);
    for (const QString& sql : {QStringLiteral("UPDATE DateTest SET ShortTextCol = 'x'"),
                               QStringLiteral("INSERT INTO DateTest (IDCol) VALUES (7)"),
                               QStringLiteral("DELETE FROM DateTest")}) {
        SCOPED_TRACE(sql.toStdString());
        long affected = -7;
        try {
            cnt.execute(sql, &affected);
            ADD_FAILURE() << "succeeded, " << affected << " rows";
        } catch (const RunError& e) {
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
    EXPECT_EQ(fileHash(), before);
}

}  // namespace
}  // namespace brevix
