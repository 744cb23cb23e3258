// Test entry point of the areas without widgets: a QCoreApplication (the program links neither Qt
// Widgets nor Qt Gui), then every GoogleTest case, each inside a keeper of the program's globals
// (support/savedGlobals.h).
#include "support/savedGlobals.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return brevix::test::RunAllTestsKeepingGlobals();
}
