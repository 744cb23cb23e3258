#include "support/savedGlobals.h"

#include "db/connection.h"
#include "db/literals.h"
#include "platform/errorLog.h"
#include "messages/users.h"
#include "platform/profile.h"
#include "window/correctionJournal.h"

namespace brevix::test {

SavedGlobals::SavedGlobals()
    : iniFile_(gIniFile), errFile_(gErrFile), logFile_(gLogFile),
      userId_(gUserID), wsId_(gWSID), opDate_(gOpDate),
      calendar_(gCalendar), dateSep_(gDateSep), dateDelim_(gSqlDateDelim),
      sqlNow_(gSqlNow), sqlWild_(gSqlWild), dbName_(gDBName), connStr_(gConnStr), password_(gDBPassword),
      savepoint_(gSqlSavepoint), rollbackToSavepoint_(gSqlRollbackToSavepoint), jnlFile_(gJnlFile)
{
}

SavedGlobals::~SavedGlobals()
{
    gIniFile = iniFile_;
    gErrFile = errFile_;
    gLogFile = logFile_;
    gUserID = userId_;
    gWSID = wsId_;
    gOpDate = opDate_;
    gCalendar = calendar_;
    gDateSep = dateSep_;
    gSqlDateDelim = dateDelim_;
    gSqlNow = sqlNow_;
    gSqlWild = sqlWild_;
    gDBName = dbName_;
    gConnStr = connStr_;
    gDBPassword = password_;
    gSqlSavepoint = savepoint_;
    gSqlRollbackToSavepoint = rollbackToSavepoint_;
    gJnlFile = jnlFile_;
}

}  // namespace brevix::test
