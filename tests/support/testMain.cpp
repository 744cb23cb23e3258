// Test entry point of the areas with widgets: a QApplication on the offscreen platform, then every
// GoogleTest case, each inside a keeper of the program's globals (support/savedGlobals.h), the main
// window among them, so that no test sees what another one left behind, in whatever order they
// run (--gtest_shuffle).
#include "support/savedGlobals.h"

#include "startup/bmMain.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    brevix::test::SavedGlobals::AlsoKeep([](brevix::test::SavedGlobals& kept) { kept.keep(brevix::gMainForm); });
    return brevix::test::RunAllTestsKeepingGlobals();
}
