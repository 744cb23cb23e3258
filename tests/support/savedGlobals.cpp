/*
 * Records one restore action per kept global, and wraps a keeper around each GoogleTest case. A
 * static list of extra keep functions, filled through AlsoKeep before the first test, lets a test
 * main add globals this file cannot name; the constructor runs them last. The KeepGlobals listener
 * makes a SavedGlobals at each test's start and destroys it at the test's end. The restore actions
 * then run in reverse of the order they were recorded.
 */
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
#include "startup/settings.h"
#include "startup/storeParameters.h"
#include "corrections/correctionJournal.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace brevix::test {

namespace {

// A function-local static, so AlsoKeep works whenever it is called, whatever order static objects
// in other files are initialised in.
std::vector<void (*)(SavedGlobals&)>& moreGlobals()
{
    static std::vector<void (*)(SavedGlobals&)> more;
    return more;
}

class KeepGlobals final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kept_ = std::make_unique<SavedGlobals>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { kept_.reset(); }

    std::unique_ptr<SavedGlobals> kept_;
};

}  // namespace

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
    // The setter has no matching getter. Calling it with empty values returns the location it
    // replaces, and the next line puts that location straight back before it is kept for the
    // restore.
    const ProgramLocation location = SetProgramLocationForTests(QString(), QString());
    SetProgramLocationForTests(location.folder, location.fileName);
    restore_.push_back([location] { SetProgramLocationForTests(location.folder, location.fileName); });
    // The current folder is captured now and set back on restore, because a test may change it.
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

    for (auto keepMore : moreGlobals()) keepMore(*this);
}

SavedGlobals::~SavedGlobals()
{
    // Reverse order, so a global kept later goes back before one kept earlier. For example,
    // gMainForm, kept last through AlsoKeep, is restored (and the test's window closed) before
    // gCNT is.
    for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) (*it)();
}

void SavedGlobals::AlsoKeep(void (*keepMore)(SavedGlobals&)) { moreGlobals().push_back(keepMore); }

int RunAllTestsKeepingGlobals()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepGlobals);
    return RUN_ALL_TESTS();
}

}  // namespace brevix::test
