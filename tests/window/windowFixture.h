#pragma once
// The main window on a generated sample store, for the window tests: a program folder with the
// store (SQLite, or a fresh database on the PostgreSQL test server), its catalogue and settings,
// the connection gCNT opened from the settings, and the store's business date in gOpDate. Every
// global it sets is put back when the test ends.
#include "support/programFolder.h"
#include "support/programReadings.h"
#include "support/savedGlobals.h"
#include "support/scriptedClock.h"
#include "support/scriptedPrompts.h"
#include "support/testStore.h"

#include "sampleStore.h"
#include "window/fmBrevix.h"

#include <QDate>
#include <QMap>
#include <QStringList>
#include <memory>
#include <string>
#include <gtest/gtest.h>

namespace brevix {
class FlexGrid;
}

namespace brevix::test {

namespace mainwindow {

// The business day of every store here, and a day next to it.
inline const QDate kBillDay(2024, 1, 2);
inline const QDate kDayAfter(2024, 1, 3);

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Builds the program folder with a store of `bills` bills on kBillDay, opens gCNT from its
    // settings and sets gOpDate to kBillDay. False (with a test failure) when that fails.
    bool openStore(Backend backend = Backend::SQLite, int bills = 12);
    // Only the settings: the given [PARAM] keys and the catalogue, no store.
    void writeSettingsOnly(const QMap<QString, QString>& param);
    // Reads the settings file and opens gCNT from it (as the start-up does).
    void connect();

    // Creates the window and shows it (the load handler runs).
    fmBrevix& showWindow();

private:
    SavedGlobals saved_;   // first: the globals go back after everything below is gone

protected:
    ScriptedPrompts prompts;
    ScriptedClock clock;
    RecordedProcessEnd ending;
    TempProgramFolder folder;
    sample::StoreSummary summary;
    std::unique_ptr<TestStore> store;
    std::unique_ptr<fmBrevix> window;
};

// The same tests on each store the machine offers (PostgreSQL only with its test server).
class MainWindowStoreTest : public MainWindowTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override;
};

}  // namespace mainwindow
}  // namespace brevix::test
