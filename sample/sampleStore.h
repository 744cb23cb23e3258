#pragma once
// The sample store: the POS tables (OCHECK, ORDERH, ORDERI, INVOICE, xxNo, xxAPLOG, xxPARAM) in
// SQLite or on a PostgreSQL server over ODBC, filled with a deterministic business day, and the
// program folder around it (settings file, message catalogue).
//
// Content of a business day D with N bills:
//   bills      "A" + yymmdd of D + serial 001..N (at least three digits), CheckDate = D 00:00:00;
//   orders     one to three per bill, at the tables of sampleTables(); OrderPID = TblName + "-" +
//              TblSeq, TblSeq running per table code (tables sharing a code share the run);
//   items      one to six per order; invoices for most bills (none for some, two for a few);
//   xxNo       "CK" / yyyyMMdd with NoNext = N + 1, and one row per table code used that day
//              with NoNext = its last TblSeq + 1;
//   xxPARAM    defaultParameters(D) unless StoreSpec::parameters gives its own rows.
// Around it: `historyDays` earlier days with the same number of bills, and `neighbourBills` bills
// on the day before the first day and on the day after D. The same seed gives the same rows.
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace brevix::sample {

enum class Dialect { SQLite, PostgreSQL };

// A table of the sample restaurant.
struct SampleTable {
    QString tblName;   // ORDERH.TblName
    QString areaNo;    // ORDERH.AreaNo, as stored (text)
    QString tblNo;     // ORDERH.TblNo, as stored (text)
    QString code;      // its xxNo.NoCode
};
const QVector<SampleTable>& sampleTables();

struct StoreSpec {
    QDate day = QDate::currentDate();   // the business day
    int bills = 40;                     // bills of the business day (and of each history day)
    int historyDays = 0;                // earlier business days before `day`, each with `bills` bills
    int neighbourBills = 3;             // bills on the day before the first day and the day after `day`
    quint64 seed = 1;
    QChar billLetter = QLatin1Char('A');
    // Rows of xxPARAM (a null QVariant stores NULL). Unset: defaultParameters(day).
    std::optional<QMap<QString, QVariant>> parameters;

    // Target: an SQLite file (replaced when it exists) or, when odbc is set, the ODBC connection
    // string of a PostgreSQL database whose sample tables are dropped and created again.
    QString sqlitePath;
    QString odbc;
};

struct StoreSummary {
    int days = 0;               // business days written (neighbour days included)
    qint64 bills = 0, orders = 0, items = 0, invoices = 0, numbers = 0;
    QString firstBill, lastBill;   // of the business day
    int nextBill = 0;              // NoNext of the day's "CK" row
    double seconds = 0;            // time taken to build the store
};

// xxPARAM of a store on business day `day`: a valid "OPDATE" ("YYYY/MM/DD") and a few settings.
QMap<QString, QVariant> defaultParameters(const QDate& day);

// Bill number of a serial on a business day: letter + yymmdd + serial with at least three digits.
QString billNumber(const QDate& day, int serial, QChar letter = QLatin1Char('A'));

// CREATE TABLE and CREATE INDEX statements of the seven tables.
QStringList schemaStatements(Dialect dialect);
QStringList tableNames();

// Builds the store; throws std::runtime_error with the database's message on failure.
StoreSummary createStore(const StoreSpec& spec);

// Writes the message catalogue: an SQLite file with table Msg(MsgID, MsgText) and a few rows.
// An existing file is replaced. Throws std::runtime_error on failure.
void writeCatalogue(const QString& path);

struct FolderSpec {
    QString folder;                                   // created when missing
    StoreSpec store;                                  // its target is set from the fields below
    QString storeFile = QStringLiteral("store.db");   // SQLite file in the folder (when odbc is empty)
    QString odbc;                                     // PostgreSQL over ODBC instead of SQLite
    QString catalogue = QStringLiteral("KVMSG.MDB");  // catalogue file name; written as "KVMSG" when not the default
    QString iniName = QStringLiteral("brevix.ini");
    QMap<QString, QString> extraSettings;             // more keys of [PARAM]
};

// The settings text of a program folder ("[PARAM]" with GCNT and the store's names), CR LF lines.
QString settingsText(const FolderSpec& spec);

// Writes the store, the catalogue and the settings file (in the system's code page).
StoreSummary createProgramFolder(const FolderSpec& spec);

}  // namespace brevix::sample
