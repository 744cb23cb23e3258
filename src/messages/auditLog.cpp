#include "messages/auditLog.h"

#include "db/connection.h"
#include "db/statement.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/dateForms.h"

#include <QDateTime>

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

// The audit rows of userId and workstation with action and message: their time stamps, and the
// server's time now.
Statement StampQuery(const QString& userId, const QString& workstation, const QString& action, const QString& message)
{
    return Statement(QStringLiteral("SELECT FileDate, ")).sql(gSqlNow)
        .sql(QStringLiteral(" FROM xxAPLOG WHERE UserID = ")).text(userId)
        .sql(QStringLiteral(" AND LoginWS = ")).text(workstation)
        .sql(QStringLiteral(" AND ActionID = ")).text(action)
        .sql(QStringLiteral(" AND LogMsg = ")).text(message);
}

// A time stamp as a date where it reads as one: a store may hand it over as a date or as text.
QDateTime StampTime(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    const QString text = value.toString().trimmed();
    for (const QString& form : {kExactDateTimeForm, kStoreDateTimeForm,
                                QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
        const QDateTime time = QDateTime::fromString(text, form);
        if (time.isValid()) return time;
    }
    return QDateTime();
}

QString StampText(const QVariant& value)
{
    const QDateTime time = StampTime(value);
    return time.isValid() ? time.toString(kExactDateTimeForm) : value.toString().trimmed();
}

// The stamp of the row just written: the newest of its kind that is not later than the server's
// time now, so that an older row of the same kind stamped ahead (a clock set back since) is not
// taken for it. None when there is no such row.
std::optional<QString> NewestStamp(Recordset& rs)
{
    std::optional<QString> newest;
    QDateTime newestTime;
    for (; !rs.eof(); rs.moveNext()) {
        const QDateTime stamp = StampTime(rs.field(0));
        const QDateTime now = StampTime(rs.field(1));
        if (!stamp.isValid() || !now.isValid() || stamp > now) continue;
        if (!newest || stamp > newestTime) {
            newestTime = stamp;
            newest = StampText(rs.field(0));
        }
    }
    rs.close();
    return newest;
}

}  // namespace

void WriteAPLog(const QString& program, const QString& action, const QString& message,
                const std::optional<QString>& remark)
{
    WriteAPLog(StoreConnection(), program, action, message, remark);
}

void WriteAPLog(Connection& cnt, const QString& program, const QString& action, const QString& message,
                const std::optional<QString>& remark)
{
    Logged(kRoutine, [&] { cnt.execute(AuditInsert(program, action, message, remark)); });
}

bool AuditBehindSavepoint(const Connection& cnt)
{
    return cnt.savepoints().any();
}

std::optional<QString> WriteAPLogBehindSavepoint(const QString& program, const QString& action, const QString& message)
{
    return WriteAPLogBehindSavepoint(StoreConnection(), program, action, message);
}

std::optional<QString> WriteAPLogBehindSavepoint(Connection& cnt, const QString& program, const QString& action,
                                                 const QString& message)
{
    const SavepointStatements savepoints = cnt.savepoints();
    const QString rollBack = savepoints.rollBackTo + QLatin1Char(' ') + kSavepoint;
    cnt.execute(savepoints.set + QLatin1Char(' ') + kSavepoint);
    const auto insert = [&] { cnt.execute(AuditInsert(program, action, message, std::nullopt)); };
    // The failed insert is undone, and with it nothing else; a transaction that has lost its
    // savepoint (the driver or the database rolled it back whole) fails here.
    if (!Logged(kRoutine, insert)) {
        cnt.execute(rollBack);
        return std::nullopt;
    }
    // The stamp is read back in the same transaction; a server that aborts a transaction on a
    // failed statement needs the savepoint back, which takes the row with it: it is written again.
    std::optional<QString> stamp;
    const bool read = Logged(kRoutine, [&] {
        Recordset rs = cnt.execute(StampQuery(gUserID, gWSID, action, message));
        stamp = NewestStamp(rs);
    });
    if (read) return stamp;
    cnt.execute(rollBack);
    if (!Logged(kRoutine, insert)) cnt.execute(rollBack);
    return std::nullopt;
}

std::vector<QString> AuditStamps(const QString& userId, const QString& workstation, const QString& action,
                                 const QString& message)
{
    return AuditStamps(StoreConnection(), userId, workstation, action, message);
}

std::vector<QString> AuditStamps(Connection& cnt, const QString& userId, const QString& workstation,
                                 const QString& action, const QString& message)
{
    std::vector<QString> stamps;
    Recordset rs = cnt.execute(StampQuery(userId, workstation, action, message));
    for (; !rs.eof(); rs.moveNext()) stamps.push_back(StampText(rs.field(0)));
    rs.close();
    return stamps;
}

}  // namespace brevix
