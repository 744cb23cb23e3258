#pragma once
// The settings of the installation: where the settings file and the two logs lie, and the values
// of section "PARAM" of the settings file, read once at start.
//
// InitGlobal also sets gIniFile (platform/profile.h), gLogFile and gErrFile (platform/errorLog.h),
// gCalendar, gDateSep and gSqlDateDelim (db/literals.h), gUserID and gWSID (messages/users.h).
#include "platform/profile.h"

#include <QString>

namespace brevix {

extern QString gCustName;     // store name
extern QString gCorpName;     // company name
extern QString gLogoFile;     // logo picture file
extern QString gAmtFmt;       // amount display format
extern QString gCaptionFile;

// Name of the settings file when none is given.
inline const QString kDefaultIniName = QStringLiteral("KVPARAM.INI");

// Fixes the settings file and the logs, trims the logs and reads the settings. With a folder the
// three files lie in it (a settings file given by its full path lies where it is, the logs in the
// folder); without one the settings file lies in ..\DAT and the logs in ..\LOG beside
// the program folder. An empty text counts as not given. A failure is reported under "InitGlobal"
// and leaves the later globals unset.
void InitGlobal(const QString& iniName = QString(), const QString& folder = QString());

// Delete the activity log (error log) when it is longer than limitKB × 1024 bytes. Never fail.
void LimitLogFile(double limitKB = 100);
void LimitErrFile(double limitKB = 100);

}  // namespace brevix
