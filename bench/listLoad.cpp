// The bill list load: ShowCheck filling fgList on SQLite stores of growing days, and on the
// PostgreSQL test server through ODBC, each beside the same queries run without the window: on
// SQLite through its C API, on the server through a plain ODBC loop with block fetch (the driver's
// floor) and through libpq (the server's floor, where the bench is built with libpq).
#include "benchSections.h"
#include "benchSupport.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "sampleStore.h"
#include "window/fmBrevix.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

#ifdef BREVIX_BENCH_ODBC
#include <sql.h>
#include <sqlext.h>
#endif
#ifdef BREVIX_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

namespace brevix::bench {

namespace {

// The number of timed rounds for a list of `bills` bills: 5,000 bills gives 9 rounds, 50,000 gives
// 5, and 200,000 gives 3. Every count is odd.
int repeatsFor(int bills)
{
    if (bills <= 10000) return 9;
    if (bills <= 100000) return 5;
    return 3;
}

// The column heads of each list line. listLine pads its ten fields to widths that put them under
// these heads.
const QString kListColumns = QStringLiteral(
    "  bills        load ms      rows/s   floor ms  ratio   ns/row  peak MiB  text MiB  peak/text   fit ms");

// One table row from a load's figures. The rates come from ms and rows: 100,000 rows in 250 ms
// gives 400,000 rows/s and 2,500 ns a row. The ratio is load over floor, and peak/text prints 0
// when no text was counted. rows and ms must be above zero for the rate and per-row columns to be
// finite.
QString listLine(long long rows, double ms, double floorMs, double peakKiB, long long textBytes, double fitMs)
{
    // Bytes to MiB: 3,145,728 bytes prints as 3.0.
    const double textMiB = static_cast<double>(textBytes) / (1024.0 * 1024.0);
    // The meter reports KiB, so 2,048 KiB prints as 2.0 MiB.
    const double peakMiB = peakKiB / 1024.0;
    return QStringLiteral("  %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(thousands(rows), 9)
        .arg(fmt(ms, 2), 14)
        .arg(thousands(static_cast<long long>(static_cast<double>(rows) / ms * 1000.0)), 11)
        .arg(fmt(floorMs, 2), 10)
        .arg(fmt(ms / floorMs, 2), 6)
        .arg(fmt(ms * 1e6 / static_cast<double>(rows), 0), 8)
        .arg(fmt(peakMiB, 1), 9)
        .arg(fmt(textMiB, 1), 9)
        .arg(fmt(textMiB > 0 ? peakMiB / textMiB : 0, 2), 10)
        .arg(fmt(fitMs, 1), 8);
}

// The figures of one list size. The timing loop fills the medians, and measureMemory fills rows,
// peak, text size and fit time.
struct Measured {
    long long rows = 0;
    double ms = 0, floorMs = 0;
    double cpuMs = 0, floorCpuMs = 0;   // the thread's CPU time, which other load disturbs less
    double serializedMs = 0;            // the floor on a connection with a mutex around each call
    double nativeCpuMs = 0;             // the floor reading every value in its own type
    // Memory the load added above the meter's start, in KiB.
    long peakKiB = 0;
    // Bytes of text the list holds after the load, as listTextBytes counts them.
    long long textBytes = 0;
    // Time to fit every column's width to its texts after the load.
    double fitMs = 0;
};

// Peak memory of one load into an emptied list, then the size of the text it holds.
void measureMemory(fmBrevix& window, Measured& m)
{
    // Leaves only the header row, so the peak is that of a load into an empty list and not one
    // replacing the last round's rows.
    window.fgList->setRows(1);
    PeakMeter meter;
    meter.start();
    timedShowCheck(window);
    m.peakKiB = meter.peakAddedKiB();
    // Row 0 is the header, so the bills shown are the row count minus one.
    m.rows = window.fgList->rows() - 1;
    m.textBytes = listTextBytes(window);
    // Fitting the column widths to every text of the list (the order list does it after each load).
    const double t0 = nowMs();
    // Fits columns 1 to the last. Column 0 is left as it is.
    window.fgList->autoSize(1, window.fgList->cols() - 1);
    m.fitMs = nowMs() - t0;
}

}  // namespace

// For each size in options.listSizes, builds a fresh SQLite store and opens the window on it. It
// records the statements one ShowCheck runs, then times the window's load against replays of those
// statements. It reports a line per size, then targets taken over all sizes. Each store file is
// deleted once its figures are taken.
void runSqliteLists(Report& report, const BenchOptions& options)
{
    report.section(QStringLiteral("Bill list load on SQLite (ShowCheck into fgList, offscreen; floor: the same "
                                  "statements stepped through the SQLite C API on a connection opened as the program "
                                  "opens the store, every column read as text)"),
                   kListColumns);
    std::vector<Measured> all;
    for (const int bills : options.listSizes) {
        const QString path = QDir(options.work).filePath(QStringLiteral("list-%1.db").arg(bills));
        sample::StoreSpec spec;
        spec.day = options.day;
        spec.bills = bills;
        spec.sqlitePath = path;
        const sample::StoreSummary built = sample::createStore(spec);

        std::unique_ptr<fmBrevix> window = openWindow(QStringLiteral("Provider=SQLite;Data Source=") + path, options.day);
        // The statements ShowCheck runs, as the floor replays them.
        SqliteTrace trace(storeHandle());
        trace.start();
        // This traced load sits outside the timed rounds, so the statements are known before the
        // first round.
        timedShowCheck(*window);
        // The recorded statements are replayed unchanged in every round, so the floor runs what
        // the window ran on this store.
        const std::vector<TracedStatement> statements = trace.stop();
        // The floor's connection is opened as the program opens the store; the same floor in
        // SQLite's default serialized mode (the floor of earlier runs) pays a mutex on every call
        // that the program does not, and is printed beside it.
        sqlite3* floorDb = openSqliteAsStore(path);
        sqlite3* serializedDb = openSqlite(path, true);

        Measured m;
        std::vector<double> loads, floors, loadsCpu, floorsCpu, serialized, nativeCpu;
        // Each round runs four readers in the same order: floor, window load, serialized floor,
        // and the floor reading native types. CPU time is the difference of the thread's clock
        // around each reader, except the serialized one.
        for (int i = 0; i < repeatsFor(bills); ++i) {
            double cpu = threadCpuMs();
            floors.push_back(replayRaw(floorDb, statements));
            floorsCpu.push_back(threadCpuMs() - cpu);
            cpu = threadCpuMs();
            // timedShowCheck returns the load's wall time in ms.
            loads.push_back(timedShowCheck(*window));
            loadsCpu.push_back(threadCpuMs() - cpu);
            serialized.push_back(replayRaw(serializedDb, statements));
            cpu = threadCpuMs();
            // Only this replay's CPU time is kept; its wall time goes into no figure.
            replayNative(floorDb, statements);
            nativeCpu.push_back(threadCpuMs() - cpu);
        }
        // Both replay connections are closed before measureMemory, which loads once more through
        // the window alone.
        sqlite3_close(floorDb);
        sqlite3_close(serializedDb);
        // Each figure is a median per reader, so the ratios below pair medians and not the same
        // round.
        m.ms = median(loads);
        m.floorMs = median(floors);
        m.cpuMs = median(loadsCpu);
        m.floorCpuMs = median(floorsCpu);
        m.serializedMs = median(serialized);
        m.nativeCpuMs = median(nativeCpu);
        measureMemory(*window, m);
        // The row count in the table is the one from the memory round.
        report.line(listLine(m.rows, m.ms, m.floorMs, static_cast<double>(m.peakKiB), m.textBytes, m.fitMs));
        // The per-row figure divides by at least 1, so an empty list gives the whole load's ns.
        // Example: 120 ms of CPU for 60,000 rows is 2,000 ns a row.
        report.note(QStringLiteral("(CPU time of the thread: load %1 ms, floor %2 ms, ratio %3, %4 ns a row; "
                                   "the floor serialized: %5 ms, ratio %6; the floor reading numbers as numbers, "
                                   "not as SQLite's text: %7 ms CPU, ratio %8)")
                        .arg(fmt(m.cpuMs, 2), fmt(m.floorCpuMs, 2), fmt(m.cpuMs / m.floorCpuMs, 2),
                             fmt(m.cpuMs * 1e6 / static_cast<double>(std::max<long long>(m.rows, 1)), 0),
                             fmt(m.serializedMs, 2), fmt(m.ms / m.serializedMs, 2), fmt(m.nativeCpuMs, 2),
                             fmt(m.cpuMs / m.nativeCpuMs, 2)));
        // A list that does not show every bill the store was built with is noted, not thrown, so
        // the other sizes still run.
        if (m.rows != bills)
            report.note(QStringLiteral("the list shows %1 rows, not %2").arg(m.rows).arg(bills));
        all.push_back(m);

        // The window and gCNT are released before the store file is removed.
        window.reset();
        gCNT.reset();
        QFile::remove(path);
        // "Rows in all" sums the five table counts the builder reports.
        report.note(QStringLiteral("(store of %1 bills, %2 rows in all, built in %3 s; %4 runs each, medians)")
                        .arg(thousands(bills))
                        .arg(thousands(built.bills + built.orders + built.items + built.invoices + built.numbers))
                        .arg(fmt(built.seconds, 1))
                        .arg(repeatsFor(bills)));
    }

    // Targets are set only for lists of 10,000 rows or more: wall time within 1.25 times the
    // floor, with the two CPU ratios as figures.
    for (const Measured& m : all) {
        if (m.rows < 10000) continue;
        report.target(QStringLiteral("SQLite list load, %1 bills, x floor").arg(thousands(m.rows)), m.ms / m.floorMs, 1.25,
                      QStringLiteral("x"));
        report.figure(QStringLiteral("SQLite list load, %1 bills, CPU time x floor's").arg(thousands(m.rows)),
                      m.cpuMs / m.floorCpuMs, QStringLiteral("x"));
        report.figure(QStringLiteral("same, x the floor reading numbers as numbers"), m.cpuMs / m.nativeCpuMs,
                      QStringLiteral("x"));
    }
    // The 10,000-row list, when the sizes include it, is the base for the per-row comparison.
    const Measured* small = nullptr;
    for (const Measured& m : all) {
        if (m.rows == 10000) small = &m;
    }
    // Compares against the last size in options.listSizes, and only when it is larger than the
    // base. Example: 10,000 rows in 40 ms is 4 µs a row, and 200,000 in 960 ms is 4.8 µs. The
    // ratio is 1.2, the target's limit.
    if (small && all.back().rows > small->rows) {
        const Measured& big = all.back();
        const double perRow = (big.ms / static_cast<double>(big.rows)) / (small->ms / static_cast<double>(small->rows));
        report.target(QStringLiteral("per-row cost at %1 bills / at 10,000").arg(thousands(big.rows)), perRow, 1.2,
                      QStringLiteral("x"));
    }
    // Peak memory of the last size against its text, with peakKiB times 1,024 giving bytes: 30,720
    // KiB added for 20 MiB of text is 1.5. Skipped when no text was counted, since that would
    // divide by zero.
    if (!all.empty() && all.back().textBytes > 0) {
        const Measured& big = all.back();
        report.target(QStringLiteral("peak memory added at %1 bills / list text").arg(thousands(big.rows)),
                      static_cast<double>(big.peakKiB) * 1024.0 / static_cast<double>(big.textBytes), 2.0,
                      QStringLiteral("x"));
    }
}

namespace {

// The statements ShowCheck runs on the server, with the one value each binds.
struct ListQuery {
    QString sql;          // with "?" for its value
    bool dateValue;       // the value is the business day (a timestamp), else the day as "YYYYMMDD"
};
// Each floor runs both statements in this order and counts their rows together, so a floor's row
// count is the bills plus the second statement's rows.
const ListQuery kListQueries[] = {
    {QStringLiteral("Select RNo, CheckNo, CheckAmt, VipNo, PayType From OCHECK Where CheckDate = ? Order BY CheckNo"), true},
    {QStringLiteral("Select NoNext From xxNo Where NoCode = 'CK'   And NoBy = ?"), false},
};

// The day as the second statement binds it: 2 January 2024 gives "20240102".
QString dayText(const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")); }

// The statements ShowCheck runs, stepped row by row through a forward-only QSqlQuery (Qt's own
// ODBC reading), every value read as text.
double qsqlFloor(QSqlDatabase& db, const QDate& day, long long* rows)
{
    long long count = 0;
    const double t0 = nowMs();
    for (const ListQuery& query : kListQueries) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(query.sql)) throw std::runtime_error(q.lastError().text().toStdString());
        // The first statement binds midnight of the day as a timestamp; the second binds the day's
        // text.
        q.addBindValue(query.dateValue ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant(dayText(day)));
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
        const int columns = q.record().count();
        while (q.next()) {
            // The string is thrown away; converting each value to text is the work being timed.
            for (int c = 0; c < columns; ++c) q.value(c).toString();
            ++count;
        }
    }
    const double ms = nowMs() - t0;
    if (rows) *rows = count;
    return ms;
}

#ifdef BREVIX_BENCH_ODBC
// A plain ODBC connection of its own, and the same statements read with block fetch: columns
// bound to arrays of 256 rows (integers as integers, the rest as UTF-16 text, the form the list
// needs), every value touched, no string built.
class OdbcFloor {
public:
    // Opens an ODBC 3 environment and a connection with no prompt, and throws when the connect
    // fails. The object is built before the rounds, so connecting is in no figure.
    explicit OdbcFloor(const QString& connectionString)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        const SQLRETURN r = SQLDriverConnectW(dbc_, nullptr, wide(connectionString), SQL_NTS, nullptr, 0, nullptr,
                                              SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(r)) throw std::runtime_error("ODBC floor: cannot connect");
    }
    // The connection is disconnected and freed before the environment is freed.
    ~OdbcFloor()
    {
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    // Resets checksum_ and times both statements. rows, when not null, gets their rows together.
    double run(const QDate& day, long long* rows)
    {
        long long count = 0;
        checksum_ = 0;
        const double t0 = nowMs();
        for (const ListQuery& query : kListQueries) count += runOne(query, day);
        const double ms = nowMs() - t0;
        if (rows) *rows = count;
        return ms;
    }

private:
    // Hands out the QString's own UTF-16 buffer, so the string must live as long as the pointer is
    // used.
    static SQLWCHAR* wide(const QString& text) { return reinterpret_cast<SQLWCHAR*>(const_cast<QChar*>(text.constData())); }

    // Runs one statement with its value bound, fetches up to 256 rows a call into bound column
    // arrays, and returns the rows read. A failed execute frees the statement and throws.
    long long runOne(const ListQuery& query, const QDate& day)
    {
        constexpr SQLULEN kRows = 256;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
        // Midnight of the day, the value of the timestamp parameter.
        SQL_TIMESTAMP_STRUCT ts{static_cast<SQLSMALLINT>(day.year()), static_cast<SQLUSMALLINT>(day.month()),
                                static_cast<SQLUSMALLINT>(day.day()), 0, 0, 0, 0};
        const QString noBy = dayText(day);
        // The text parameter's length in bytes: "20240102" is 8 characters, or 16 bytes with
        // two-byte SQLWCHAR. For the timestamp it stays 0.
        SQLLEN valueLength = query.dateValue ? 0 : static_cast<SQLLEN>(noBy.size() * sizeof(SQLWCHAR));
        // Column size 19 is the length of "yyyy-mm-dd hh:mm:ss", a timestamp without fractions.
        if (query.dateValue)
            SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &ts, 0, &valueLength);
        else
            SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, noBy.size(), 0, wide(noBy), valueLength,
                             &valueLength);
        // A local copy of the text, which wide() points into for the execute.
        const QString sql = query.sql;
        if (!SQL_SUCCEEDED(SQLExecDirectW(stmt, wide(sql), SQL_NTS))) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw std::runtime_error("ODBC floor: " + sql.toStdString());
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        struct Column {
            bool integer;
            SQLLEN width;
            std::vector<char> buffer;
            std::vector<SQLLEN> indicators;
        };
        std::vector<Column> bound(static_cast<size_t>(columns));
        SQLULEN fetched = 0;
        // Row array size and the fetched pointer are set before binding. Each SQLFetch then fills
        // up to 256 rows and writes how many into fetched.
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        for (SQLSMALLINT c = 0; c < columns; ++c) {
            SQLSMALLINT type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(stmt, static_cast<SQLUSMALLINT>(c + 1), nullptr, 0, nullptr, &type, &size, &digits, &nullable);
            Column& col = bound[static_cast<size_t>(c)];
            // Only INTEGER and SMALLINT columns are bound as integers. Every other type, decimals
            // and dates included, comes as UTF-16 text.
            col.integer = type == SQL_INTEGER || type == SQL_SMALLINT;
            // A text cell is the column size capped at 512 characters, plus one for the
            // terminator, in SQLWCHARs. A 20-character column takes 42 bytes with two-byte
            // SQLWCHAR.
            col.width = col.integer ? static_cast<SQLLEN>(sizeof(SQLINTEGER))
                                    : static_cast<SQLLEN>((std::min<SQLULEN>(size, 512) + 1) * sizeof(SQLWCHAR));
            // One buffer of width times 256 per column, so row r's cell starts at width times r.
            col.buffer.resize(static_cast<size_t>(col.width) * kRows);
            col.indicators.resize(kRows);
            SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), col.integer ? SQL_C_SLONG : SQL_C_WCHAR, col.buffer.data(),
                       col.width, col.indicators.data());
        }
        long long count = 0;
        // Fetching stops at the end of the rows or on an error. The last block sets fetched to
        // what it read, which can be fewer than 256.
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            for (SQLULEN r = 0; r < fetched; ++r) {
                for (const Column& col : bound) {
                    const SQLLEN indicator = col.indicators[r];
                    // Null cells are skipped.
                    if (indicator == SQL_NULL_DATA) continue;
                    const char* cell = col.buffer.data() + static_cast<size_t>(col.width) * r;
                    // Each value is touched through the checksum: an integer adds its value, and a
                    // text adds its byte length (the indicator) plus its first byte.
                    checksum_ += col.integer ? static_cast<unsigned long long>(*reinterpret_cast<const SQLINTEGER*>(cell))
                                             : static_cast<unsigned long long>(indicator) + static_cast<unsigned char>(cell[0]);
                }
            }
            count += static_cast<long long>(fetched);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return count;
    }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    // Keeps the sum of the last run, so the reads have a use beyond the loop.
    unsigned long long checksum_ = 0;
};
#endif

#ifdef BREVIX_BENCH_LIBPQ
// libpq on its own connection: the same statements with the value as text, the result as text,
// every value touched.
class LibpqFloor {
public:
    // Takes Server, Port, Database, Uid and Pwd from the ODBC connection string and connects with
    // libpq. A connection that is not OK throws with libpq's message.
    explicit LibpqFloor(const QString& odbc)
    {
        const ConnectionString cs(odbc);
        const QByteArray host = cs.value(QStringLiteral("Server")).toUtf8(), port = cs.value(QStringLiteral("Port")).toUtf8(),
                         dbname = cs.value(QStringLiteral("Database")).toUtf8(), user = cs.value(QStringLiteral("Uid")).toUtf8(),
                         password = cs.value(QStringLiteral("Pwd")).toUtf8();
        // Keys and values end in a null pair, as PQconnectdbParams needs.
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {host.constData(), port.constData(), dbname.constData(), user.constData(), password.constData(), nullptr};
        // With expand_dbname 0, the dbname value is taken literally and not parsed as a connection
        // string.
        conn_ = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(std::string("libpq floor: ") + PQerrorMessage(conn_));
    }
    ~LibpqFloor() { PQfinish(conn_); }

    // The same work as the ODBC floor, with parameters and results as text.
    double run(const QDate& day, long long* rows)
    {
        long long count = 0;
        unsigned long long checksum = 0;
        const double t0 = nowMs();
        for (const ListQuery& query : kListQueries) {
            QByteArray sql = query.sql.toUtf8();
            // Each "?" becomes "$1", PostgreSQL's placeholder; both statements hold exactly one.
            sql.replace('?', "$1");
            // The timestamp is sent as text, "2024-01-02 00:00:00" for 2 January 2024, and the
            // other statement takes "20240102".
            const QByteArray value = query.dateValue ? QDateTime(day, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                                                     : dayText(day).toUtf8();
            const char* values[] = {value.constData()};
            // Null types, lengths and formats make the server infer the type and take the
            // parameter as text. The final 0 asks for text results.
            PGresult* result = PQexecParams(conn_, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
            // The result is cleared before the throw, so a failed statement leaves nothing
            // allocated.
            if (PQresultStatus(result) != PGRES_TUPLES_OK) {
                const std::string why = PQresultErrorMessage(result);
                PQclear(result);
                throw std::runtime_error("libpq floor: " + why);
            }
            const int tuples = PQntuples(result), fields = PQnfields(result);
            for (int r = 0; r < tuples; ++r) {
                for (int c = 0; c < fields; ++c) {
                    if (PQgetisnull(result, r, c)) continue;
                    // The same checksum as the ODBC floor: byte length plus first byte.
                    checksum += static_cast<unsigned long long>(PQgetlength(result, r, c))
                        + static_cast<unsigned char>(PQgetvalue(result, r, c)[0]);
                }
            }
            count += tuples;
            PQclear(result);
        }
        const double ms = nowMs() - t0;
        // Stored after the clock stops.
        checksum_ = checksum;
        if (rows) *rows = count;
        return ms;
    }

private:
    PGconn* conn_ = nullptr;
    unsigned long long checksum_ = 0;
};
#endif

}  // namespace

// When BREVIX_TEST_ODBC is unset, reports the section as skipped with a missing figure. Otherwise
// it builds a fresh database holding a store of options.odbcBills bills and opens the window over
// ODBC. It times the load against the floors, then drops the database and reports.
void runOdbcList(Report& report, const BenchOptions& options)
{
    const QString name = QStringLiteral("Bill list load on PostgreSQL over ODBC, %1 bills").arg(thousands(options.odbcBills));
    const QString admin = qEnvironmentVariable("BREVIX_TEST_ODBC");
    if (admin.isEmpty()) {
        report.section(name, QString());
        report.note(QStringLiteral("skipped: BREVIX_TEST_ODBC is not set (scripts/bench.sh starts a server)"));
        report.missing(QStringLiteral("ODBC list load x floor"), QStringLiteral("no server"));
        return;
    }
#ifdef BREVIX_BENCH_ODBC
    const QString floorName = QStringLiteral("a plain ODBC loop with block fetch");
#else
    const QString floorName = QStringLiteral("a forward-only QSqlQuery (this bench was built without ODBC headers)");
#endif
    report.section(name + QStringLiteral(" (ShowCheck into fgList; floor: the same statements through ") + floorName
                       + QStringLiteral(", every value read)"),
                   kListColumns);
    const QString database = QStringLiteral("brevix_bench");
    ConnectionString cs = freshDatabase(admin, database);
    const QString odbc = cs.toOdbc();

    Measured m;
    double built = 0, qsqlMs = 0, libpqMs = 0;
    long long floorRows = 0;
    {
        sample::StoreSpec spec;
        spec.day = options.day;
        spec.bills = options.odbcBills;
        spec.odbc = odbc;
        built = sample::createStore(spec).seconds;
        // ANALYZE refreshes the server's statistics on the new tables before any timed statement
        // is planned.
        adminExec(odbc, QStringLiteral("ANALYZE"));

        std::unique_ptr<fmBrevix> window = openWindow(QStringLiteral("Provider=MSDASQL;") + odbc, options.day);
        const QString qsqlName = QStringLiteral("brevix-bench-qsql");
        {
            // Every reader on its own connection, opened before the clock runs; one round of each
            // first, then the rounds that count, taken in turn so that the server's caches and the
            // machine's load treat them alike.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), qsqlName);
            db.setDatabaseName(odbc);
            if (!db.open()) throw std::runtime_error("PostgreSQL: " + db.lastError().text().toStdString());
#ifdef BREVIX_BENCH_ODBC
            OdbcFloor odbcFloor(odbc);
#endif
#ifdef BREVIX_BENCH_LIBPQ
            LibpqFloor libpq(odbc);
#endif
            std::vector<double> loads, floors, qsqls, libpqs;
            // Starting at -1 adds one round that runs every reader and is then dropped by the
            // check below.
            for (int i = -1; i < repeatsFor(options.odbcBills); ++i) {
#ifdef BREVIX_BENCH_ODBC
                // Each floor writes floorRows. The QSqlQuery floor runs last, so its count is the
                // one reported.
                const double f = odbcFloor.run(options.day, &floorRows);
#endif
                const double l = timedShowCheck(*window);
#ifdef BREVIX_BENCH_LIBPQ
                const double p = libpq.run(options.day, nullptr);
#else
                // Without libpq the figure stays 0, which the notes below treat as not measured.
                const double p = 0;
#endif
                const double q = qsqlFloor(db, options.day, &floorRows);
#ifndef BREVIX_BENCH_ODBC
                // Without ODBC headers, the QSqlQuery time is the floor.
                const double f = q;
#endif
                if (i < 0) continue;
                qsqls.push_back(q);
                floors.push_back(f);
                libpqs.push_back(p);
                loads.push_back(l);
            }
            m.ms = median(loads);
            m.floorMs = median(floors);
            qsqlMs = median(qsqls);
            libpqMs = median(libpqs);
            // db is closed, and the block ends, before removeDatabase. Qt wants no QSqlDatabase
            // left holding a connection when that connection is removed.
            db.close();
        }
        QSqlDatabase::removeDatabase(qsqlName);
        // One more load, with no other reader connected, measures memory and fit time.
        measureMemory(*window, m);
        report.line(listLine(m.rows, m.ms, m.floorMs, static_cast<double>(m.peakKiB), m.textBytes, m.fitMs));
        window.reset();
        gCNT.reset();
    }
    // Dropped through the admin connection; WITH (FORCE) ends any sessions still on the database.
    adminExec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    if (libpqMs > 0)
        report.note(QStringLiteral("the server's floor, libpq (text results): %1 ms; the list is %2x that")
                        .arg(fmt(libpqMs, 2), fmt(m.ms / libpqMs, 2)));
    else
        report.note(QStringLiteral("the server's floor, libpq: not measured (this bench was built without libpq; "
                                   "scripts/bench.sh installs libpq-dev)"));
    report.note(QStringLiteral("Qt's QSqlQuery, row by row, every value as text: %1 ms; the list is %2x that")
                    .arg(fmt(qsqlMs, 2), fmt(m.ms / qsqlMs, 2)));
    report.note(QStringLiteral("(store built in %1 s; the floors read %2 rows; %3 runs each after one to warm up, medians)")
                    .arg(fmt(built, 1))
                    .arg(thousands(floorRows))
                    .arg(repeatsFor(options.odbcBills)));
    // The target is the window's load within 1.2 times the ODBC floor, or the QSqlQuery floor when
    // built without ODBC headers.
    report.target(QStringLiteral("ODBC list load, %1 bills, x ODBC floor").arg(thousands(options.odbcBills)),
                  m.ms / m.floorMs, 1.2, QStringLiteral("x"));
    if (libpqMs > 0)
        report.figure(QStringLiteral("ODBC list load, %1 bills, x libpq").arg(thousands(options.odbcBills)), m.ms / libpqMs,
                      QStringLiteral("x"));
}

}  // namespace brevix::bench
