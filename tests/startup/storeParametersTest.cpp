// Store parameters on real stores (a sample SQLite file and a fresh PostgreSQL database): the
// business-date repair, the reading rules of flags, texts and numbers, the batch key, and the
// start-up step on a dead connection.
#include "startup/storeParameters.h"

#include "db/connection.h"
#include "startup/storeConnection.h"
#include "db/literals.h"
#include "db/statement.h"
#include "platform/errorLog.h"
#include "platform/textCipher.h"
#include "platform/codePage.h"
#include "platform/profile.h"
#include "platform/programInfo.h"
#include "platform/userSettings.h"
#include "sampleStore.h"
#include "startup/settings.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/programFolder.h"
#include "support/programReadings.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace brevix {
namespace {

// The scripted clock is set to 9:30 on this day, so every repair writes 2025/03/14.
const QDate kToday(2025, 3, 14);
// This is the fixed start of the repair box, and the new date follows it.
const QString kRepairBoxStart = QStringLiteral("營業日期設定錯誤\n重設為: ");

// One xxPARAM row as read back. exists stays false when there is no row, and QVariant keeps a null
// value apart from empty text.
struct ParamRow {
    bool exists = false;
    QVariant value, fileDate, updDate;
};

// Gives uppercase two-digit hex per character, the form HexDecode reads back. It is used on
// Encrypt output of ASCII text, where every code is below 0x100; for example, 'A' XOR 'M' = 0x0C
// gives '0C'.
QString hex(const QString& text)
{
    QString out;
    for (QChar c : text) out += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

using test::Backend;

// Every test runs once per backend, and the store is built in SetUp because the backend comes from
// GetParam. The customer, corporation and logo globals get known values because start-up falls
// back to them. The empty ini means a settings read finds nothing unless a test writes it.
class StoreParametersTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        store = std::make_unique<test::TestStore>(GetParam(), folder);
        ASSERT_TRUE(store->isReady());
        clock.setNow(QDateTime(kToday, QTime(9, 30)));
        SetUserSettingsFolderForTests(folder.file(QStringLiteral("settings")));
        gIniFile = folder.iniPath();
        gLogFile = folder.file(QStringLiteral("brevix.LOG"));
        gErrFile = folder.file(QStringLiteral("brevix.ERR"));
        gCustName = QStringLiteral("範例餐廳");
        gCorpName = QStringLiteral("範例餐飲");
        gLogoFile = QStringLiteral("logo-from-settings.bmp");
        folder.writeIni({});
    }

    bool postgres() const { return GetParam() == Backend::PostgreSQL; }

    // A sample store with exactly these xxPARAM rows, connected as gCNT.
    void openStore(const QMap<QString, QVariant>& parameters)
    {
        sample::StoreSpec spec;
        spec.day = QDate(2024, 12, 12);
        spec.bills = 3;
        spec.neighbourBills = 0;
        // Each entry becomes an xxPARAM row, and a QVariant() value gives a null ParamValue.
        spec.parameters = parameters;
        store->target(spec);
        sample::createStore(spec);
        ASSERT_TRUE(store->open());
    }

    // Reads the first row for paramID, quoted through Statement::text, and closes the recordset
    // before returning.
    ParamRow row(const QString& paramID)
    {
        ParamRow r;
        Recordset rs = gCNT->execute(Statement(QStringLiteral("Select ParamValue, FileDate, UpdDate from xxPARAM where ParamID = "))
                                         .text(paramID));
        if (!rs.eof()) {
            r.exists = true;
            r.value = rs.field(0);
            r.fileDate = rs.field(1);
            r.updDate = rs.field(2);
        }
        rs.close();
        return r;
    }

    QString activityLog() const { return FromCodePage(folder.readFile(QStringLiteral("brevix.LOG"))); }

    test::SavedGlobals saved;
    test::TempProgramFolder folder;
    test::ScriptedPrompts prompts;
    test::ScriptedClock clock;
    // Declared after folder, so the store is destroyed before its folder.
    std::unique_ptr<test::TestStore> store;
};

// With no OPDATE row, start-up inserts today's date; a set FileDate and a null UpdDate mark the
// insert path. One exclamation box with the program's title reports the repair.
TEST_P(StoreParametersTest, MissingBusinessDateIsInsertedAsTodayWithOneBox)
{
    openStore({{QStringLiteral("StoreID"), QStringLiteral("S001")}});
    prompts.answerBox(MsgResult::OK);

    fdQorm_InitQorm();

    EXPECT_EQ(gOpDate, QStringLiteral("2025/03/14"));
    EXPECT_EQ(gStoreParams.OpDate8, QStringLiteral("20250314"));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, kRepairBoxStart + QStringLiteral("2025/03/14"));
    EXPECT_EQ(prompts.boxes[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(prompts.boxes[0].caption, kAppTitle);
    const ParamRow opDate = row(QStringLiteral("OPDATE"));
    ASSERT_TRUE(opDate.exists);
    EXPECT_EQ(opDate.value.toString(), QStringLiteral("2025/03/14"));
    EXPECT_FALSE(opDate.fileDate.isNull()) << "FileDate is stamped by the server";
    EXPECT_TRUE(opDate.updDate.isNull());
    // The step goes on to its end.
    EXPECT_EQ(gStoreParams.UseItemReturn, QStringLiteral("N"));
    EXPECT_TRUE(test::ErrorLog().isEmpty()) << test::ErrorLog().toStdString();
}

TEST_P(StoreParametersTest, InvalidBusinessDateIsUpdatedToToday)
{
    // An impossible date, empty text and null are all repaired the same way: the row is updated in
    // place, so FileDate stays and UpdDate changes.
    for (const QVariant& stored : {QVariant(QStringLiteral("2024/13/45")), QVariant(QStringLiteral("")), QVariant()}) {
        SCOPED_TRACE(stored.isNull() ? std::string("null") : stored.toString().toStdString());
        openStore({{QStringLiteral("OPDATE"), stored}});
        const ParamRow before = row(QStringLiteral("OPDATE"));
        prompts.boxes.clear();
        prompts.answerBox(MsgResult::OK);

        fdQorm_InitQorm();

        EXPECT_EQ(gOpDate, QStringLiteral("2025/03/14"));
        EXPECT_EQ(prompts.boxTexts(), QStringList{kRepairBoxStart + QStringLiteral("2025/03/14")});
        const ParamRow after = row(QStringLiteral("OPDATE"));
        EXPECT_EQ(after.value.toString(), QStringLiteral("2025/03/14"));
        EXPECT_EQ(after.fileDate.toString(), before.fileDate.toString()) << "updated, not inserted again";
        EXPECT_NE(after.updDate.toString(), before.updDate.toString()) << "UpdDate is stamped by the server";
        // Drops the connection so that the next pass opens its freshly built store.
        gCNT.reset();
    }
}

// '2024/1/5' is a valid date. gOpDate and OpDate8 come out zero-padded, as 2024/01/05 and
// 20240105, while the row keeps its stored form and no box or update happens.
TEST_P(StoreParametersTest, ValidBusinessDateInAnotherFormIsReadAndLeftAlone)
{
    openStore({{QStringLiteral("OPDATE"), QStringLiteral("2024/1/5")}});
    const ParamRow before = row(QStringLiteral("OPDATE"));

    fdQorm_InitQorm();

    EXPECT_EQ(gOpDate, QStringLiteral("2024/01/05"));
    EXPECT_EQ(gStoreParams.OpDate8, QStringLiteral("20240105"));
    EXPECT_TRUE(prompts.boxes.empty());
    const ParamRow after = row(QStringLiteral("OPDATE"));
    EXPECT_EQ(after.value.toString(), QStringLiteral("2024/1/5"));
    EXPECT_EQ(after.updDate.toString(), before.updDate.toString());
}

// The first parameter read fails and is logged once under (getParamValue). The step then reports
// once under (fdQorm_InitQorm) and stops, so no business date, flag or POSID setting is set.
TEST_P(StoreParametersTest, DeadConnectionEndsAtTheFirstReadWithOneBox)
{
    // A connection object that never opened: the server's port is wrong, or the file's folder is missing.
    const QString cs = postgres()
        ? QStringLiteral("Provider=MSDASQL;") + store->odbcString().replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"))
        : QStringLiteral("Provider=SQLite;Data Source=") + folder.file(QStringLiteral("missing/store.db"));
    // ConnectADO returns false but still leaves gCNT set, which lets the step reach its first
    // read.
    EXPECT_FALSE(ConnectADO(cs, gCNT));
    ASSERT_TRUE(gCNT);
    // ConnectADO's own failure may have reached the error file; removing the file lets the counts
    // below see only the start-up step.
    QFile::remove(gErrFile);
    prompts.answerBox(MsgResult::OK);

    fdQorm_InitQorm();

    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("(fdQorm_InitQorm)"))) << prompts.boxes[0].text.toStdString();
    EXPECT_TRUE(gOpDate.isEmpty());
    EXPECT_TRUE(gStoreParams.CasherNeedCard.isEmpty());
    EXPECT_TRUE(gStoreParams.POSID.isEmpty());
    EXPECT_TRUE(GetSetting(kQormApp, QStringLiteral("SYS"), QStringLiteral("POSID")).isEmpty()) << "later steps don't run";
    const QString log = test::ErrorLog();
    EXPECT_EQ(log.count(QStringLiteral("(getParamValue)")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("(fdQorm_InitQorm)")), 1) << log.toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("(getParamValue)")), log.indexOf(QStringLiteral("(fdQorm_InitQorm)")));
}

// Traced: flags are uppercased ('y' to Y, 'rqt' to RQT), while texts keep their case and padding
// ('y', ' 12 '). TakeOutPriceType 5 falls back to 1, KPFontSize 'abc' gives 0, and '12.5元' gives
// its leading 12.5. A missing, empty or null value takes the default, which for StoreID and
// SlipRemark is gCustName and gCorpName. LogoFile is placed in DAT beside the program folder, and
// NatecPort comes from the ini.
TEST_P(StoreParametersTest, FlagsTextsAndNumbersFollowTheirRules)
{
    // No BatchKeyMask is in the ini here, so the key must decode with MOLV.
    const QString batchKey = QStringLiteral("K3y-0042");
    openStore({
        {QStringLiteral("OPDATE"), QStringLiteral("2024/12/12")},
        {QStringLiteral("CasherNeedCard"), QStringLiteral("y")},
        {QStringLiteral("UseNatecCard"), QStringLiteral("rqt")},
        {QStringLiteral("BatchKey"), hex(Encrypt(batchKey, QStringLiteral("MOLV")))},
        {QStringLiteral("TakeOutPriceType"), QStringLiteral("5")},
        {QStringLiteral("KPFontSize"), QStringLiteral("abc")},
        {QStringLiteral("S2ItemDeductAmt"), QStringLiteral("12.5元")},
        {QStringLiteral("InputCustCount"), QStringLiteral("y")},
        {QStringLiteral("SlipRemark"), QStringLiteral("")},
        {QStringLiteral("PrintRptSum"), QVariant()},
        {QStringLiteral("CashDrawerPassword"), QStringLiteral(" 12 ")},
        {QStringLiteral("LogoFile"), QStringLiteral("logo.bmp")},
    });
    folder.writeIni({{QStringLiteral("NatecPort"), QStringLiteral("COM2")}});

    fdQorm_InitQorm();

    const StoreParameters& p = gStoreParams;
    EXPECT_EQ(p.CasherNeedCard, QStringLiteral("Y"));
    EXPECT_EQ(p.UseNatecCard, QStringLiteral("RQT"));
    EXPECT_EQ(p.DeductLabel, QStringLiteral("卡抵扣"));
    EXPECT_EQ(p.BatchKey, batchKey);
    EXPECT_EQ(p.TakeOutPriceType, QStringLiteral("1"));
    EXPECT_EQ(p.KPFontSize, 0);
    EXPECT_EQ(p.S2ItemDeductAmt, 12.5);
    EXPECT_EQ(p.CheckLastOrderTime, 0);
    EXPECT_EQ(p.InputCustCount, QStringLiteral("y")) << "texts stay as stored";
    EXPECT_EQ(p.ShowTableTime, QStringLiteral("N"));
    EXPECT_EQ(p.StoreID, gCustName);
    EXPECT_EQ(p.SlipRemark, gCorpName) << "an empty value counts as missing";
    EXPECT_EQ(p.PrintRptSum, QStringLiteral("N")) << "a null value counts as missing";
    EXPECT_EQ(p.ProdAPP, QStringLiteral("N"));
    EXPECT_EQ(p.CashDrawerPassword, QStringLiteral(" 12 "));
    EXPECT_EQ(p.CustCheckType, QString());
    EXPECT_EQ(p.ImgFilePath, JoinPath(QStringLiteral("."), QStringLiteral("ImgFile")));
    EXPECT_EQ(gLogoFile, JoinPath(JoinPath(JoinPath(ProgramFolder(), QStringLiteral("..")), QStringLiteral("DAT")), QStringLiteral("logo.bmp")));
    EXPECT_EQ(p.NatecPort, QStringLiteral("COM2"));
    EXPECT_TRUE(prompts.boxes.empty());
}

// Traced: RQT or WXN, in either case, picks a label by CustCheckType, and RQT with 2 and WXN with
// no row share one label. N gives an empty label whatever CustCheckType is.
TEST_P(StoreParametersTest, DefaultsDeductionLabelsAndTheBatchKeyMask)
{
    struct Case {
        const char* useNatecCard;
        const char* custCheckType;   // nullptr: no row
        const char* label;
    };
    const Case cases[] = {
        {"RQT", "2", "紅利抵扣"}, {"rqt", "3", "預收抵扣"}, {"WXN", nullptr, "紅利抵扣"},
        {"wxn", "4", "會員抵扣"}, {"N", "5", ""},            {"N", nullptr, ""},
    };
    // The mask is written once for every case. The stored key is encrypted with ZQ, so 'secret'
    // comes back only when that mask is used, and only for RQT.
    folder.writeIni({{QStringLiteral("BatchKeyMask"), QStringLiteral("ZQ")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.useNatecCard) + " / " + (c.custCheckType ? c.custCheckType : "none"));
        QMap<QString, QVariant> params{{QStringLiteral("OPDATE"), QStringLiteral("2024/12/12")},
                                       {QStringLiteral("UseNatecCard"), QString::fromLatin1(c.useNatecCard)},
                                       {QStringLiteral("BatchKey"), hex(Encrypt(QStringLiteral("secret"), QStringLiteral("ZQ")))},
                                       {QStringLiteral("TakeOutPriceType"), QStringLiteral("3")}};
        if (c.custCheckType) params.insert(QStringLiteral("CustCheckType"), QString::fromLatin1(c.custCheckType));
        openStore(params);

        fdQorm_InitQorm();

        // The missing rows check the defaults: KPFontSize 14, InputCustCount N, an empty
        // CashDrawerPassword, and gLogoFile left as SetUp set it.
        const StoreParameters& p = gStoreParams;
        EXPECT_EQ(p.DeductLabel, QString::fromUtf8(c.label));
        const bool rqt = QString::fromLatin1(c.useNatecCard).toUpper() == QLatin1String("RQT");
        EXPECT_EQ(p.BatchKey, rqt ? QStringLiteral("secret") : QString()) << "read only for RQT, with the mask of the settings";
        EXPECT_EQ(p.TakeOutPriceType, QStringLiteral("3"));
        EXPECT_EQ(p.KPFontSize, 14);
        EXPECT_EQ(p.StoreID, gCustName);
        EXPECT_EQ(p.InputCustCount, QStringLiteral("N"));
        EXPECT_EQ(p.CashDrawerPassword, QString());
        EXPECT_EQ(gLogoFile, QStringLiteral("logo-from-settings.bmp"));
        gCNT.reset();
    }
}

// getParamValue returns true only for a non-empty value. No row leaves value untouched, while an
// empty or null value clears it. The name is trimmed and the value is quoted, so the apostrophe
// and the CJK text read back whole.
TEST_P(StoreParametersTest, ParameterRowsAreReadAndWritten)
{
    openStore({{QStringLiteral("Empty"), QStringLiteral("")}, {QStringLiteral("Null"), QVariant()},
               {QStringLiteral("Name"), QStringLiteral("O'Brien 的店")}});
    QString value = QStringLiteral("kept");
    EXPECT_FALSE(getParamValue(QStringLiteral("Nothing"), value));
    EXPECT_EQ(value, QStringLiteral("kept")) << "no row leaves the value as it was";
    EXPECT_FALSE(getParamValue(QStringLiteral("Empty"), value));
    EXPECT_EQ(value, QString());
    value = QStringLiteral("kept");
    EXPECT_FALSE(getParamValue(QStringLiteral("Null"), value));
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(getParamValue(QStringLiteral(" Name "), value)) << "the name is trimmed like any text value";
    EXPECT_EQ(value, QStringLiteral("O'Brien 的店"));

    // SetParamValue trims the value and inserts a row with FileDate stamped and UpdDate null. A
    // second call on the same ID updates the row and stamps UpdDate.
    EXPECT_TRUE(SetParamValue(QStringLiteral("NewOne"), QStringLiteral("  v1 ")));
    ParamRow r = row(QStringLiteral("NewOne"));
    EXPECT_EQ(r.value.toString(), QStringLiteral("v1"));
    EXPECT_FALSE(r.fileDate.isNull());
    EXPECT_TRUE(r.updDate.isNull());
    EXPECT_TRUE(SetParamValue(QStringLiteral("NewOne"), QStringLiteral("it's v2")));
    r = row(QStringLiteral("NewOne"));
    EXPECT_EQ(r.value.toString(), QStringLiteral("it's v2"));
    EXPECT_FALSE(r.updDate.isNull());
    EXPECT_TRUE(test::ErrorLog().isEmpty()) << test::ErrorLog().toStdString();
}

// The table is rebuilt without its date columns, so the repair's write fails. SetParamValue
// reports first, then the repair box still shows, the date is still today, and start-up goes on.
TEST_P(StoreParametersTest, FailedWriteIsReportedAndTheRepairBoxStillShows)
{
    openStore({{QStringLiteral("OPDATE"), QStringLiteral("not a date")}});
    gCNT->execute(QStringLiteral("DROP TABLE xxPARAM"));
    gCNT->execute(QStringLiteral("CREATE TABLE xxPARAM (ParamID varchar(30), ParamValue varchar(255))"));
    gCNT->execute(Statement(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (")).text(QStringLiteral("OPDATE"))
                      .sql(QStringLiteral(", ")).text(QStringLiteral("not a date")).sql(QStringLiteral(")")));
    // One OK answer per box, in the order the boxes appear.
    prompts.answerBox(MsgResult::OK).answerBox(MsgResult::OK);

    fdQorm_InitQorm();

    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("(SetParamValue)"))) << "no UpdDate column";
    EXPECT_EQ(prompts.boxes[1].text, kRepairBoxStart + QStringLiteral("2025/03/14"));
    EXPECT_EQ(gOpDate, QStringLiteral("2025/03/14"));
    EXPECT_EQ(gStoreParams.UseItemReturn, QStringLiteral("N")) << "the caller goes on";
}

// Runs every test above once on SQLite and once on PostgreSQL, naming each run by its backend.
INSTANTIATE_TEST_SUITE_P(Stores, StoreParametersTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         test::BackendParamName);

}  // namespace
}  // namespace brevix
