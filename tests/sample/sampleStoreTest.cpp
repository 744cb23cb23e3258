// The sample store: the layouts of its numbers and links on a generated day, its determinism, the
// same content on PostgreSQL, and the program folder around it.
#include "sampleStore.h"

#include "db/dataAccess.h"
#include "db/tables.h"
#include "platform/runError.h"
#include "platform/codePage.h"
#include "support/pgDatabase.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace brevix::sample {
namespace {

using Rows = QList<QStringList>;

// A connection of the program's own for the checks, on a SQLite file or a server database.
class Db {
public:
    // The constructor is private, so a Db comes only from these two factories, which put the
    // provider in front of the caller's part: a file path for SQLite, an ODBC string for a server.
    static Db sqlite(const QString& path) { return Db(QStringLiteral("Provider=SQLite;Data Source=") + path); }
    static Db server(const QString& odbc) { return Db(QStringLiteral("Provider=MSDASQL;") + odbc); }
    // Db owns its connection through a unique_ptr, so it can be moved but never copied; the
    // factories hand it out by value.
    Db(Db&&) = default;

    // Every row as texts; dates as "yyyy-MM-dd HH:mm:ss", null as "<null>".
    Rows rows(const QString& sql) const
    {
        Rows out;
        // A query that fails is recorded as a test failure and returns the rows read so far (often
        // none) instead of throwing, so one bad query doesn't stop the rest of the checks.
        try {
            for (Recordset rs = cnt_->execute(sql); !rs.eof(); rs.moveNext()) {
                QStringList row;
                // A null field becomes "<null>" so that it can't be mistaken for an empty text
                // when two dumps are compared.
                for (int i = 0; i < rs.fieldCount(); ++i) row << (rs.field(i).isNull() ? QStringLiteral("<null>") : rs.text(i));
                out << row;
            }
        } catch (const RunError& e) {
            ADD_FAILURE() << sql.toStdString() << ": " << e.description().toStdString();
        }
        return out;
    }
    QString value(const QString& sql) const
    {
        const Rows r = rows(sql);
        // Gives the first column of the first row, or an empty string when there is no row or the
        // query failed.
        return r.isEmpty() ? QString() : r[0].value(0);
    }
    // Unlike rows, a failure here is expected by some checks and is not recorded: false means the
    // statement was refused, as an insert that breaks a unique key is.
    bool exec(const QString& sql) const
    {
        try {
            cnt_->execute(sql);
            return true;
        } catch (const RunError&) {
            return false;
        }
    }

private:
    // A connection that won't open is recorded as a failure, but the Db is still built, so the
    // test goes on to report its queries.
    explicit Db(const QString& connectionString) : cnt_(std::make_unique<Connection>())
    {
        EXPECT_NO_THROW(cnt_->open(connectionString)) << connectionString.toStdString();
    }
    std::unique_ptr<Connection> cnt_;
};

// Every table's rows in a fixed order.
Rows dump(const Db& db)
{
    Rows all;
    // Each query has an ORDER BY on the table's key, so two stores with the same content dump the
    // same list, row for row, whatever order the rows were stored in.
    const char* const queries[] = {
        "SELECT * FROM OCHECK ORDER BY CheckNo",
        "SELECT * FROM ORDERH ORDER BY OrderDate, OrderPID",
        "SELECT * FROM ORDERI ORDER BY OrderDate, OrderPID, ItemSeq",
        "SELECT * FROM INVOICE ORDER BY InvNo",
        "SELECT * FROM xxNo ORDER BY NoBy, NoCode",
        "SELECT * FROM xxPARAM ORDER BY ParamID",
    };
    // The tables are appended one after another with no marker between them; a comparison of two
    // dumps still lines up because the query order is fixed.
    for (const char* sql : queries) all += db.rows(QLatin1String(sql));
    return all;
}

// One business day with 60 bills and seed 7; every other field keeps its default, and tests change
// a copy where they need something else.
StoreSpec smallDay(const QString& path)
{
    StoreSpec spec;
    spec.day = QDate(2024, 12, 12);
    spec.bills = 60;
    spec.seed = 7;
    spec.sqlitePath = path;
    return spec;
}

TEST(SampleStore, DayFollowsTheLayoutsOfTheStoreTables)
{
    QTemporaryDir dir;
    const StoreSpec spec = smallDay(dir.filePath(QStringLiteral("store.db")));
    const StoreSummary summary = createStore(spec);
    // A bill number is "A", the day as yyMMdd and a three-digit serial: the day 2024-12-12 and 60
    // bills give A241212001 to A241212060, and the next serial is 61.
    EXPECT_EQ(summary.firstBill, QStringLiteral("A241212001"));
    EXPECT_EQ(summary.lastBill, QStringLiteral("A241212060"));
    EXPECT_EQ(summary.nextBill, 61);
    const Db db = Db::sqlite(spec.sqlitePath);
    // Dates come back from rows with a midnight time, so the business day is matched in that same
    // text form.
    const QString day = QStringLiteral("'2024-12-12 00:00:00'");

    // Bills: prefix and serial, the business day without a time of day; neighbour days around it.
    const Rows bills = db.rows(QStringLiteral("SELECT CheckNo FROM OCHECK WHERE CheckDate = ") + day + QStringLiteral(" ORDER BY CheckNo"));
    ASSERT_EQ(bills.size(), 60);
    for (int i = 0; i < bills.size(); ++i) {
        EXPECT_EQ(BillPrefix(bills[i][0]), QStringLiteral("A241212"));
        EXPECT_EQ(BillSerial(bills[i][0]), BillSerialDigits(QString::number(i + 1)));
    }
    // With the default spec each neighbour day gets 3 bills, so the counts are 3, 60 and 3.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT CheckDate, COUNT(*) FROM OCHECK GROUP BY CheckDate ORDER BY 1")),
              (Rows{{"2024-12-11 00:00:00", "3"}, {"2024-12-12 00:00:00", "60"}, {"2024-12-13 00:00:00", "3"}}));
    // The CK running number is kept per day under NoBy as yyyyMMdd, and its NoNext is one past
    // that day's last bill: 3 bills give 4, 60 give 61.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT NoBy, NoNext FROM xxNo WHERE NoCode = 'CK' ORDER BY NoBy")),
              (Rows{{"20241211", "4"}, {"20241212", "61"}, {"20241213", "4"}}));
    EXPECT_EQ(db.value(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'")), QStringLiteral("2024/12/12"));

    // Orders: one to three per bill, order number = table name, "-", serial; unique within a day.
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM OCHECK c WHERE (SELECT COUNT(*) FROM ORDERH h WHERE h.CheckNo = c.CheckNo) NOT BETWEEN 1 AND 3")), QStringLiteral("0"));
    // The pair (OrderDate, OrderPID) occurs once, so an order number may repeat only on another
    // day.
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM (SELECT OrderDate, OrderPID FROM ORDERH GROUP BY OrderDate, OrderPID HAVING COUNT(*) > 1)")), QStringLiteral("0"));
    // Each table code keeps the highest TblSeq seen on the business day, checked against xxNo
    // below.
    QMap<QString, int> lastSeq;   // by table code, on the business day
    bool sharedArea = false, tableZero = false;
    for (const QStringList& o : db.rows(QStringLiteral("SELECT OrderPID, TblName, TblSeq, AreaNo, TblNo FROM ORDERH WHERE OrderDate = ") + day)) {
        EXPECT_EQ(o[0], OrderNumber(o[1], o[2]));
        const QString code = TableCode(o[3], o[4]);
        lastSeq[code] = std::max(lastSeq.value(code), o[2].toInt());
        // The generated day must include an area of 90 or more and a table number 0, the unusual
        // cases the checks below have to cover.
        sharedArea |= LeadingNumber(o[3]) >= 90;
        tableZero |= LeadingNumber(o[4]) == 0;
    }
    EXPECT_TRUE(sharedArea) << "an area of 90 or more";
    EXPECT_TRUE(tableZero) << "a table number 0";
    // The other running numbers of the business day, by code; a table code with no order must have
    // no row at all, since the maps are compared whole.
    QMap<QString, int> numbers;
    for (const QStringList& n : db.rows(QStringLiteral("SELECT NoCode, NoNext FROM xxNo WHERE NoBy = '20241212' AND NoCode <> 'CK'")))
        numbers[n[0]] = n[1].toInt();
    QMap<QString, int> expected;
    // If a table code's highest serial is 5, its next number must be 6.
    for (auto it = lastSeq.begin(); it != lastSeq.end(); ++it) expected[it.key()] = it.value() + 1;
    EXPECT_EQ(numbers, expected) << "one running number per table code used, next after the last serial";

    // Items belong to their order and its bill; amounts add up; invoices point at bills.
    EXPECT_EQ(db.value(QStringLiteral(
                  "SELECT COUNT(*) FROM ORDERI i LEFT JOIN ORDERH h ON h.OrderDate = i.OrderDate AND h.OrderPID = i.OrderPID "
                  "WHERE h.OrderPID IS NULL OR h.CheckNo <> i.RefCheckNo OR h.TblSeq <> i.TblSeq OR i.ItemAmt <> i.Qty * i.Price")),
              QStringLiteral("0"));
    // An order's amount is the sum of its items' amounts.
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM ORDERH h WHERE OrderAmt <> (SELECT SUM(ItemAmt) FROM ORDERI i WHERE i.OrderDate = h.OrderDate AND i.OrderPID = h.OrderPID)")),
              QStringLiteral("0"));
    // A bill's amount is the sum of its orders' amounts.
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM OCHECK c WHERE CheckAmt <> (SELECT SUM(OrderAmt) FROM ORDERH h WHERE h.CheckNo = c.CheckNo)")),
              QStringLiteral("0"));
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM INVOICE v LEFT JOIN OCHECK c ON c.CheckNo = v.CheckNo WHERE c.CheckNo IS NULL")),
              QStringLiteral("0"));
    // At least one invoice, so the check above that every invoice has a bill can't pass on an
    // empty table.
    EXPECT_GT(db.value(QStringLiteral("SELECT COUNT(*) FROM INVOICE")).toInt(), 0);

    // The running numbers' key is unique.
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO xxNo (NoCode, NoBy, NoNext) VALUES ('CK', '20241212', 1)")));
}

TEST(SampleStore, SameSeedSameRows)
{
    QTemporaryDir dir;
    StoreSpec a = smallDay(dir.filePath(QStringLiteral("a.db")));
    // b differs from a only in its file, c also in its seed.
    StoreSpec b = a;
    b.sqlitePath = dir.filePath(QStringLiteral("b.db"));
    StoreSpec c = a;
    c.sqlitePath = dir.filePath(QStringLiteral("c.db"));
    c.seed = 8;
    createStore(a);
    createStore(b);
    createStore(c);
    const Db da = Db::sqlite(a.sqlitePath), db = Db::sqlite(b.sqlitePath), dc = Db::sqlite(c.sqlitePath);
    const Rows rowsA = dump(da);
    // A dump of more than 300 rows keeps the comparisons below from passing on almost-empty
    // stores.
    EXPECT_GT(rowsA.size(), 300);
    EXPECT_EQ(rowsA, dump(db));
    EXPECT_NE(rowsA, dump(dc));
}

TEST(SampleStore, HistoryDaysAndOwnParameters)
{
    QTemporaryDir dir;
    StoreSpec spec = smallDay(dir.filePath(QStringLiteral("store.db")));
    // Five bills a day, three history days and no neighbour days: four days in all, 4 × 5 = 20
    // bills.
    spec.bills = 5;
    spec.historyDays = 3;
    spec.neighbourBills = 0;
    // The parameters given here are the only rows of xxPARAM; a null QVariant is stored as NULL,
    // and "abc" is kept as it stands.
    spec.parameters = QMap<QString, QVariant>{{QStringLiteral("OPDATE"), QVariant()}, {QStringLiteral("KPFontSize"), QStringLiteral("abc")}};
    const StoreSummary s = createStore(spec);
    EXPECT_EQ(s.days, 4);
    EXPECT_EQ(s.bills, 20);
    const Db db = Db::sqlite(spec.sqlitePath);
    // The history days are the three days before the business day.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT NoBy FROM xxNo WHERE NoCode = 'CK' ORDER BY NoBy")),
              (Rows{{"20241209"}, {"20241210"}, {"20241211"}, {"20241212"}}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ParamID, ParamValue FROM xxPARAM ORDER BY ParamID")),
              (Rows{{"KPFontSize", "abc"}, {"OPDATE", "<null>"}}));
}

TEST(SampleStore, SameDayOnPostgreSQL)
{
    BREVIX_REQUIRE_PG();
    test::PgDatabase pg;
    ASSERT_TRUE(pg.isReady());
    QTemporaryDir dir;
    StoreSpec spec = smallDay(dir.filePath(QStringLiteral("store.db")));
    // The SQLite store is built first; the same spec, with the ODBC string added, then builds the
    // same day on the server, and both dumps are compared below.
    createStore(spec);
    spec.odbc = pg.odbcString();
    const StoreSummary s = createStore(spec);
    EXPECT_EQ(s.nextBill, 61);
    Rows sqliteRows, pgRows;
    {
        const Db lite = Db::sqlite(spec.sqlitePath);
        sqliteRows = dump(lite);
    }
    {
        const Db server = Db::server(spec.odbc);
        pgRows = dump(server);
        // PostgreSQL folds unquoted names to lower case, so the catalogue is asked for ocheck and
        // checkdate.
        EXPECT_EQ(server.value(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_name = 'ocheck' AND column_name = 'checkdate'")),
                  QStringLiteral("timestamp without time zone"));
        EXPECT_FALSE(server.exec(QStringLiteral("INSERT INTO xxNo (NoCode, NoBy, NoNext) VALUES ('CK', '20241212', 1)")));
    }
    // The server's rows match SQLite's in the same text form, dates included.
    EXPECT_EQ(pgRows, sqliteRows);
    // Building again replaces the tables.
    EXPECT_EQ(createStore(spec).bills, s.bills);
}

TEST(SampleStore, ProgramFolder)
{
    QTemporaryDir dir;
    FolderSpec spec;
    spec.folder = dir.filePath(QStringLiteral("prog"));
    spec.store.day = QDate(2024, 12, 12);
    spec.store.bills = 4;
    spec.catalogue = QStringLiteral("MSG.DB");
    spec.extraSettings = {{QStringLiteral("DefUserID"), QStringLiteral("manager")}};
    // The ini file is read back through FromCodePage, with CRLF line ends, GCNT naming the store
    // by a path relative to the folder, KVMSG naming the catalogue and the extra settings last.
    createProgramFolder(spec);

    QFile ini(dir.filePath(QStringLiteral("prog/brevix.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(FromCodePage(ini.readAll()),
              QStringLiteral("[PARAM]\r\nCustName=範例餐廳\r\nCorpName=範例餐飲股份有限公司\r\n"
                             "GCNT=Provider=SQLite;Data Source=store.db\r\nKVMSG=MSG.DB\r\nDefUserID=manager\r\n"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("prog/store.db"))));
    // The catalogue is written under the name given, MSG.DB here, and no KVMSG.MDB is made.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("prog/KVMSG.MDB"))));
    const Db catalogue = Db::sqlite(dir.filePath(QStringLiteral("prog/MSG.DB")));
    EXPECT_EQ(catalogue.value(QStringLiteral("SELECT MsgText FROM Msg WHERE MsgID = 'M0004'")), QStringLiteral("修改完成"));

    // settingsText gives the ini text without making a folder; with an ODBC string, GCNT uses
    // MSDASQL and, with KVMSG.MDB as the catalogue and no extra settings, no line follows it.
    FolderSpec server = spec;
    server.catalogue = QStringLiteral("KVMSG.MDB");
    server.odbc = QStringLiteral("DSN=pos;UID=u");
    server.extraSettings.clear();
    EXPECT_EQ(settingsText(server),
              QStringLiteral("[PARAM]\r\nCustName=範例餐廳\r\nCorpName=範例餐飲股份有限公司\r\nGCNT=Provider=MSDASQL;DSN=pos;UID=u\r\n"));
}

}  // namespace
}  // namespace brevix::sample
