#include "messages/auditLog.h"

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/dateForms.h"

#include <QDateTime>

#include <algorithm>
#include <iterator>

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

// The audit rows of program, userId and workstation with action and message: their time stamps.
Statement StampQuery(const QString& program, const QString& userId, const QString& workstation, const QString& action,
                     const QString& message)
{
    return Statement(QStringLiteral("SELECT FileDate FROM xxAPLOG WHERE ProgID = ")).text(program)
        .sql(QStringLiteral(" AND UserID = ")).text(userId)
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

std::vector<QString> Stamps(Connection& cnt, const Statement& query)
{
    std::vector<QString> stamps;
    Recordset rs = cnt.execute(query);
    for (; !rs.eof(); rs.moveNext()) stamps.push_back(StampText(rs.field(0)));
    rs.close();
    return stamps;
}

// The row the insert added: the one stamp in after that before did not have, with the number of
// rows before that had it; none when the insert added no row or more than one (another program's
// row committed between the reads), or when the stamp is no date and time (which day it is can't
// be told).
std::optional<AuditEvidence> AddedRow(std::vector<QString> before, std::vector<QString> after)
{
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<QString> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    if (added.size() != 1 || after.size() != before.size() + 1) return std::nullopt;
    if (!QDateTime::fromString(added.front(), kExactDateTimeForm).isValid()) return std::nullopt;
    return AuditEvidence{added.front(), static_cast<long long>(std::count(before.begin(), before.end(), added.front()))};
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

std::optional<AuditEvidence> WriteAPLogBehindSavepoint(const QString& program, const QString& action, const QString& message)
{
    return WriteAPLogBehindSavepoint(StoreConnection(), program, action, message);
}

std::optional<AuditEvidence> WriteAPLogBehindSavepoint(Connection& cnt, const QString& program, const QString& action,
                                                       const QString& message)
{
    Savepoint savepoint(cnt, kSavepoint);
    const auto insert = [&] { cnt.execute(AuditInsert(program, action, message, std::nullopt)); };
    const Statement alike = StampQuery(program, gUserID, gWSID, action, message);
    // The rows alike before the insert and after it, read in the same transaction: the one row
    // added is this one, whatever its stamp (a trigger may stamp it later than the transaction's
    // time, and older rows may share it). A server that aborts a transaction on a failed
    // statement needs the savepoint back, which takes the row with it: it is written again.
    std::vector<QString> before;
    if (!Logged(kRoutine, [&] { before = Stamps(cnt, alike); })) {
        savepoint.rollBack();
        if (!Logged(kRoutine, insert)) savepoint.rollBack();
        savepoint.keep();
        return std::nullopt;
    }
    // The failed insert is undone, and with it nothing else; a transaction that has lost its
    // savepoint (the driver or the database rolled it back whole) fails here.
    if (!Logged(kRoutine, insert)) {
        savepoint.rollBack();
        savepoint.keep();
        return std::nullopt;
    }
    std::optional<AuditEvidence> evidence;
    if (!Logged(kRoutine, [&] { evidence = AddedRow(before, Stamps(cnt, alike)); })) {
        savepoint.rollBack();
        if (!Logged(kRoutine, insert)) savepoint.rollBack();
    }
    savepoint.keep();
    return evidence;
}

std::vector<QString> AuditStamps(const QString& program, const QString& userId, const QString& workstation,
                                 const QString& action, const QString& message)
{
    return AuditStamps(StoreConnection(), program, userId, workstation, action, message);
}

std::vector<QString> AuditStamps(Connection& cnt, const QString& program, const QString& userId,
                                 const QString& workstation, const QString& action, const QString& message)
{
    return Stamps(cnt, StampQuery(program, userId, workstation, action, message));
}

}  // namespace brevix
