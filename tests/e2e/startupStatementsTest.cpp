// How many statements the real program sends to a PostgreSQL store from its start until its bill
// list is painted, counted in the server's own statement log, so that the driver's statements
// count too. Each statement is a round trip, and a store server across a town makes each one cost
// tens of milliseconds at every start.
#include "support/pgDatabase.h"

#include "sampleStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef BREVIX_EXECUTABLE
#error "BREVIX_EXECUTABLE names the program under test"
#endif

namespace brevix::test::e2e {
namespace {

// The connection's set-up, the store parameters, the bill list and the next bill number, with the
// driver's own statements.
constexpr int kMostStartupStatements = 12;

// The statements of the log's entries: a simple query ("statement:") may hold several, separated
// by semicolons outside quotes; an execution of the extended protocol ("execute <name>:") is one.
// An entry goes on over the lines that begin with a tab.
QStringList loggedStatements(const QString& log)
{
    static const QRegularExpression entryStart(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"));
    static const QRegularExpression statement(QStringLiteral(R"(\] LOG:  statement: )"));
    static const QRegularExpression execute(QStringLiteral(R"(\] LOG:  execute [^:]*: )"));
    QStringList entries;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (entryStart.match(line).hasMatch())
            entries << line;
        else if (line.startsWith(QLatin1Char('\t')) && !entries.isEmpty())
            entries.last() += QLatin1Char('\n') + line.mid(1);
    }
    QStringList statements;
    for (const QString& entry : entries) {
        QRegularExpressionMatch m = execute.match(entry);
        if (m.hasMatch()) {
            statements << entry.mid(m.capturedEnd());
            continue;
        }
        m = statement.match(entry);
        if (!m.hasMatch()) continue;
        QString current;
        bool quoted = false;
        for (const QChar c : entry.mid(m.capturedEnd())) {
            if (c == QLatin1Char('\'')) quoted = !quoted;
            if (c == QLatin1Char(';') && !quoted) {
                if (!current.trimmed().isEmpty()) statements << current.trimmed();
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.trimmed().isEmpty()) statements << current.trimmed();
    }
    return statements;
}

TEST(StartupStatements, LogSplitsSimpleQueriesAndJoinsContinuedLines)
{
    const QString log = QStringLiteral(
        "2026-01-02 10:00:00.001 UTC [7] LOG:  statement: SET DateStyle = 'ISO';SET a = 'x;y';show b\n"
        "2026-01-02 10:00:00.002 UTC [7] LOG:  execute <unnamed>: Select *\n"
        "\tfrom T; \n"
        "2026-01-02 10:00:00.003 UTC [7] DETAIL:  parameters: $1 = 'a;b'\n"
        "2026-01-02 10:00:00.004 UTC [8] LOG:  connection received: host=127.0.0.1\n");
    EXPECT_EQ(loggedStatements(log), (QStringList{QStringLiteral("SET DateStyle = 'ISO'"), QStringLiteral("SET a = 'x;y'"),
                                                  QStringLiteral("show b"), QStringLiteral("Select *\nfrom T; ")}));
}

TEST(StartupStatements, PostgreSQLStoreGetsAFewStatementsUntilTheBillListShows)
{
    BREVIX_REQUIRE_PG();
    const QString logPath = qEnvironmentVariable("BREVIX_TEST_PGLOG");
    ASSERT_FALSE(logPath.isEmpty()) << "BREVIX_TEST_PGLOG is not set: the PostgreSQL test server's log (scripts/test.sh)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PgDatabase pg;
    ASSERT_TRUE(pg.isReady());
    sample::FolderSpec spec;
    spec.folder = folder.path();
    spec.store.day = QDate(2024, 3, 31);
    spec.store.bills = 20;
    spec.odbc = pg.odbcString();
    try {
        sample::createProgramFolder(spec);
    } catch (const std::exception& e) {
        FAIL() << "sample store: " << e.what();
    }
    const QString program = folder.filePath(QStringLiteral("brevix"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BREVIX_EXECUTABLE), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("home"))));
    // Only the sessions that open on the test's database from now on write their statements.
    ASSERT_TRUE(PgDatabase::adminExec(QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(pg.name())));

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logPath.toStdString();
    const qint64 before = log.size();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("home/.config")));
    // The program ends by itself right after the first paint of its loaded bill list.
    env.insert(QStringLiteral("BREVIX_QUIT_AFTER_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QDir::rootPath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, QStringList());
    ASSERT_TRUE(process.waitForFinished(120000)) << "the program did not end after its first paint";
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    QFile errors(folder.filePath(QStringLiteral("brevix.ERR")));
    EXPECT_FALSE(errors.exists()) << "start-up failed: " << (errors.open(QIODevice::ReadOnly) ? errors.readAll().toStdString() : "");

    ASSERT_TRUE(log.seek(before));
    const QStringList statements = loggedStatements(QString::fromUtf8(log.readAll()));
    const auto listed = statements.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_LE(statements.size(), kMostStartupStatements) << "statements:\n  " << listed;
    // The store parameters and the bill list were read (the count is not low for lack of them).
    EXPECT_TRUE(statements.filter(QStringLiteral("xxPARAM")).size() >= 1) << listed;
    EXPECT_TRUE(statements.filter(QStringLiteral("From OCHECK")).size() >= 1) << listed;
}

}  // namespace
}  // namespace brevix::test::e2e
