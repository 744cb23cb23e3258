/*
 * Fixes where the settings file and the two logs lie, trims the logs, and copies section PARAM of
 * the settings file into globals at start. InitGlobal runs the whole sequence inside Reported, so
 * a failure such as a data folder that cannot be entered stops at that step, and the globals after
 * it keep their earlier values.
 */
#include "startup/settings.h"

#include "db/literals.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/names.h"
#include "platform/programFolders.h"
#include "platform/programInfo.h"

#include <QDir>
#include <QFileInfo>

namespace brevix {

QString gCustName;
QString gCorpName;
QString gLogoFile;
QString gAmtFmt;
QString gCaptionFile;

namespace {

const QString kParam = QStringLiteral("PARAM");

// Reads from gIniFile, so it gives meaningful values only after InitGlobal has set that path.
QString readParam(const QString& key) { return ReadIni(gIniFile, kParam, key); }

QString orDefault(const QString& value, const QString& fallback) { return value.isEmpty() ? fallback : value; }

void limitFile(const QString& path, double limitKB)
{
    Ignored([&] {
        if (path.isEmpty()) return;
        const QFileInfo info(path);
        if (!info.isFile()) return;
        // With the default limit of 100 the file is deleted once it exceeds 102400 bytes; an empty
        // path, a missing file or a folder is left alone.
        if (static_cast<double>(info.size()) > limitKB * 1024.0) QFile::remove(path);
    });
}

}  // namespace

void LimitLogFile(double limitKB) { limitFile(gLogFile, limitKB); }
void LimitErrFile(double limitKB) { limitFile(gErrFile, limitKB); }

void InitGlobal(const QString& iniName, const QString& folder)
{
    Reported(QStringLiteral("InitGlobal"), [&] {
        // Relative names in the settings are relative to the folder of the settings file.
        const QString dataFolder = DataFolder();
        // Entered first so that relative names in the settings resolve against the data folder;
        // failing here throws before any path is set.
        if (!QDir::setCurrent(dataFolder))
            throw RunError(kErrPathNotFound, QStringLiteral("Path not found: ") + dataFolder);

        const QString iniFileName = iniName.isEmpty() ? kDefaultIniName : iniName;
        const QString program = ProgramFileName();
        if (!folder.isEmpty()) {
            gIniFile = QDir::isAbsolutePath(iniFileName) ? iniFileName : JoinPath(folder, iniFileName);
            gLogFile = JoinPath(folder, program + QStringLiteral(".LOG"));
            gErrFile = JoinPath(folder, program + QStringLiteral(".ERR"));
        } else {
            const QString up = JoinPath(ProgramFolder(), QStringLiteral(".."));
            const QString dat = JoinPath(up, QStringLiteral("DAT"));
            const QString log = JoinPath(up, QStringLiteral("LOG"));
            gIniFile = JoinPath(dat, iniFileName);
            gLogFile = JoinPath(log, program + QStringLiteral(".LOG"));
            gErrFile = JoinPath(log, program + QStringLiteral(".ERR"));
        }

        // Trimmed only after gLogFile and gErrFile are set, since limitFile reads those globals.
        LimitLogFile(100);
        LimitErrFile(100);

        gCustName = readParam(QStringLiteral("CustName"));
        gCorpName = readParam(QStringLiteral("CorpName"));
        gCalendar = orDefault(readParam(QStringLiteral("Calendar")), QStringLiteral("YYYY/MM/DD"));
        gDateSep = orDefault(readParam(QStringLiteral("DateSep")), QStringLiteral("/"));
        gLogoFile = readParam(QStringLiteral("LogoFile"));
        const QString defUserID = readParam(QStringLiteral("DefUserID"));

        // Without DefUserID the logon name is used, cut to its first 20 characters.
        gUserID = defUserID.isEmpty() ? GetLogonUserName().left(20) : defUserID;
        gWSID = GetWorkstationName();

        gAmtFmt = orDefault(readParam(QStringLiteral("AmtFmt")), QStringLiteral("#,##0"));
        gCaptionFile = readParam(QStringLiteral("CaptionFile"));

        // A starting value; basADODB_SetDBType replaces it with the store's delimiter once a known
        // dialect is connected.
        gSqlDateDelim = QStringLiteral("'");
    });
}

}  // namespace brevix
