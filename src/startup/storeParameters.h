#pragma once
// The store parameters: the parameter table xxPARAM of the POS database and the workstation's
// settings in the per-user store (application "Qorm"), read once at start by fdQorm_InitQorm.
// gOpDate (db/literals.h) is the one value the rest of the program uses; the others are kept for
// the run in gStoreParams.
#include <QString>

namespace brevix {

// Application name of the workstation's settings in the per-user store.
inline const QString kQormApp = QStringLiteral("Qorm");

// Values read at start. Flags hold "N" or the stored text in capitals; numbers hold the number the
// stored text begins with. Empty (0) until read, and for the steps after a failure.
struct StoreParameters {
    QString CasherNeedCard;
    QString CDtype, CDport;          // customer display type and port
    QString OpDate8;                 // gOpDate as "YYYYMMDD"
    QString StoreID;
    QString InputCustCount, ShowTableTime;
    QString SlipRemark;
    QString POSID;
    QString ImgFilePath;
    QString PrintRptSum, ProdAPP, KTVAPP, KPSplitS1item, KPSplitS2item, UseMifareCard, UseNatecCard;
    QString DeductLabel;             // name of the deduction on slips
    QString CustCheckType;
    QString TblStatusCheck, InputServID;
    double S2ItemDeductAmt = 0;
    QString InputCardType;
    QString PrintOrderNoAmt, KPPrintMenuRemark;
    QString CashDrawerPassword;
    QString InputSignID, InputCustCheck;
    double KPFontSize = 0;
    QString TakeOutPriceType;
    QString BatchKey;                // decoded batch key of the card reader
    QString NatecPort;
    QString TakeOutNS, TakeOutND, UseXPay, InvNoPrintS2, CheckSetS2;
    double CheckLastOrderTime = 0;
    QString UseItemReturn;
};
extern StoreParameters gStoreParams;

// Reads ParamValue of the xxPARAM row paramID. True when the row exists and its value is not
// empty; with no row value is left as it was, with an empty or null value it becomes empty.
// Failures go to the error log under "getParamValue"; after a failed query the failure to close
// the result set that never opened reaches the caller.
bool getParamValue(const QString& paramID, QString& value);

// Updates the row's value (stamping UpdDate with the server's time), or inserts the row (stamping
// FileDate) when none was updated. True when a row was changed. Failures are reported under
// "SetParamValue".
bool SetParamValue(const QString& paramID, const QString& value);

// The start-up step: reads every store parameter and workstation setting, repairs an invalid
// business date, makes sure the workstation has a POS id and resets the customer display's port.
// A failure is reported under "fdQorm_InitQorm" and ends it there.
void fdQorm_InitQorm();

// Sets COM1 to COM5 to 9600 baud, no parity, 8 data bits, 1 stop bit. Any other port gives a box
// and false; a failed command writes a line to the activity log and gives false.
bool ResetComPort(const QString& port);

}  // namespace brevix
