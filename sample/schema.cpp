// The POS tables of the sample store. Dates are DATETIME on SQLite (kept as the text
// "YYYY-MM-DD HH:MM:SS") and timestamp on PostgreSQL; amounts are whole dollars.
#include "sampleStore.h"

namespace brevix::sample {

namespace {

// One column of a table: its name and its full type text for each dialect, with constraints and
// defaults, copied unchanged into CREATE TABLE.
struct Column {
    const char* name;
    const char* sqlite;
    const char* postgres;
};

// primaryKey is the column list placed inside PRIMARY KEY (...); ORDERH, ORDERI, xxNo and xxAPLOG
// have none.
struct Table {
    const char* name;
    QVector<Column> columns;
    const char* primaryKey;   // column list or nullptr
};

// Built once, on the first call, and shared by tableNames and schemaStatements, so both give the
// seven tables in the same order, which is also the order the tables are created in.
const QVector<Table>& tables()
{
    static const QVector<Table> all = {
        {"OCHECK",
         {{"CheckNo", "VARCHAR(20) NOT NULL", "varchar(20) NOT NULL"},
          {"CheckDate", "DATETIME NOT NULL", "timestamp NOT NULL"},
          {"RNo", "INTEGER NOT NULL", "integer NOT NULL"},
          {"CheckAmt", "INTEGER NOT NULL DEFAULT 0", "integer NOT NULL DEFAULT 0"},
          {"VipNo", "VARCHAR(20)", "varchar(20)"},
          {"PayType", "VARCHAR(10)", "varchar(10)"},
          {"CustCount", "INTEGER DEFAULT 0", "integer DEFAULT 0"},
          {"PosID", "VARCHAR(10)", "varchar(10)"},
          {"FileDate", "DATETIME", "timestamp"}},
         "CheckNo"},
        {"ORDERH",
         {{"OrderDate", "DATETIME NOT NULL", "timestamp NOT NULL"},
          {"OrderPID", "VARCHAR(20) NOT NULL", "varchar(20) NOT NULL"},
          {"TblSeq", "INTEGER NOT NULL", "integer NOT NULL"},
          {"TblName", "VARCHAR(10) NOT NULL", "varchar(10) NOT NULL"},
          {"AreaNo", "VARCHAR(4)", "varchar(4)"},
          {"TblNo", "VARCHAR(4)", "varchar(4)"},
          {"CheckNo", "VARCHAR(20)", "varchar(20)"},
          {"RNo", "INTEGER NOT NULL", "integer NOT NULL"},
          {"OrderAmt", "INTEGER NOT NULL DEFAULT 0", "integer NOT NULL DEFAULT 0"},
          {"CustCount", "INTEGER DEFAULT 0", "integer DEFAULT 0"},
          {"OrderTime", "DATETIME", "timestamp"}},
         nullptr},
        {"ORDERI",
         {{"RefCheckNo", "VARCHAR(20)", "varchar(20)"},
          {"OrderDate", "DATETIME NOT NULL", "timestamp NOT NULL"},
          {"OrderPID", "VARCHAR(20) NOT NULL", "varchar(20) NOT NULL"},
          {"TblSeq", "INTEGER NOT NULL", "integer NOT NULL"},
          {"ItemSeq", "INTEGER NOT NULL", "integer NOT NULL"},
          {"ProdID", "VARCHAR(10)", "varchar(10)"},
          {"ProdName", "VARCHAR(40)", "varchar(40)"},
          {"Qty", "INTEGER NOT NULL DEFAULT 1", "integer NOT NULL DEFAULT 1"},
          {"Price", "INTEGER NOT NULL DEFAULT 0", "integer NOT NULL DEFAULT 0"},
          {"ItemAmt", "INTEGER NOT NULL DEFAULT 0", "integer NOT NULL DEFAULT 0"}},
         nullptr},
        {"INVOICE",
         {{"InvNo", "VARCHAR(10) NOT NULL", "varchar(10) NOT NULL"},
          {"InvDate", "DATETIME NOT NULL", "timestamp NOT NULL"},
          {"CheckNo", "VARCHAR(20)", "varchar(20)"},
          {"InvAmt", "INTEGER NOT NULL DEFAULT 0", "integer NOT NULL DEFAULT 0"},
          {"BuyerID", "VARCHAR(8)", "varchar(8)"}},
         "InvNo"},
        {"xxNo",
         {{"NoCode", "VARCHAR(10) NOT NULL", "varchar(10) NOT NULL"},
          {"NoBy", "VARCHAR(8) NOT NULL", "varchar(8) NOT NULL"},
          {"NoNext", "INTEGER NOT NULL DEFAULT 1", "integer NOT NULL DEFAULT 1"},
          {"UpdDate", "DATETIME", "timestamp"}},
         nullptr},
        {"xxAPLOG",
         {{"UserID", "VARCHAR(20)", "varchar(20)"},
          {"LoginWS", "VARCHAR(50)", "varchar(50)"},
          {"ProgID", "VARCHAR(30)", "varchar(30)"},
          {"ActionID", "VARCHAR(20)", "varchar(20)"},
          {"LogMsg", "VARCHAR(200)", "varchar(200)"},
          {"Remark", "VARCHAR(200)", "varchar(200)"},
          {"FileDate", "DATETIME", "timestamp"}},
         nullptr},
        {"xxPARAM",
         {{"ParamID", "VARCHAR(30) NOT NULL", "varchar(30) NOT NULL"},
          {"ParamValue", "VARCHAR(255)", "varchar(255)"},
          {"ParamDesc", "VARCHAR(100)", "varchar(100)"},
          {"FileDate", "DATETIME", "timestamp"},
          {"UpdDate", "DATETIME", "timestamp"}},
         "ParamID"},
    };
    return all;
}

// Indexes the POS keeps: business days, bill numbers, order numbers and the running numbers.
const char* const kIndexes[] = {
    "CREATE INDEX IX_OCHECK_CheckDate ON OCHECK (CheckDate, CheckNo)",
    "CREATE INDEX IX_ORDERH_OrderPID ON ORDERH (OrderDate, OrderPID)",
    "CREATE INDEX IX_ORDERH_CheckNo ON ORDERH (CheckNo)",
    "CREATE INDEX IX_ORDERI_OrderPID ON ORDERI (OrderDate, OrderPID)",
    "CREATE INDEX IX_ORDERI_RefCheckNo ON ORDERI (RefCheckNo)",
    "CREATE INDEX IX_INVOICE_CheckNo ON INVOICE (CheckNo)",
    "CREATE UNIQUE INDEX UX_xxNo ON xxNo (NoCode, NoBy)",
};

}  // namespace

// Names in the order of tables(), which matches the order of the CREATE TABLE statements.
QStringList tableNames()
{
    QStringList names;
    for (const Table& t : tables()) names << QLatin1String(t.name);
    return names;
}

// Gives one CREATE TABLE per table, then every index statement. For OCHECK on SQLite, the text is
// "CREATE TABLE OCHECK (" followed by one line per column, such as "CheckNo VARCHAR(20) NOT NULL",
// each after a newline and two spaces. Then come ",\n  PRIMARY KEY (CheckNo)" and "\n)".
QStringList schemaStatements(Dialect dialect)
{
    QStringList statements;
    for (const Table& t : tables()) {
        QString sql = QStringLiteral("CREATE TABLE %1 (").arg(QLatin1String(t.name));
        // A comma goes only before the second and later columns, so the column list never starts
        // or ends with one.
        bool first = true;
        for (const Column& c : t.columns) {
            sql += first ? QStringLiteral("\n  ") : QStringLiteral(",\n  ");
            first = false;
            sql += QLatin1String(c.name) + QLatin1Char(' ')
                 + QLatin1String(dialect == Dialect::SQLite ? c.sqlite : c.postgres);
        }
        // The key clause follows the last column, hence its leading comma.
        if (t.primaryKey) sql += QStringLiteral(",\n  PRIMARY KEY (%1)").arg(QLatin1String(t.primaryKey));
        sql += QStringLiteral("\n)");
        statements << sql;
    }
    // Index statements are the same text for both dialects and come after every table, so each
    // names a table created earlier in the list: seven tables, then seven indexes.
    for (const char* index : kIndexes) statements << QLatin1String(index);
    return statements;
}

}  // namespace brevix::sample
