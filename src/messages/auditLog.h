#pragma once
// The audit log of corrections: one row of xxAPLOG per change, stamped with the server's time.
#include <QString>
#include <optional>

namespace brevix {

// Adds one audit row for the current user (gUserID) and workstation (gWSID). The remark column is
// written only when a remark is given. A failure goes to the error log under "WriteAPLog", with
// nothing shown, and is not passed back.
void WriteAPLog(const QString& program, const QString& action, const QString& message,
                const std::optional<QString>& remark = std::nullopt);

}  // namespace brevix
