/*
 * Creates and drops one PostgreSQL database per test through short-lived QODBC connections to the
 * admin database named in BREVIX_TEST_ODBC. It derives the new database's connection strings from
 * that same string. The destructor drops the database only if CREATE DATABASE succeeded.
 */
#include "support/pgDatabase.h"

#include "db/connectionString.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>

namespace brevix::test {

namespace {
std::atomic<int> adminCounter{0};
}

bool PgDatabase::configured() { return !qEnvironmentVariableIsEmpty("BREVIX_TEST_ODBC"); }

QString PgDatabase::adminOdbcString() { return qEnvironmentVariable("BREVIX_TEST_ODBC"); }

bool PgDatabase::adminExec(const QString& sql)
{
    // A unique connection name per call, for example brevix-pg-admin-3, keeps repeated or
    // concurrent calls from sharing a QSqlDatabase connection.
    const QString name = QStringLiteral("brevix-pg-admin-%1").arg(++adminCounter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(adminOdbcString());
        if (!db.open()) {
            ADD_FAILURE() << "cannot reach the PostgreSQL test server: " << db.lastError().text().toStdString();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

PgDatabase::PgDatabase() : PgDatabase(QString()) {}

PgDatabase::PgDatabase(const QString& encoding)
{
    if (!configured()) {
        ADD_FAILURE() << kMissing;
        return;
    }
    // Sixteen zero-padded lowercase hex digits keep the unquoted name a valid identifier.
    name_ = QStringLiteral("brevix_t_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    QString create = QStringLiteral("CREATE DATABASE %1").arg(name_);
    // A different encoding needs template0, with the C locale set alongside it.
    if (!encoding.isEmpty())
        create += QStringLiteral(" ENCODING '%1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0").arg(encoding);
    ready_ = adminExec(create);
}

PgDatabase::~PgDatabase()
{
    if (ready_) adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
}

QString PgDatabase::odbcString() const
{
    ConnectionString cs(adminOdbcString());
    // Only one database key is left, and it names the new database.
    cs.remove(QStringLiteral("DB"));
    cs.set(QStringLiteral("Database"), name_);
    return cs.toOdbc();
}

QString PgDatabase::odbcString(const QString& driver) const
{
    ConnectionString cs(odbcString());
    cs.set(QStringLiteral("Driver"), driver);
    return cs.toOdbc();
}

QString PgDatabase::connectionString() const { return QStringLiteral("Provider=MSDASQL;") + odbcString(); }

}  // namespace brevix::test
