// The store's text encoding, on the PostgreSQL test server, through both of psqlODBC's drivers
// ("PostgreSQL Unicode" and "PostgreSQL ANSI"), on a UTF8 database and on a SQL_ASCII one holding
// Big5 bytes as a store moved from Windows keeps them (DBCodePage=Big5): start-up without a box,
// both lists with the right Chinese texts, a deletion and an order's renumbering journaled and
// undone to the same bytes. Then, on the Big5 store: a text that Big5 does not carry both ways
// makes the question say beforehand that the correction cannot be undone, and is listed so after;
// a store without DBCodePage tells what to set instead of the server's bare text.
#include "window/windowFixture.h"

#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "corrections/correctionJournal.h"
#include "db/connection.h"
#include "db/literals.h"
#include "platform/codePage.h"
#include "platform/errorLog.h"
#include "platform/userSettings.h"
#include "startup/storeConnection.h"
#include "startup/storeParameters.h"
#include "window/frmHistory.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace brevix::test {
namespace {

using mainwindow::kBillDay;

const QString kUnicode = QStringLiteral("PostgreSQL Unicode");
const QString kAnsi = QStringLiteral("PostgreSQL ANSI");

// Our rows: bill B240102901 with order 許功蓋-5 of table 許功蓋 (Big5 5C as the second byte of 許 and
// 功, the byte of a backslash), its two items and its invoice.
const QString kBill = QStringLiteral("B240102901");
const QString kTable = QStringLiteral("許功蓋");
const QString kOrder = kTable + QStringLiteral("-5");
const QString kRenumbered = kTable + QStringLiteral("-11");
const QString kDish = QStringLiteral("珍珠奶茶");
const QString kCannotUndo = QStringLiteral("此修改無法寫入修改紀錄，完成後將無法復原。");

struct EncodingCase {
    const char* name;
    const QString* driver;
    bool big5;   // a SQL_ASCII database of Big5 bytes, named by DBCodePage=Big5
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

const EncodingCase kCases[] = {
    {"UnicodeDriver_Utf8Store", &kUnicode, false},
    {"UnicodeDriver_Big5Store", &kUnicode, true},
    {"AnsiDriver_Utf8Store", &kAnsi, false},
    {"AnsiDriver_Big5Store", &kAnsi, true},
};

// A connection of the test's own through the Unicode driver, which sees the store's bytes only as
// hexadecimal digits: what it reads and writes does not depend on the program's conversions.
class SideConnection {
public:
    explicit SideConnection(const QString& odbc)
        : name_(QStringLiteral("brevix-encoding-side-%1").arg(++counter_))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db.setDatabaseName(odbc);
        if (!db.open()) ADD_FAILURE() << "side connection: " << db.lastError().text().toStdString();
    }
    ~SideConnection()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    SideConnection(const SideConnection&) = delete;
    SideConnection& operator=(const SideConnection&) = delete;

    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QList<QStringList> rows(const QString& sql)
    {
        QList<QStringList> out;
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (!q.exec(sql)) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return out;
        }
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
            out << row;
        }
        return out;
    }

private:
    static inline std::atomic<int> counter_{0};
    QString name_;
};

// The bytes of a text in the store's code page, and the SQL that writes them as they are.
QByteArray StoreBytes(const QString& text, bool big5)
{
    return big5 ? NamedCodePage(QStringLiteral("Big5")).encode(text) : text.toUtf8();
}
QString BytesSql(const QByteArray& bytes, bool big5)
{
    return QStringLiteral("convert_from(decode('%1', 'hex'), '%2')")
        .arg(QString::fromLatin1(bytes.toHex()), big5 ? QStringLiteral("SQL_ASCII") : QStringLiteral("UTF8"));
}
QString TextSql(const QString& text, bool big5) { return BytesSql(StoreBytes(text, big5), big5); }

// Every row of the tables a correction changes, text columns as the hexadecimal digits of their
// bytes, rows sorted: equal exactly when the tables hold the same bytes.
using ByteDump = QMap<QString, QList<QStringList>>;
ByteDump DumpBytes(SideConnection& side)
{
    ByteDump dump;
    for (const char* table : {"ocheck", "orderh", "orderi", "invoice", "xxno"}) {
        QStringList select;
        for (const QStringList& column :
             side.rows(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE "
                                      "table_schema = current_schema() AND table_name = '%1' ORDER BY ordinal_position")
                           .arg(QLatin1String(table)))) {
            const bool text = column[1].contains(QLatin1String("char")) || column[1] == QLatin1String("text");
            select << (text ? QStringLiteral("encode(convert_to(%1, 'SQL_ASCII'), 'hex')").arg(column[0])
                            : QStringLiteral("%1::text").arg(column[0]));
        }
        QList<QStringList> rows = side.rows(QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), QLatin1String(table)));
        std::sort(rows.begin(), rows.end());
        dump.insert(QLatin1String(table), rows);
    }
    return dump;
}

class StoreEncodingTest : public mainwindow::MainWindowTest {
protected:
    // A store of `big5` kind with our rows, the program folder's settings naming driver (and
    // DBCodePage=Big5 for the Big5 store unless codePage says otherwise), then the start-up's
    // steps: the connection from the settings, the store parameters, the window.
    void start(const QString& driver, bool big5, const QString& codePage = QStringLiteral("Big5"))
    {
        big5_ = big5;
        pg_ = std::make_unique<PgDatabase>(big5 ? QStringLiteral("SQL_ASCII") : QString());
        ASSERT_TRUE(pg_->isReady());
        sample::FolderSpec spec;
        spec.folder = folder.path();
        spec.store.day = kBillDay;
        spec.store.bills = 6;
        spec.store.neighbourBills = 1;
        spec.odbc = pg_->odbcString();
        try {
            summary = sample::createProgramFolder(spec);
        } catch (const std::exception& e) {
            FAIL() << "sample store: " << e.what();
        }
        side_ = std::make_unique<SideConnection>(pg_->odbcString());
        if (big5) toBig5();
        addRows();

        QByteArray ini = "[PARAM]\r\n";
        ini += ToCodePage(QStringLiteral("GCNT=Provider=MSDASQL;") + pg_->odbcString(driver)) + "\r\n";
        if (big5 && !codePage.isEmpty()) ini += ToCodePage(QStringLiteral("DBCodePage=") + codePage) + "\r\n";
        folder.writeFile(QStringLiteral("brevix.ini"), ini);

        SetUserSettingsFolderForTests(folder.file(QStringLiteral("settings")));
        ASSERT_TRUE(basADODB_InitINIgCNT()) << ErrorLog().toStdString();
        fdQorm_InitQorm();
        showWindow();
    }

    // The sample's texts, written as UTF-8 into the SQL_ASCII database, become their Big5 bytes.
    void toBig5()
    {
        side_->exec(QStringLiteral(
            "DO $$ DECLARE c record; BEGIN FOR c IN SELECT table_name, column_name FROM information_schema.columns "
            "WHERE table_schema = current_schema() AND data_type IN ('character varying', 'character', 'text') LOOP "
            "EXECUTE format('UPDATE %I SET %I = convert_from(convert(convert_to(%I, ''SQL_ASCII''), ''UTF8'', ''BIG5''), "
            "''SQL_ASCII'')', c.table_name, c.column_name, c.column_name); END LOOP; END $$"));
    }

    void addRows()
    {
        const QString day = QStringLiteral("'2024-01-02 00:00:00'");
        side_->exec(QStringLiteral("INSERT INTO OCHECK (CheckNo, CheckDate, RNo, CheckAmt, PayType) VALUES ('%1', %2, 901, 320, 'CASH')")
                        .arg(kBill, day));
        side_->exec(QStringLiteral("INSERT INTO ORDERH (OrderDate, OrderPID, TblSeq, TblName, AreaNo, TblNo, CheckNo, RNo, OrderAmt) "
                                   "VALUES (%1, %2, 5, %3, '07', '01', '%4', 902, 320)")
                        .arg(day, TextSql(kOrder, big5_), TextSql(kTable, big5_), kBill));
        for (int item = 1; item <= 2; ++item)
            side_->exec(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, OrderDate, OrderPID, TblSeq, ItemSeq, ProdID, ProdName, Price, ItemAmt) "
                                       "VALUES ('%1', %2, %3, 5, %4, 'P0%4', %5, 160, 160)")
                            .arg(kBill, day, TextSql(kOrder, big5_)).arg(item).arg(TextSql(kDish, big5_)));
        side_->exec(QStringLiteral("INSERT INTO INVOICE (InvNo, InvDate, CheckNo, InvAmt) VALUES ('ZZ00009001', %1, '%2', 320)")
                        .arg(day, kBill));
    }

    // The hexadecimal digits of a column of the rows where finds.
    QStringList bytesOf(const QString& table, const QString& column, const QString& where)
    {
        QStringList out;
        for (const QStringList& row : side_->rows(QStringLiteral("SELECT encode(convert_to(%1, 'SQL_ASCII'), 'hex') FROM %2 WHERE %3")
                                                      .arg(column, table, where)))
            out << row[0];
        return out;
    }

    // The row of grid whose column col holds text, or 0.
    static int rowOf(FlexGrid& grid, int col, const QString& text)
    {
        for (int r = 1; r < grid.rows(); ++r)
            if (grid.textMatrix(r, col) == text) return r;
        return 0;
    }

    // Undoes the newest correction from the history, answering its question with Yes.
    void undoNewest()
    {
        window->mnuHistory_Click();
        frmHistory& h = *window->frmHist;
        h.fgHistory->select(1, 1);
        ASSERT_TRUE(h.cmdUndo->isEnabled()) << "the correction is not offered for undo";
        prompts.answerBox(MsgResult::Yes);
        h.cmdUndo->click();
        h.close();
    }

    void TearDown() override
    {
        window.reset();
        gCNT.reset();   // before its database goes
        side_.reset();
        pg_.reset();
    }

    bool big5_ = false;
    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<SideConnection> side_;
};

class StoreEncodingCaseTest : public StoreEncodingTest, public ::testing::WithParamInterface<EncodingCase> {
protected:
    void SetUp() override
    {
        BREVIX_REQUIRE_PG();
        ASSERT_NO_FATAL_FAILURE(start(*GetParam().driver, GetParam().big5));
    }
};

std::string CaseName(const ::testing::TestParamInfo<EncodingCase>& info) { return info.param.name; }

// Start-up shows no box, the bill list and the order page show their texts, the next bill number is read.
TEST_P(StoreEncodingCaseTest, StartsAndListsTheTexts)
{
    EXPECT_TRUE(prompts.boxTexts().isEmpty()) << prompts.boxTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_EQ(gOpDate, QStringLiteral("2024/01/02"));
    EXPECT_GT(rowOf(*window->fgList, 1, kBill), 0);
    EXPECT_EQ(window->fgList->rows(), 1 + 6 + 1);
    EXPECT_EQ(window->txtNoNext->text(), QString::number(summary.nextBill));

    window->tabPage->setCurrentIndex(1);
    EXPECT_TRUE(prompts.boxTexts().isEmpty()) << prompts.boxTexts().join(QStringLiteral(" | ")).toStdString();
    const int row = rowOf(*window->fg1, 2, kOrder);
    ASSERT_GT(row, 0) << "order " << kOrder.toStdString() << " not listed";
    EXPECT_EQ(window->fg1->textMatrix(row, 1), kTable);
    EXPECT_EQ(window->fg1->textMatrix(row, 3), kBill);
}

// The deletion asks without a warning, and its undo gives back every byte.
TEST_P(StoreEncodingCaseTest, DeletionIsUndoneToTheSameBytes)
{
    const ByteDump before = DumpBytes(*side_);
    ASSERT_EQ(bytesOf(QStringLiteral("ORDERH"), QStringLiteral("TblName"), QStringLiteral("CheckNo = '%1'").arg(kBill)),
              QStringList{QString::fromLatin1(StoreBytes(kTable, big5_).toHex())});

    ASSERT_GT(rowOf(*window->fgList, 1, kBill), 0);
    window->fgList->setRow(rowOf(*window->fgList, 1, kBill));
    prompts.answerBox(MsgResult::Yes);
    window->cmdDelete_Click();
    ASSERT_EQ(prompts.boxTexts(), QStringList{QStringLiteral("刪除帳單號碼:%1\n點單 1 筆、明細 2 筆、發票 1 張").arg(kBill)});
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_TRUE(bytesOf(QStringLiteral("ORDERI"), QStringLiteral("ProdName"), QStringLiteral("RefCheckNo = '%1'").arg(kBill)).isEmpty());
    EXPECT_EQ(rowOf(*window->fgList, 1, kBill), 0);

    undoNewest();
    EXPECT_EQ(prompts.boxTexts().size(), 2) << prompts.boxTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_EQ(DumpBytes(*side_), before);
}

// The order's renumbering, through the order page, and its undo give back every byte.
TEST_P(StoreEncodingCaseTest, OrderRenumberIsUndoneToTheSameBytes)
{
    const ByteDump before = DumpBytes(*side_);
    window->tabPage->setCurrentIndex(1);
    const int row = rowOf(*window->fg1, 2, kOrder);
    ASSERT_GT(row, 0);
    window->fg1->setRow(row);
    prompts.answerInput(QStringLiteral("11"));
    window->cmdUpdateSeqNo_Click();
    EXPECT_TRUE(prompts.boxTexts().isEmpty()) << prompts.boxTexts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(prompts.inputs.size(), 1u);
    EXPECT_EQ(prompts.inputs[0].prompt, QStringLiteral("請輸入新番號(數字):"));
    EXPECT_EQ(ErrorLog(), QString());
    const QString renumbered = QString::fromLatin1(StoreBytes(kRenumbered, big5_).toHex());
    EXPECT_EQ(bytesOf(QStringLiteral("ORDERI"), QStringLiteral("OrderPID"), QStringLiteral("RefCheckNo = '%1'").arg(kBill)),
              (QStringList{renumbered, renumbered}));
    EXPECT_GT(rowOf(*window->fg1, 2, kRenumbered), 0);

    undoNewest();
    EXPECT_EQ(ErrorLog(), QString());
    EXPECT_EQ(DumpBytes(*side_), before);
}

INSTANTIATE_TEST_SUITE_P(DriverAndEncoding, StoreEncodingCaseTest, ::testing::ValuesIn(kCases), CaseName);

class Big5StoreTest : public StoreEncodingTest, public ::testing::WithParamInterface<const QString*> {
protected:
    void SetUp() override { BREVIX_REQUIRE_PG(); }
};

std::string DriverName(const ::testing::TestParamInfo<const QString*>& info)
{
    return *info.param == kAnsi ? "AnsiDriver" : "UnicodeDriver";
}

// An item whose name holds the second Big5 code of 十 (A2CC, which reads as the character of A451):
// the deletion's question says that it
// cannot be undone, the bill goes (the user said yes), and the history lists it as one that
// cannot be undone; the bytes of the other rows never changed.
TEST_P(Big5StoreTest, TextBig5DoesNotCarryIsWarnedOfBeforeTheQuestion)
{
    ASSERT_NO_FATAL_FAILURE(start(*GetParam(), true));
    side_->exec(QStringLiteral("UPDATE ORDERI SET ProdName = %1 WHERE RefCheckNo = '%2' AND ItemSeq = 2")
                    .arg(BytesSql(QByteArray("\xb4\xfa\xa2\xcc", 4), true), kBill));
    window->fgList->setRow(rowOf(*window->fgList, 1, kBill));
    prompts.answerBox(MsgResult::Yes);
    window->cmdDelete_Click();
    ASSERT_EQ(prompts.boxTexts(),
              QStringList{QStringLiteral("刪除帳單號碼:%1\n點單 1 筆、明細 2 筆、發票 1 張\n").arg(kBill) + kCannotUndo});
    EXPECT_EQ(rowOf(*window->fgList, 1, kBill), 0);

    window->mnuHistory_Click();
    frmHistory& h = *window->frmHist;
    ASSERT_GE(h.fgHistory->rows(), 2);
    EXPECT_EQ(h.fgHistory->textMatrix(1, 5), QStringLiteral("單號:") + kBill);
    EXPECT_EQ(h.fgHistory->textMatrix(1, 6), QStringLiteral("無法復原:值無法完整保存:ORDERI.prodname"));
}

// Without DBCodePage the order page's box says what to set, before the server's own text.
TEST_P(Big5StoreTest, WithoutTheCodePageTheOrderPageSaysWhatToSet)
{
    prompts.allowUnscripted = true;   // the store parameters' box at start says the same
    ASSERT_NO_FATAL_FAILURE(start(*GetParam(), true, QString()));
    window->tabPage->setCurrentIndex(1);
    const QStringList boxes = prompts.boxTexts();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("DBCodePage=Big5"))) << boxes.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, Big5StoreTest, ::testing::Values(&kUnicode, &kAnsi), DriverName);

}  // namespace
}  // namespace brevix::test
