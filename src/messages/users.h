#pragma once
// Who works at which workstation, as shown by the window and written to the audit log.
#include <QString>

namespace brevix {

extern QString gUserID;   // user id: the DefUserID setting, or the logon name's first 20 characters
extern QString gWSID;     // the workstation's computer name

}  // namespace brevix
