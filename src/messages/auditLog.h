#pragma once
// The audit log of corrections: one row of xxAPLOG per change, stamped with the server's time.
#include <QString>
#include <optional>
#include <vector>

namespace brevix {

class Connection;

// Adds one audit row for the current user (gUserID) and workstation (gWSID). The remark column is
// written only when a remark is given. A failure goes to the error log under "WriteAPLog", with
// nothing shown, and is not passed back.
void WriteAPLog(const QString& program, const QString& action, const QString& message,
                const std::optional<QString>& remark = std::nullopt);
// The same on cnt, a connection to the store other than gCNT or gCNT itself.
void WriteAPLog(Connection& cnt, const QString& program, const QString& action, const QString& message,
                const std::optional<QString>& remark = std::nullopt);

// The audit row a correction wrote, as read back inside its transaction: its time stamp (as
// AuditStamps gives it) and how many rows alike (same program, user, workstation, action and
// message) had that stamp before it was written. Only a row alone in what the insert added counts:
// one that can't be told from another row added at the same time gives none.
struct AuditEvidence {
    QString stamp;
    long long earlier = 0;
};

// True when the store's connection has savepoints (Connection::savepoints), so that the audit row
// can be written inside a correction's transaction.
bool AuditBehindSavepoint(const Connection& cnt);
// Writes the audit row inside the transaction open on gCNT, behind a savepoint: a failed insert is
// logged under "WriteAPLog" as above and rolled back to the savepoint, and the transaction goes on
// without the row. Throws when the savepoint can't be set or rolled back to, because the
// transaction can't be trusted then. Gives the time stamp the row got, read back inside the
// transaction (AuditEvidence), or none when no row was written or it could not be read back or
// told from another; a failed read is rolled back to the savepoint with the row, which is written
// again.
std::optional<AuditEvidence> WriteAPLogBehindSavepoint(const QString& program, const QString& action, const QString& message);
// The same inside the transaction open on cnt.
std::optional<AuditEvidence> WriteAPLogBehindSavepoint(Connection& cnt, const QString& program, const QString& action,
                                                       const QString& message);

// The time stamps of the audit rows of program, userId and workstation with action and message,
// each as one text that two equal stamps share, whatever type the store gives them (a date and
// time to the millisecond where it reads as one). Throws when the table can't be read.
std::vector<QString> AuditStamps(const QString& program, const QString& userId, const QString& workstation,
                                 const QString& action, const QString& message);
// The same read on cnt.
std::vector<QString> AuditStamps(Connection& cnt, const QString& program, const QString& userId,
                                 const QString& workstation, const QString& action, const QString& message);

}  // namespace brevix
