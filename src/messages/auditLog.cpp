#include "messages/auditLog.h"

#include "db/connection.h"
#include "db/statement.h"
#include "platform/errorLog.h"
#include "messages/users.h"

namespace brevix {

void WriteAPLog(const QString& program, const QString& action, const QString& message,
                const std::optional<QString>& remark)
{
    Logged(QStringLiteral("WriteAPLog"), [&] {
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

        StoreConnection().execute(sql);
    });
}

}  // namespace brevix
