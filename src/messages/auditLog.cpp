#include "messages/auditLog.h"

#include "db/connection.h"
#include "db/statement.h"
#include "platform/errorLog.h"
#include "messages/users.h"

namespace brevix {

namespace {

const QString kRoutine = QStringLiteral("WriteAPLog");
// The savepoint the audit row is written behind.
const QString kSavepoint = QStringLiteral("BrevixAudit");

Statement AuditInsert(const QString& program, const QString& action, const QString& message,
                      const std::optional<QString>& remark)
{
    Statement sql(QStringLiteral("INSERT INTO xxAPLOG ( "));
    sql.sql(QStringLiteral(" UserID, "))
        .sql(QStringLiteral(" LoginWS, "))
        .sql(QStringLiteral(" ProgID, "))
        .sql(QStringLiteral(" ActionID, "))
        .sql(QStringLiteral(" LogMsg, "));
    if (remark) sql.sql(QStringLiteral(" Remark, "));
    sql.sql(QStringLiteral(" FileDate "));
    sql.sql(QStringLiteral(" ) VALUES ( "));
    sql.text(gUserID).sql(QStringLiteral(", "))
        .text(gWSID).sql(QStringLiteral(", "))
        .text(program).sql(QStringLiteral(", "))
        .text(action).sql(QStringLiteral(", "))
        .text(message).sql(QStringLiteral(", "));
    if (remark) sql.text(*remark).sql(QStringLiteral(", "));
    sql.sql(gSqlNow).sql(QStringLiteral(") "));
    return sql;
}

}  // namespace

void WriteAPLog(const QString& program, const QString& action, const QString& message,
                const std::optional<QString>& remark)
{
    Logged(kRoutine, [&] { StoreConnection().execute(AuditInsert(program, action, message, remark)); });
}

bool AuditBehindSavepoint()
{
    return !gSqlSavepoint.isEmpty() && !gSqlRollbackToSavepoint.isEmpty();
}

void WriteAPLogBehindSavepoint(const QString& program, const QString& action, const QString& message)
{
    Connection& cnt = StoreConnection();
    cnt.execute(gSqlSavepoint + QLatin1Char(' ') + kSavepoint);
    bool written = false;
    Logged(kRoutine, [&] {
        cnt.execute(AuditInsert(program, action, message, std::nullopt));
        written = true;
    });
    // The failed insert is undone, and with it nothing else; a transaction that has lost its
    // savepoint (the driver or the database rolled it back whole) fails here.
    if (!written) cnt.execute(gSqlRollbackToSavepoint + QLatin1Char(' ') + kSavepoint);
}

}  // namespace brevix
