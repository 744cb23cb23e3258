// Statements and round trips: what the program sends to its store at start-up, for each list load
// and for each correction, and what that costs when the server is 10 ms away.
//
// SQLite: every statement run on the store's handle is traced. PostgreSQL over ODBC: the program
// reaches the server through a loopback relay (pgRelay.h) that reads the client's side of the wire
// protocol, so the driver's own statements are seen as well, and counts the round trips, each a
// burst of messages that the server answers. Each statement is sorted into: named by the program's
// own steps (the store parameters, the two lists, the corrections and their audit record), a
// transaction statement (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE), the driver's own, or other.
//
// Start-up is counted step by step in this process (connection, store parameters, the window's
// load with its bill list), and timed as a whole with the real executable launched on a program
// folder whose connection goes straight to the server or through the relay.
#include "benchSections.h"
#include "benchSupport.h"
#include "pgRelay.h"

#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "sampleStore.h"
#include "startup/storeConnection.h"
#include "startup/storeParameters.h"
#include "window/fmBrevix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace brevix::bench {

namespace {

constexpr int kRelayDelayMs = 10;

// ---- what a statement is -------------------------------------------------------------------

// A statement's text in one form for comparing: lower case, blanks collapsed, every value (a
// parameter marker with any cast the driver gives it, "$1::timestamp" for a bound date, a quoted
// text, a number) written as "?", and a list of values "IN (?, ?, ...)" as one "in(?)".
QByteArray normalized(const QByteArray& sql)
{
    static const QRegularExpression marker(QStringLiteral("[$:]\\d+\\b(?:::[a-z_]+)?"));
    static const QRegularExpression quoted(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression number(QStringLiteral("\\b\\d+\\b"));
    static const QRegularExpression blanks(QStringLiteral("\\s*([(),=])\\s*"));
    QString s = QString::fromUtf8(sql).toLower();
    s.replace(marker, QStringLiteral("?")).replace(quoted, QStringLiteral("?")).replace(number, QStringLiteral("?"));
    s = s.simplified();
    s.replace(blanks, QStringLiteral("\\1"));
    static const QRegularExpression list(QStringLiteral("\\bin\\(\\?(?:,\\?)*\\)"));
    s.replace(list, QStringLiteral("in(?)"));
    while (s.endsWith(QLatin1Char(';'))) s.chop(1);
    return s.trimmed().toUtf8();
}

// The statements the program's steps send, as their fragments join (values as "?"). The audit
// record ends in the dialect's expression for the time, so it is matched by its beginning. Each
// correction also reads whole the rows it is about to change, for the correction journal.
const char* const kNamedStatements[] = {
    // store parameters: all that start-up reads, and one
    "Select ParamID, ParamValue from xxPARAM WHERE ParamID IN (?)",
    "Select *  from xxPARAM WHERE ParamID = ?",
    "Update xxPARAM  Set ParamValue = ? , UpdDate = now() WHERE ParamID = ?",
    "INSERT INTO xxPARAM (ParamID, ParamValue, FileDate)  VALUES ( ? , ? , now())",
    // the lists
    "Select RNo, CheckNo, CheckAmt, VipNo, PayType From OCHECK Where CheckDate = ? Order BY CheckNo",
    "Select NoNext From xxNo Where NoCode = 'CK'   And NoBy = ?",
    "Select RNo, TblName, OrderPID, CheckNo, AreaNo, TblNo, OrderAmt  From ORDERH  Where OrderDate = ? "
    "Order BY AreaNo, TblName ",
    // bill deletion: what goes with the bill, counted for the question
    "Select COUNT(*) From ORDERH Where CheckNo = ?",
    "Select COUNT(*) From ORDERI Where RefCheckNo = ?",
    "Select COUNT(*) From INVOICE Where CheckNo = ?",
    // the rows a correction saves to the journal
    "SELECT * FROM OCHECK Where CheckNo = ?",
    "SELECT * FROM ORDERH Where CheckNo = ?",
    "SELECT * FROM ORDERI Where RefCheckNo = ?",
    "SELECT * FROM INVOICE Where CheckNo = ?",
    "SELECT * FROM xxNo Where NoCode = ? And NoBy = ?",
    "SELECT * FROM ORDERH Where OrderDate = ?   AND OrderPID = ?",
    "SELECT * FROM ORDERI Where OrderDate = ?   AND OrderPID = ?",
    // ... and the rows as it left them: a deletion's detached invoices found again by their key,
    // which the store's catalogue names
    "SELECT * FROM INVOICE WHERE CheckNo = '' AND \"InvNo\" = ?",
    "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk",
    "PRAGMA table_info='INVOICE'",   // which SQLite runs for the one above, and traces
    "SELECT kcu.column_name FROM information_schema.table_constraints tc"
    " JOIN information_schema.key_column_usage kcu ON kcu.constraint_name = tc.constraint_name"
    " AND kcu.table_schema = tc.table_schema AND kcu.table_name = tc.table_name"
    " WHERE tc.constraint_type = 'PRIMARY KEY' AND LOWER(tc.table_name) = LOWER(?)"
    " AND tc.table_schema = current_schema() ORDER BY kcu.ordinal_position",
    // a correction on a server: the write lock of its tables
    "LOCK TABLE OCHECK, ORDERH, ORDERI, INVOICE, xxNo IN SHARE ROW EXCLUSIVE MODE",
    // the audit rows alike, read before the audit row and after it in its transaction (its stamp)
    "SELECT FileDate FROM xxAPLOG WHERE ProgID = ? AND UserID = ? AND LoginWS = ? AND ActionID = ? AND LogMsg = ?",
    // which store the correction runs on, asked before its transaction
    "PRAGMA database_list",
    "SELECT CAST(system_identifier AS VARCHAR(30)), current_database() FROM pg_control_system()",
    // bill deletion
    " Delete From  ORDERH  Where CheckNo = ?",
    " Delete From  ORDERI  Where RefCheckNo = ?",
    " Update INVOICE Set CheckNo = ''  Where CheckNo = ?",
    " Delete From OCHECK  Where CheckNo = ?",
    // bill number change and next bill number reset
    "Select * from OCHECK  Where CheckNo = ?",
    " Update ORDERH  set CheckNo = ? Where CheckNo = ?",
    " UPDate ORDERI  set RefCheckNo = ? Where RefCheckNo = ?",
    " Update INVOICE Set CheckNo = ? Where CheckNo = ?",
    " Update OCHECK  set CheckNo = ? Where CheckNo = ?",
    "Update xxNo set NoNext = 1 Where NoCode = 'CK' And NoBy = ?",
    // table order number change and next table order number reset
    "Select * from ORDERH  Where OrderDate = ?   AND OrderPID = ?",
    " Update ORDERH  set OrderPID = ? , TblSeq = 1 Where OrderDate = ?   AND OrderPID = ?",
    " UPDate ORDERI  set OrderPID = ? , TblSeq = 1 Where OrderDate = ?   AND OrderPID = ?",
    "Update xxNo set NoNext = 1 Where NoCode = ? And NoBy = ?",
};
const char kAuditStatement[] = "INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  FileDate  ) VALUES (";

enum class Kind { Named, Transaction, Driver, Other };

Kind classify(const QByteArray& sql)
{
    static const std::set<QByteArray> named = [] {
        std::set<QByteArray> all;
        for (const char* s : kNamedStatements) all.insert(normalized(s));
        // The time expression of SQLite's dialect in place of now().
        for (const char* s : kNamedStatements)
            all.insert(normalized(QByteArray(s).replace("now()", "datetime('now','localtime')")));
        return all;
    }();
    static const QByteArray audit = normalized(kAuditStatement);
    const QByteArray n = normalized(sql);
    // psqlODBC's own: its savepoint around each statement of a transaction, the release of the
    // plan it prepared for a statement, the look-up of a result's columns in the catalogue, the
    // set-up of a new connection, and the longest name it asks for when a column's name is read.
    static const char* const driverOwn[] = {
        "deallocate \"_plan", "select n.nspname, c.relname, a.attname,", "set datestyle", "set extra_float_digits",
        "show transaction_isolation", "select oid, typbasetype from pg_type where typname", "show max_identifier_length",
    };
    if (n.contains("_exec_svp_")) return Kind::Driver;
    for (const char* prefix : driverOwn) {
        if (n.startsWith(normalized(prefix))) return Kind::Driver;
    }
    if (named.count(n) || n.startsWith(audit)) return Kind::Named;
    static const QRegularExpression transaction(
        QStringLiteral("^(begin|commit|rollback|end|savepoint|release|start transaction)\\b"));
    if (transaction.match(QString::fromUtf8(n)).hasMatch()) return Kind::Transaction;
    return Kind::Other;
}

// ---- one action's figures ------------------------------------------------------------------

struct Count {
    int statements = 0, named = 0, transaction = 0, driver = 0, other = 0;
    int roundTrips = -1;                  // -1: not counted (SQLite)
    std::map<QByteArray, int> driverTexts, otherTexts;   // how often each text came

    void add(const QByteArray& sql)
    {
        ++statements;
        // Names the driver makes up for its plans and savepoints differ every time.
        static const QRegularExpression madeUp(QStringLiteral("_(PLAN|EXEC_SVP_)0x[0-9a-f]+"));
        const QByteArray shape = QString::fromUtf8(sql).simplified().replace(madeUp, QStringLiteral("_\\1...")).toUtf8();
        switch (classify(sql)) {
        case Kind::Named: ++named; break;
        case Kind::Transaction: ++transaction; break;
        case Kind::Driver: ++driver; ++driverTexts[shape]; break;
        case Kind::Other: ++other; ++otherTexts[shape]; break;
        }
    }
    Count& operator+=(const Count& c)
    {
        statements += c.statements;
        named += c.named;
        transaction += c.transaction;
        driver += c.driver;
        other += c.other;
        if (c.roundTrips >= 0) roundTrips = std::max(roundTrips, 0) + c.roundTrips;
        for (const auto& [t, n] : c.driverTexts) driverTexts[t] += n;
        for (const auto& [t, n] : c.otherTexts) otherTexts[t] += n;
        return *this;
    }
};

// Counts the statements of one action on whichever store is open.
class Counter {
public:
    explicit Counter(PgRelay* relay) : relay_(relay) {}

    // Starts counting (on SQLite: on the handle of the connection open now).
    void start()
    {
        if (relay_) {
            relay_->take();
            return;
        }
        trace_ = std::make_unique<SqliteTrace>(storeHandle());
        trace_->start();
    }
    Count stop()
    {
        Count c;
        if (relay_) {
            const Tally t = relay_->take();
            for (const SentStatement& s : t.statements) c.add(s.text);
            c.roundTrips = t.roundTrips;
        } else if (trace_) {
            for (const TracedStatement& s : trace_->stop()) c.add(s.sql);
            trace_.reset();
        }
        return c;
    }

private:
    PgRelay* relay_;
    std::unique_ptr<SqliteTrace> trace_;
};

struct Row {
    QString action;
    Count count;
    std::vector<double> ms;   // through the relay
};

int findRow(const FlexGrid& grid, int col, const QString& text)
{
    for (int r = 1; r < grid.rows(); ++r) {
        if (grid.textMatrix(r, col) == text) return r;
    }
    throw std::runtime_error("not in the list: " + text.toStdString());
}

// Start-up step by step, the two list loads and each correction `runs` times (counted on the
// first run, timed on every run), on the store connectionString names.
// `first` keeps the passes on one store apart (the bills and orders they change).
std::vector<Row> runActions(const QString& connectionString, PgRelay* relay, const BenchOptions& options, int runs,
                            int first = 0)
{
    std::vector<Row> rows;
    Counter counter(relay);
    auto timed = [&](const QString& action, const std::function<void()>& work, bool counted) {
        if (counted) counter.start();
        const double t0 = nowMs();
        work();
        const double ms = nowMs() - t0;
        if (!counted) {
            for (Row& r : rows) {
                if (r.action == action) r.ms.push_back(ms);
            }
            return;
        }
        Row row{action, counter.stop(), {ms}};
        rows.push_back(row);
    };

    std::unique_ptr<fmBrevix> window;
    gCNT.reset();
    // On SQLite the trace starts on the open handle: opening runs nothing.
    if (relay) counter.start();
    double t0 = nowMs();
    if (!ConnectADO(connectionString, gCNT)) throw std::runtime_error("the store did not open");
    basADODB_SetDBType();
    rows.push_back({QStringLiteral("start-up: connection"), relay ? counter.stop() : Count{}, {nowMs() - t0}});
    timed(QStringLiteral("start-up: store parameters"), [] { fdQorm_InitQorm(); }, true);
    timed(QStringLiteral("start-up: window and bill list"), [&] {
        window = std::make_unique<fmBrevix>();
        window->Show();
        QCoreApplication::processEvents();
    }, true);
    Row total{QStringLiteral("start-up, in all"), {}, {0}};
    for (const Row& r : rows) {
        total.count += r.count;
        total.ms[0] += r.ms[0];
    }
    rows.push_back(total);

    fmBrevix& w = *window;
    timed(QStringLiteral("bill list load (ShowCheck)"), [&] { w.ShowCheck(); }, true);
    timed(QStringLiteral("order list load (tab switch)"), [&] { w.tabPage->setCurrentIndex(1); }, true);
    w.tabPage->setCurrentIndex(0);

    const int perDay = options.startupBills;
    const auto click = [&](const QString& action, int k, const std::function<void()>& select, const QString& typed,
                           const std::function<void()>& command) {
        options.prompts->typed.clear();
        options.prompts->boxes.clear();
        if (!typed.isEmpty()) options.prompts->typed.push_back(typed);
        select();
        QCoreApplication::processEvents();
        timed(action, command, k == 0);
        if (!options.prompts->boxes.isEmpty())
            throw std::runtime_error(action.toStdString() + ": " + options.prompts->boxes.join(QStringLiteral(" | ")).toStdString());
    };
    for (int run = 0; run < runs; ++run) {
        const int k = first + run;
        click(QStringLiteral("delete bill"), run,
              [&] { w.fgList->setRow(findRow(*w.fgList, 1, sample::billNumber(options.day, 11 + k))); }, QString(),
              [&] { w.cmdDelete_Click(); });
    }
    for (int run = 0; run < runs; ++run) {
        const int k = first + run;
        click(QStringLiteral("renumber bill"), run,
              [&] { w.fgList->setRow(findRow(*w.fgList, 1, sample::billNumber(options.day, perDay - k))); },
              QString::number(11 + k).rightJustified(3, QLatin1Char('0')), [&] { w.cmdUpdate_Click(); });
    }
    for (int run = 0; run < runs; ++run) {
        const int k = first + run;
        click(QStringLiteral("next bill reset"), run, [&] { w.fgList->setRow(1 + k); }, QString::number(perDay + 1000 + k),
              [&] { w.cmdReset_Click(); });
    }
    w.tabPage->setCurrentIndex(1);
    for (int run = 0; run < runs; ++run) {
        const int k = first + run;
        click(QStringLiteral("table order renumber"), run, [&] { w.fg1->setRow(1 + 2 * k); }, QString::number(5001 + k),
              [&] { w.cmdUpdateSeqNo_Click(); });
    }
    for (int run = 0; run < runs; ++run) {
        const int k = first + run;
        click(QStringLiteral("table next reset"), run, [&] { w.fg1->setRow(2 + 2 * k); }, QString::number(6001 + k),
              [&] { w.cmdResetNextSeqNo_Click(); });
    }
    window.reset();
    gCNT.reset();
    return rows;
}

void printRows(Report& report, const std::vector<Row>& rows, bool timedRows)
{
    report.line(timedRows ? QStringLiteral("  action                          statements named trans driver other  round trips  "
                                           "ms at 10 ms  RT x 20 ms")
                          : QStringLiteral("  action                          statements named trans driver other"));
    for (const Row& r : rows) {
        const Count& c = r.count;
        QString line = QStringLiteral("  %1 %2 %3 %4 %5 %6")
                           .arg(r.action, -31)
                           .arg(c.statements, 10)
                           .arg(c.named, 5)
                           .arg(c.transaction, 5)
                           .arg(c.driver, 6)
                           .arg(c.other, 5);
        if (timedRows)
            line += QStringLiteral(" %1 %2 %3")
                        .arg(c.roundTrips, 12)
                        .arg(fmt(median(r.ms), 0), 12)
                        .arg(c.roundTrips * 2 * kRelayDelayMs, 11);
        report.line(line);
    }
    std::map<QByteArray, int> driver;
    for (const Row& r : rows) {
        if (r.action == QLatin1String("start-up, in all")) continue;
        for (const auto& [t, n] : r.count.driverTexts) driver[t] += n;
    }
    for (const auto& [t, n] : driver)
        report.note(QStringLiteral("driver's own, %1 in all: %2").arg(n, 3).arg(QString::fromUtf8(t.left(110))));
    for (const Row& r : rows) {
        if (r.action == QLatin1String("start-up, in all")) continue;
        for (const auto& [t, n] : r.count.otherTexts)
            report.note(QStringLiteral("other, %1: %2 x %3").arg(r.action).arg(n).arg(QString::fromUtf8(t.left(120))));
    }
}

}  // namespace

void runRoundTrips(Report& report, const BenchOptions& options)
{
    const int runs = std::max(1, options.roundTripRuns);
    report.section(QStringLiteral("Statements and round trips on a %1-bill day: start-up, list loads, one correction "
                                  "of each kind")
                       .arg(thousands(options.startupBills)),
                   QString());
    report.note(QStringLiteral("named: a statement of the program's own steps; trans: BEGIN, COMMIT, ROLLBACK, SAVEPOINT, "
                               "RELEASE; driver: the ODBC driver's own (listed); other: anything else (listed)"));

    // ---- SQLite: every statement on the store's handle ----
    {
        report.line(QStringLiteral("\n  SQLite (statements traced on the store's handle)"));
        const QString path = QDir(options.work).filePath(QStringLiteral("roundtrips.db"));
        sample::StoreSpec spec;
        spec.day = options.day;
        spec.bills = options.startupBills;
        spec.sqlitePath = path;
        sample::createStore(spec);
        const std::vector<Row> rows = runActions(QStringLiteral("Provider=SQLite;Data Source=") + path, nullptr, options, 1);
        printRows(report, rows, false);
        int other = 0;
        for (const Row& r : rows) {
            if (r.action != QLatin1String("start-up, in all")) other += r.count.other;
        }
        report.target(QStringLiteral("SQLite: statements beyond the program's steps"), other, 0, QString());
        QFile::remove(path);
    }

    // ---- PostgreSQL over ODBC, through the relay ----
    const QString admin = qEnvironmentVariable("BREVIX_TEST_ODBC");
    if (admin.isEmpty()) {
        report.note(QStringLiteral("PostgreSQL skipped: BREVIX_TEST_ODBC is not set (scripts/bench.sh starts a server)"));
        report.missing(QStringLiteral("PostgreSQL round trips"), QStringLiteral("no server"));
        return;
    }
    const QString database = QStringLiteral("brevix_bench_rt");
    ConnectionString direct = freshDatabase(admin, database);
    const int serverPort = direct.value(QStringLiteral("Port")).toInt();
    PgRelay relay(serverPort, kRelayDelayMs);
    ConnectionString relayed = direct;
    relayed.set(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    relayed.set(QStringLiteral("Port"), QString::number(relay.port()));

    // Two program folders on the same store: straight to the server, and through the relay.
    const QString directFolder = QDir(options.work).filePath(QStringLiteral("pg-direct"));
    const QString relayFolder = QDir(options.work).filePath(QStringLiteral("pg-relay"));
    sample::FolderSpec spec;
    spec.folder = directFolder;
    spec.store.day = options.day;
    spec.store.bills = options.startupBills;
    spec.odbc = direct.toOdbc();
    sample::createProgramFolder(spec);
    copyFolderFiles(directFolder, relayFolder);
    {
        QFile ini(QDir(relayFolder).filePath(QStringLiteral("brevix.ini")));
        if (!ini.open(QIODevice::ReadOnly)) throw std::runtime_error("no settings file in the program folder");
        QByteArray text = ini.readAll();
        ini.close();
        text.replace(direct.toOdbc().toUtf8(), relayed.toOdbc().toUtf8());
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the settings");
        ini.write(text);
    }
    const QString directProgram = copyProgram(options.brevixExe, directFolder);
    const QString relayProgram = copyProgram(options.brevixExe, relayFolder);
    const QProcessEnvironment env = startupEnvironment(options.work);

    // The real program started on each folder, in turn.
    std::vector<double> directMs, relayMs, directCpuMs, relayCpuMs;
    Tally launchTally;
    QString failure;
    launchProgram(directProgram, {}, env, directFolder, &failure);   // fills the file cache
    for (int i = 0; i < runs && failure.isEmpty(); ++i) {
        const Launch d = launchProgram(directProgram, {}, env, directFolder, &failure);
        relay.take();
        const Launch r = failure.isEmpty() ? launchProgram(relayProgram, {}, env, relayFolder, &failure) : Launch{};
        const Tally t = relay.take();
        directMs.push_back(d.wallMs);
        relayMs.push_back(r.wallMs);
        directCpuMs.push_back(d.cpuMs);
        relayCpuMs.push_back(r.cpuMs);
        launchTally = t;
    }
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());

    report.line(QStringLiteral("\n  PostgreSQL over ODBC, through a relay adding %1 ms each way (round trips counted on the wire)")
                    .arg(kRelayDelayMs));
    std::vector<Row> rows = runActions(QStringLiteral("Provider=MSDASQL;") + relayed.toOdbc(), &relay, options, runs);
    Row launched{QStringLiteral("start-up of the executable"), {}, relayMs};
    for (const SentStatement& s : launchTally.statements) launched.count.add(s.text);
    launched.count.roundTrips = launchTally.roundTrips;
    rows.insert(rows.begin() + 4, launched);
    printRows(report, rows, true);
    // What the relay adds beyond the direct launch is the round trips' wait; the CPU time shows how
    // much of the rest is the program's own work (or the machine's load stretching it).
    report.note(QStringLiteral("start-up of the executable to its painted list: %1 ms straight to the server, %2 ms "
                               "through the relay (medians of %3; CPU time %4 and %5 ms)")
                    .arg(fmt(median(directMs), 0), fmt(median(relayMs), 0))
                    .arg(relayMs.size())
                    .arg(fmt(median(directCpuMs), 0), fmt(median(relayCpuMs), 0)));
    report.note(QStringLiteral("(corrections and lists: medians of %1 runs; ms at 10 ms: the action through the relay; "
                               "RT x 20 ms: the wait its round trips cost at that distance)")
                    .arg(runs));
    int other = 0;
    for (const Row& r : rows) {
        if (r.action != QLatin1String("start-up, in all")) other += r.count.other;
    }
    report.target(QStringLiteral("PostgreSQL: statements beyond the program's steps"), other, 0, QString());

    // The same actions with psqlODBC settings that take round trips away, each set into the
    // connection string: Protocol=7.4-0, no savepoint of the driver's own around each statement of
    // a transaction (the program rolls back itself at the first failure, and a savepoint of its
    // own stays its own); UseServerSidePrepare=0, the driver writes the bound values into the
    // statement it sends instead of preparing a named plan on the server for each statement,
    // describing it, executing it and deallocating it, each in a round trip of its own.
    const std::pair<QString, std::vector<std::pair<QString, QString>>> variants[] = {
        {QStringLiteral("Protocol=7.4-0"), {{QStringLiteral("Protocol"), QStringLiteral("7.4-0")}}},
        {QStringLiteral("UseServerSidePrepare=0"), {{QStringLiteral("UseServerSidePrepare"), QStringLiteral("0")}}},
    };
    if (options.roundTripVariants)
        report.line(QStringLiteral("\n  the same with psqlODBC settings added to the connection string (statements / round trips / ms at 10 ms):"));
    std::vector<std::vector<Row>> variantRows;
    for (size_t v = 0; v < std::size(variants) && options.roundTripVariants; ++v) {
        ConnectionString withSettings = relayed;
        for (const auto& [key, value] : variants[v].second) withSettings.set(key, value);
        const QString cs = QStringLiteral("Provider=MSDASQL;") + withSettings.toOdbc();
        variantRows.push_back(runActions(cs, &relay, options, 1, runs + static_cast<int>(v)));
    }
    if (options.roundTripVariants) {
        QString head = QStringLiteral("  %1").arg(QStringLiteral("action"), -31);
        head += QStringLiteral(" %1").arg(QStringLiteral("as configured"), 20);
        for (const auto& variant : variants) head += QStringLiteral("  %1").arg(variant.first, 24);
        report.line(head);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].action == QLatin1String("start-up of the executable")) continue;
            QString line = QStringLiteral("  %1").arg(rows[i].action, -31);
            auto cell = [](const Row& r, int width) {
                return QStringLiteral("%1 / %2 / %3").arg(r.count.statements).arg(r.count.roundTrips).arg(fmt(median(r.ms), 0))
                    .rightJustified(width);
            };
            line += QLatin1Char(' ') + cell(rows[i], 20);
            for (const std::vector<Row>& vr : variantRows) {
                for (const Row& r : vr) {
                    if (r.action == rows[i].action) line += QStringLiteral("  ") + cell(r, 24);
                }
            }
            report.line(line);
        }
    }
    adminExec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
}

}  // namespace brevix::bench
