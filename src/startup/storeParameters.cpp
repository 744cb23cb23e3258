/*
 * Reads the store's parameter table and the workstation's settings into gStoreParams and gOpDate
 * at start, and writes single parameters back. fdQorm_InitQorm first resets both globals, then has
 * StartupParameters fetch every listed parameter in one statement into a map. It then turns each
 * parameter into a flag, text or number through that map, falling back to one query per name
 * through getParamValue when the batch failed. Helpers set up the customer display, repair the
 * business date (writing it back through SetParamValue) and decode the card reader's batch key.
 * ResetComPort configures a serial port for the display.
 */
#include "startup/storeParameters.h"

#include "db/connection.h"
#include "db/literals.h"
#include "db/statement.h"
#include "db/tables.h"
#include "platform/clock.h"
#include "platform/errorLog.h"
#include "platform/profile.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"
#include "platform/serialPort.h"
#include "platform/text.h"
#include "platform/textCipher.h"
#include "platform/userSettings.h"
#include "startup/settings.h"
#include "platform/dateForms.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace brevix {

// Reset to defaults and refilled by each fdQorm_InitQorm; fields after a failed step keep their
// defaults.
StoreParameters gStoreParams;

namespace {

// Key of the batch key's mask in section "PARAM" of the settings file, and its default.
const QString kBatchKeyMaskKey = QStringLiteral("BatchKeyMask");
const QString kDefaultBatchKeyMask = QStringLiteral("MOLV");

// Every parameter the start-up step reads, BatchKey included (used only with the card reader RQT).
const char* const kStartupParameters[] = {
    "CasherNeedCard", "OPDATE",       "StoreID",       "InputCustCount",    "ShowTableTime",      "SlipRemark",
    "ImgFilePath",    "LogoFile",     "PrintRptSum",   "ProdAPP",           "KTVAPP",             "KPSplitS1item",
    "KPSplitS2item",  "UseMifareCard", "UseNatecCard", "CustCheckType",     "TblStatusCheck",     "InputServID",
    "S2ItemDeductAmt", "InputCardType", "PrintOrderNoAmt", "KPPrintMenuRemark", "CashDrawerPassword", "InputSignID",
    "InputCustCheck", "KPFontSize",   "TakeOutPriceType", "BatchKey",       "TakeOutNS",          "TakeOutND",
    "UseXPay",        "InvNoPrintS2", "CheckSetS2",    "CheckLastOrderTime", "UseItemReturn",
};

// The start-up step's parameters, read in one statement instead of one each: a store server
// across a town makes each statement a round trip. A row answers a name as getParamValue's own
// look-up would: the server chooses the rows by its equality, which may ignore case and trailing
// blanks, so a row is matched to the name it equals in that loose sense (no two names differ only
// so). When that statement fails, every parameter is read on its own with getParamValue, which
// reports the failure where and as it always has.
class StartupParameters {
public:
    void read()
    {
        // Cleared first so a second read never keeps rows from an earlier one.
        rows_.clear();
        // batched_ is true only when the statement ran and every row was copied; Ignored swallows
        // the failure itself, and the fallback in get re-reads and reports it per name.
        batched_ = Ignored([&] {
            Statement sql(QStringLiteral("Select ParamID, ParamValue from xxPARAM WHERE ParamID IN ("));
            for (const char* id : kStartupParameters) {
                // The pointer test puts a comma before every name but the first, so the list reads
                // name, name, … with no leading separator.
                if (id != kStartupParameters[0]) sql.sql(QStringLiteral(", "));
                sql.text(QString::fromLatin1(id));
            }
            Recordset rs = StoreConnection().execute(sql.sql(QStringLiteral(")")));
            // try_emplace keeps the first row when two rows fold to the same key, so a duplicate
            // never overwrites it.
            for (; !rs.eof(); rs.moveNext()) rows_.try_emplace(key(rs.text(0)), rs.field(1));
            rs.close();
        });
        // A failure midway can leave some rows behind; they are dropped because get no longer
        // looks in the map once batched_ is false.
        if (!batched_) rows_.clear();
    }

    // getParamValue's answer (from the store itself for a name outside the list).
    bool get(const QString& paramID, QString& value) const
    {
        // A failed batch, or a name outside kStartupParameters, goes to the store, so get never
        // answers from a map the statement did not fill for that name.
        if (!batched_
            || std::none_of(std::begin(kStartupParameters), std::end(kStartupParameters),
                            [&](const char* id) { return paramID == QLatin1String(id); }))
            return getParamValue(paramID, value);
        const auto row = rows_.find(key(paramID));
        // A listed name with no row gives false and leaves value as it was, as getParamValue does
        // when the store has no row.
        if (row == rows_.end()) return false;
        // A null value becomes empty, and an empty value counts as missing, matching
        // getParamValue's result.
        value = row->second.isNull() ? QString() : row->second.toString();
        return !value.isEmpty();
    }

    // A flag: the stored value in capitals, "N" when missing.
    QString flag(const QString& paramID) const
    {
        QString value;
        // For example, a stored "y" gives "Y", while an empty or missing value gives "N".
        return get(paramID, value) ? value.toUpper() : QStringLiteral("N");
    }

    // A text: the stored value as it is, the default when missing.
    QString text(const QString& paramID, const QString& missing = QString()) const
    {
        QString value;
        return get(paramID, value) ? value : missing;
    }

    // A number: the number the stored value begins with, the default when missing.
    double number(const QString& paramID, double missing) const
    {
        QString value;
        return get(paramID, value) ? LeadingNumber(value) : missing;
    }

private:
    static QString key(const QString& id)
    {
        // Both row ids and asked names pass through here, so "StoreID  " and "storeid" meet at the
        // same key "storeid".
        return TrimTrailingBlanks(id).toCaseFolded();
    }

    std::map<QString, QVariant> rows_;
    bool batched_ = false;
};

void setUpCustomerDisplay(StoreParameters& p)
{
    p.CDtype = TrimBlanks(GetSetting(kQormApp, QStringLiteral("CD"), QStringLiteral("CDtype")));
    p.CDport = TrimBlanks(GetSetting(kQormApp, QStringLiteral("CD"), QStringLiteral("CDport")));
    // A screen display has no port of its own, so its port is set to "SCREEN" before the
    // empty-port test below.
    if (p.CDtype == QLatin1String("SCREEN")) p.CDport = QStringLiteral("SCREEN");
    // Type and port are kept only as a pair: type "X" with an empty port ends with both empty.
    if (p.CDport.isEmpty()) p.CDtype.clear();
    if (p.CDtype.isEmpty()) p.CDport.clear();
    // Only names starting with "COM" are probed. "COM10" passes this test, then ResetComPort
    // refuses it with a box because it only accepts COM1 to COM5.
    if (p.CDport.left(3) != QLatin1String("COM")) return;
    if (PortCanOpen(p.CDport))
        ResetComPort(p.CDport);
    else
        WriteLog(QStringLiteral("CD連接埠:") + p.CDport + QStringLiteral("無法開啟"));
}

// The business date: a stored text that reads as a date is kept; anything else is replaced by
// today's date, stored and announced.
void setUpBusinessDate(const StartupParameters& params, StoreParameters& p)
{
    QString stored;
    if (!params.get(QStringLiteral("OPDATE"), stored)) stored.clear();
    QDateTime date;
    if (ReadsAsDate(stored, &date)) {
        gOpDate = date.date().toString(kShownDateForm);
    } else {
        // Today at midnight replaces a missing or unreadable date. It is stored back so the next
        // start reads a valid one, and it is shown to the user.
        date = QDateTime(Now().date(), QTime(0, 0));
        gOpDate = date.date().toString(kShownDateForm);
        SetParamValue(QStringLiteral("OPDATE"), gOpDate);
        MsgBox(QStringLiteral("營業日期設定錯誤") + QLatin1Char('\n') + QStringLiteral("重設為: ") + gOpDate,
               MsgIcon::Exclamation);
    }
    p.OpDate8 = NoBy(date.date());
}

QString deductLabelOfCard(const QString& useNatecCard)
{
    // Only the card types "RQT" and "WXN" have a label; any other value gives an empty label,
    // which CustCheckType may still replace.
    if (useNatecCard == QLatin1String("RQT")) return QStringLiteral("卡抵扣");
    if (useNatecCard == QLatin1String("WXN")) return QStringLiteral("紅利抵扣");
    return QString();
}

QString batchKey(const StartupParameters& params)
{
    QString stored;
    // With no stored key the result is empty. Otherwise the stored hex text is decoded and passed
    // through Encrypt with the settings file's mask, or the default mask when that entry is empty.
    if (!params.get(QStringLiteral("BatchKey"), stored)) return QString();
    QString mask = ReadIni(gIniFile, QStringLiteral("PARAM"), kBatchKeyMaskKey);
    if (mask.isEmpty()) mask = kDefaultBatchKeyMask;
    return Encrypt(HexDecode(stored), mask);
}

}  // namespace

bool getParamValue(const QString& paramID, QString& value)
{
    bool result = false;
    Recordset rs;
    // Logged reports a failure and returns false. rs lives outside the lambda so it can still be
    // closed after the query failed.
    const bool ran = Logged(QStringLiteral("getParamValue"), [&] {
        const Statement sql = Statement(QStringLiteral("Select * "))
                                  .sql(QStringLiteral(" from xxPARAM"))
                                  .sql(QStringLiteral(" WHERE ParamID = "))
                                  .text(paramID);
        rs = StoreConnection().execute(sql);
        // Only the first row is read; with no row, result stays false and value is untouched.
        if (!rs.eof()) {
            const QVariant stored = rs.field(QStringLiteral("ParamValue"));
            value = stored.isNull() ? QString() : stored.toString();
            result = !value.isEmpty();
        }
        rs.close();
    });
    // After a failed query no result set is open, and closing it fails in the caller's hands.
    if (!ran) rs.close();
    return result;
}

bool SetParamValue(const QString& paramID, const QString& value)
{
    bool result = false;
    Reported(QStringLiteral("SetParamValue"), [&] {
        long affected = 0;
        StoreConnection().execute(Statement(QStringLiteral("Update xxPARAM "))
                            .sql(QStringLiteral(" Set ParamValue = "))
                            .text(value)
                            .sql(QStringLiteral(" , UpdDate = ") + gSqlNow)
                            .sql(QStringLiteral(" WHERE ParamID = "))
                            .text(paramID),
                        &affected);
        // A positive count means the row existed. Zero means no row has this id, so the insert
        // below creates it.
        if (affected > 0) {
            result = true;
            return;
        }
        affected = 0;
        StoreConnection().execute(Statement(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) "))
                            .sql(QStringLiteral(" VALUES ( "))
                            .text(paramID)
                            .sql(QStringLiteral(" , "))
                            .text(value)
                            .sql(QStringLiteral(" , ") + gSqlNow + QStringLiteral(")")),
                        &affected);
        // The result depends on the insert's own count alone, because affected was reset before it
        // ran.
        result = affected > 0;
    });
    return result;
}

void fdQorm_InitQorm()
{
    // Both globals are reset before anything is read, so a failure partway leaves every later
    // field at its default.
    gStoreParams = StoreParameters();
    gOpDate.clear();
    StoreParameters& p = gStoreParams;
    StartupParameters params;
    Reported(QStringLiteral("fdQorm_InitQorm"), [&] {
        // read must come before any flag, text or number; until it succeeds batched_ is false and
        // every call queries the store.
        params.read();
        p.CasherNeedCard = params.flag(QStringLiteral("CasherNeedCard"));
        setUpCustomerDisplay(p);
        setUpBusinessDate(params, p);
        // A missing StoreID falls back to gCustName, and a missing SlipRemark to gCorpName.
        p.StoreID = params.text(QStringLiteral("StoreID"), gCustName);
        p.InputCustCount = params.text(QStringLiteral("InputCustCount"), QStringLiteral("N"));
        p.ShowTableTime = params.text(QStringLiteral("ShowTableTime"), QStringLiteral("N"));
        p.SlipRemark = params.text(QStringLiteral("SlipRemark"), gCorpName);

        p.POSID = GetSetting(kQormApp, QStringLiteral("SYS"), QStringLiteral("POSID"));
        // A workstation without a POS id gets "WS01", and it is saved so later starts read the
        // same id.
        if (p.POSID.isEmpty()) {
            p.POSID = QStringLiteral("WS01");
            SaveSetting(kQormApp, QStringLiteral("SYS"), QStringLiteral("POSID"), p.POSID);
        }

        p.ImgFilePath = params.text(QStringLiteral("ImgFilePath"), JoinPath(QStringLiteral("."), QStringLiteral("ImgFile")));
        QString logo;
        // gLogoFile is set only when a logo is stored: ProgramFolder/../DAT/<logo>. Otherwise it
        // keeps whatever it held before.
        if (params.get(QStringLiteral("LogoFile"), logo))
            gLogoFile = JoinPath(JoinPath(JoinPath(ProgramFolder(), QStringLiteral("..")), QStringLiteral("DAT")), logo);

        p.PrintRptSum = params.flag(QStringLiteral("PrintRptSum"));
        p.ProdAPP = params.flag(QStringLiteral("ProdAPP"));
        p.KTVAPP = params.flag(QStringLiteral("KTVAPP"));
        p.KPSplitS1item = params.flag(QStringLiteral("KPSplitS1item"));
        p.KPSplitS2item = params.flag(QStringLiteral("KPSplitS2item"));
        p.UseMifareCard = params.flag(QStringLiteral("UseMifareCard"));
        p.UseNatecCard = params.flag(QStringLiteral("UseNatecCard"));
        p.DeductLabel = deductLabelOfCard(p.UseNatecCard);

        p.CustCheckType = params.text(QStringLiteral("CustCheckType"));
        // CustCheckType overrides the card's label. For example, UseNatecCard "RQT" with
        // CustCheckType "3" ends with the type-3 label, not the card's.
        if (p.CustCheckType == QLatin1String("2")) p.DeductLabel = QStringLiteral("紅利抵扣");
        else if (p.CustCheckType == QLatin1String("3")) p.DeductLabel = QStringLiteral("預收抵扣");
        else if (p.CustCheckType == QLatin1String("4")) p.DeductLabel = QStringLiteral("會員抵扣");

        p.TblStatusCheck = params.flag(QStringLiteral("TblStatusCheck"));
        p.InputServID = params.flag(QStringLiteral("InputServID"));
        p.S2ItemDeductAmt = params.number(QStringLiteral("S2ItemDeductAmt"), 0);
        p.InputCardType = params.flag(QStringLiteral("InputCardType"));
        p.PrintOrderNoAmt = params.flag(QStringLiteral("PrintOrderNoAmt"));
        p.KPPrintMenuRemark = params.flag(QStringLiteral("KPPrintMenuRemark"));
        p.CashDrawerPassword = params.text(QStringLiteral("CashDrawerPassword"));
        p.InputSignID = params.flag(QStringLiteral("InputSignID"));
        p.InputCustCheck = params.flag(QStringLiteral("InputCustCheck"));
        // The font size defaults to 14 when the parameter is missing or empty.
        p.KPFontSize = params.number(QStringLiteral("KPFontSize"), 14);

        const QString priceType = params.text(QStringLiteral("TakeOutPriceType"));
        // Only "2" and "3" are kept; anything else, empty included, becomes "1".
        p.TakeOutPriceType = priceType == QLatin1String("2") || priceType == QLatin1String("3") ? priceType : QStringLiteral("1");

        // The batch key is read and decoded only for the "RQT" reader; for any other card type
        // BatchKey stays empty.
        if (p.UseNatecCard == QLatin1String("RQT")) p.BatchKey = batchKey(params);
        p.NatecPort = ReadIni(gIniFile, QStringLiteral("PARAM"), QStringLiteral("NatecPort"));

        p.TakeOutNS = params.flag(QStringLiteral("TakeOutNS"));
        p.TakeOutND = params.flag(QStringLiteral("TakeOutND"));
        p.UseXPay = params.flag(QStringLiteral("UseXPay"));
        p.InvNoPrintS2 = params.flag(QStringLiteral("InvNoPrintS2"));
        p.CheckSetS2 = params.flag(QStringLiteral("CheckSetS2"));
        p.CheckLastOrderTime = params.number(QStringLiteral("CheckLastOrderTime"), 0);
        p.UseItemReturn = params.flag(QStringLiteral("UseItemReturn"));
    });
}

bool ResetComPort(const QString& port)
{
    bool result = false;
    // Any failure inside is swallowed by Ignored, and the port then counts as not reset (false).
    Ignored([&] {
        static const QStringList resettable = {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                               QStringLiteral("COM4"), QStringLiteral("COM5")};
        if (!resettable.contains(port)) {
            MsgBox(QStringLiteral("(ResetComPort)只能重設COM1-COM5通訊埠"), MsgIcon::Exclamation);
            return;
        }
        // A return of zero is taken as success; any other value is logged and gives false.
        if (SetPortLine9600N81(port) == 0)
            result = true;
        else
            WriteLog(QStringLiteral("(ResetComPort)重設COM通訊埠失敗"));
    });
    return result;
}

}  // namespace brevix
