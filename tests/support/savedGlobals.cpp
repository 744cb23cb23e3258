#include "support/savedGlobals.h"

#include "db/connection.h"
#include "db/literals.h"
#include "messages/msgCatalogue.h"
#include "messages/users.h"
#include "platform/businessDates.h"
#include "platform/clock.h"
#include "platform/codePage.h"
#include "platform/commandRunner.h"
#include "platform/errorLog.h"
#include "platform/names.h"
#include "platform/profile.h"
#include "platform/programFolders.h"
#include "platform/processEnd.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"
#include "platform/serialPort.h"
#include "platform/singleInstance.h"
#include "platform/userSettings.h"
#include "startup/bmMain.h"
#include "startup/settings.h"
#include "startup/storeParameters.h"
#include "corrections/correctionJournal.h"

#include <QDir>

namespace brevix::test {

SavedGlobals::SavedGlobals()
{
    // platform
    keep(gIniFile);
    keep(gErrFile);
    keep(gLogFile);
    keep(gCalendar);
    keep(gDateSep);
    keepSeam(SetPrompts);
    keepSeam(SetClockForTests);
    keepSeam(SetProcessEndForTests);
    keepSeam(SetCodePageForTests);
    keepSeam(SetLogonUserNameForTests);
    keepSeam(SetWorkstationNameForTests);
    keepSeam(SetUserSettingsFolderForTests);
    keepSeam(SetPortOpenerForTests);
    keepSeam(SetCommandRunnerForTests);
    keepSeam(SetProgramFolders);
    const ProgramLocation location = SetProgramLocationForTests(QString(), QString());
    SetProgramLocationForTests(location.folder, location.fileName);
    restore_.push_back([location] { SetProgramLocationForTests(location.folder, location.fileName); });
    restore_.push_back([current = QDir::currentPath()] { QDir::setCurrent(current); });
    // A claim taken in a test is the test's own: no claim is held between tests.
    restore_.push_back([] { ReleaseSingleInstanceForTests(); });

    // db
    keep(gConnStr);
    keep(gDBCodePage);
    keep(gDBPassword);
    keep(gSqlNow);
    keep(gSqlWild);
    keep(gDBName);
    keep(gSqlDateDelim);
    keep(gOpDate);
    keep(gCNT);

    // messages
    keep(gUserID);
    keep(gWSID);
    keep(gMsgConn);
    keep(gMsgCmd);
    keep(gMsgRst);

    // corrections
    keep(gJnlFile);

    // startup
    keep(gCustName);
    keep(gCorpName);
    keep(gLogoFile);
    keep(gAmtFmt);
    keep(gCaptionFile);
    keep(gStoreParams);
    keep(gMainForm);
}

SavedGlobals::~SavedGlobals()
{
    for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) (*it)();
}

}  // namespace brevix::test
