// The bill list load: ShowCheck filling fgList on SQLite stores of growing days, and on the
// PostgreSQL test server through ODBC, each beside the same queries run without the window.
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

#include <sqlite3.h>
#include <stdexcept>

namespace brevix::bench {

namespace {

int repeatsFor(int bills)
{
    if (bills <= 10000) return 9;
    if (bills <= 100000) return 5;
    return 3;
}

const QString kListColumns = QStringLiteral(
    "  bills        load ms      rows/s   floor ms  ratio   ns/row  peak MiB  text MiB  peak/text   fit ms");

QString listLine(long long rows, double ms, double floorMs, double peakKiB, long long textBytes, double fitMs)
{
    const double textMiB = static_cast<double>(textBytes) / (1024.0 * 1024.0);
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

struct Measured {
    long long rows = 0;
    double ms = 0, floorMs = 0;
    long peakKiB = 0;
    long long textBytes = 0;
    double fitMs = 0;
};

// Peak memory of one load into an emptied list, then the size of the text it holds.
void measureMemory(fmBrevix& window, Measured& m)
{
    window.fgList->setRows(1);
    PeakMeter meter;
    meter.start();
    timedShowCheck(window);
    m.peakKiB = meter.peakAddedKiB();
    m.rows = window.fgList->rows() - 1;
    m.textBytes = listTextBytes(window);
    // Fitting the column widths to every text of the list (the order list does it after each load).
    const double t0 = nowMs();
    window.fgList->autoSize(1, window.fgList->cols() - 1);
    m.fitMs = nowMs() - t0;
}

}  // namespace

void runSqliteLists(Report& report, const BenchOptions& options)
{
    report.section(QStringLiteral("Bill list load on SQLite (ShowCheck into fgList, offscreen; floor: the same "
                                  "statements stepped through the SQLite C API, every column read as text)"),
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
        timedShowCheck(*window);
        const std::vector<TracedStatement> statements = trace.stop();
        sqlite3* floorDb = openSqlite(path, true);

        Measured m;
        std::vector<double> loads, floors;
        for (int i = 0; i < repeatsFor(bills); ++i) {
            floors.push_back(replayRaw(floorDb, statements));
            loads.push_back(timedShowCheck(*window));
        }
        sqlite3_close(floorDb);
        m.ms = median(loads);
        m.floorMs = median(floors);
        measureMemory(*window, m);
        report.line(listLine(m.rows, m.ms, m.floorMs, static_cast<double>(m.peakKiB), m.textBytes, m.fitMs));
        if (m.rows != bills)
            report.note(QStringLiteral("the list shows %1 rows, not %2").arg(m.rows).arg(bills));
        all.push_back(m);

        window.reset();
        gCNT.reset();
        QFile::remove(path);
        report.note(QStringLiteral("(store of %1 bills, %2 rows in all, built in %3 s; %4 runs each, medians)")
                        .arg(thousands(bills))
                        .arg(thousands(built.bills + built.orders + built.items + built.invoices + built.numbers))
                        .arg(fmt(built.seconds, 1))
                        .arg(repeatsFor(bills)));
    }

    for (const Measured& m : all) {
        if (m.rows == 100000)
            report.target(QStringLiteral("SQLite list load, 100,000 bills, x floor"), m.ms / m.floorMs, 2.0, QStringLiteral("x"));
    }
    const Measured* small = nullptr;
    for (const Measured& m : all) {
        if (m.rows == 10000) small = &m;
    }
    if (small && all.back().rows > small->rows) {
        const Measured& big = all.back();
        const double perRow = (big.ms / static_cast<double>(big.rows)) / (small->ms / static_cast<double>(small->rows));
        report.target(QStringLiteral("per-row cost at %1 bills / at 10,000").arg(thousands(big.rows)), perRow, 1.2,
                      QStringLiteral("x"));
    }
    if (!all.empty() && all.back().textBytes > 0) {
        const Measured& big = all.back();
        report.target(QStringLiteral("peak memory added at %1 bills / list text").arg(thousands(big.rows)),
                      static_cast<double>(big.peakKiB) * 1024.0 / static_cast<double>(big.textBytes), 3.0,
                      QStringLiteral("x"));
    }
}

namespace {

// Runs SQL on the server's admin database.
void adminExec(const QString& admin, const QString& sql)
{
    const QString name = QStringLiteral("brevix-bench-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(admin);
        if (!db.open()) throw std::runtime_error("PostgreSQL: " + db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql)) throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(name);
}

// The statements ShowCheck runs, stepped through a forward-only QSqlQuery, every value read as text.
double qsqlFloor(QSqlDatabase& db, const QDate& day, long long* rows)
{
    struct Query {
        QString sql;
        QVariant value;
    };
    const Query queries[] = {
        {QStringLiteral("Select RNo, CheckNo, CheckAmt, VipNo, PayType From OCHECK Where CheckDate = ? Order BY CheckNo"),
         QDateTime(day, QTime(0, 0))},
        {QStringLiteral("Select NoNext From xxNo Where NoCode = 'CK'   And NoBy = ?"),
         day.toString(QStringLiteral("yyyyMMdd"))},
    };
    long long count = 0;
    const double t0 = nowMs();
    for (const Query& query : queries) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(query.sql)) throw std::runtime_error(q.lastError().text().toStdString());
        q.addBindValue(query.value);
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
        const int columns = q.record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c) q.value(c).toString();
            ++count;
        }
    }
    const double ms = nowMs() - t0;
    if (rows) *rows = count;
    return ms;
}

}  // namespace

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
    report.section(name + QStringLiteral(" (ShowCheck into fgList; floor: the same statements through a "
                                         "forward-only QSqlQuery, every value read as text)"),
                   kListColumns);
    const QString database = QStringLiteral("brevix_bench");
    adminExec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    adminExec(admin, QStringLiteral("CREATE DATABASE %1").arg(database));
    ConnectionString cs(admin);
    cs.remove(QStringLiteral("DB"));
    cs.set(QStringLiteral("Database"), database);
    const QString odbc = cs.toOdbc();

    Measured m;
    double built = 0;
    {
        sample::StoreSpec spec;
        spec.day = options.day;
        spec.bills = options.odbcBills;
        spec.odbc = odbc;
        built = sample::createStore(spec).seconds;
        adminExec(odbc, QStringLiteral("ANALYZE"));

        std::unique_ptr<fmBrevix> window = openWindow(QStringLiteral("Provider=MSDASQL;") + odbc, options.day);
        const QString floorName = QStringLiteral("brevix-bench-floor");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), floorName);
            db.setDatabaseName(odbc);
            if (!db.open()) throw std::runtime_error("PostgreSQL: " + db.lastError().text().toStdString());
            qsqlFloor(db, options.day, nullptr);
            std::vector<double> loads, floors;
            for (int i = 0; i < repeatsFor(options.odbcBills); ++i) {
                floors.push_back(qsqlFloor(db, options.day, nullptr));
                loads.push_back(timedShowCheck(*window));
            }
            m.ms = median(loads);
            m.floorMs = median(floors);
            db.close();
        }
        QSqlDatabase::removeDatabase(floorName);
        measureMemory(*window, m);
        report.line(listLine(m.rows, m.ms, m.floorMs, static_cast<double>(m.peakKiB), m.textBytes, m.fitMs));
        window.reset();
        gCNT.reset();
    }
    adminExec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    report.note(QStringLiteral("(store built in %1 s; %2 runs each, medians)").arg(fmt(built, 1)).arg(repeatsFor(options.odbcBills)));
    report.target(QStringLiteral("ODBC list load, %1 bills, x floor").arg(thousands(options.odbcBills)), m.ms / m.floorMs,
                  1.3, QStringLiteral("x"));
}

}  // namespace brevix::bench
