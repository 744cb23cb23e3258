#pragma once
// Helpers of the fault tests: what the boxes of a run reported, the server processes of a test
// database ended from outside (a dropped connection as the window sees it), and the start-up
// steps of the program run on a temporary program folder with scripted prompts.
#include "support/programFolder.h"
#include "support/programReadings.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/scriptedPrompts.h"

#include "window/fmBrevix.h"

#include <QStringList>
#include <memory>
#include <gtest/gtest.h>

namespace brevix::test::faults {

// The name each box of a run stands for: the routine of a run-error report ("LoadFG" for the
// grid loader, whose report also carries its query), otherwise the first line of the box text.
QString BoxName(const BoxRecord& box);
QStringList BoxNames(const std::vector<BoxRecord>& boxes);

// Ends every server process of database `name` on the PostgreSQL test server, from a connection
// of its own, and waits until they are gone. Returns how many were ended (-1 when it failed).
int EndServerConnections(const QString& name);

// The program's start-up on a temporary program folder: InitGlobal, the catalogue, the
// connection, the main window, the store parameters, showing the window (its load handler runs).
// Scripted prompts answer every box with its default; the globals the start-up sets (among them
// the per-user store's folder and the current folder) are put back when the test ends.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest();
    ~StartUpTest() override;

    void startUp();
    // Every file of the program folder and below, as bytes, by relative path.
    QMap<QString, QByteArray> folderFiles() const;

private:
    SavedGlobals saved_;   // first: the globals go back after everything below is gone

protected:
    ScriptedPrompts prompts;
    ScriptedClock clock;
    RecordedProcessEnd ending;
    TempProgramFolder folder;
    std::unique_ptr<fmBrevix> window;
};

}  // namespace brevix::test::faults
