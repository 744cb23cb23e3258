// Test entry point: a QApplication on the offscreen platform, then every GoogleTest case, each
// inside a keeper of the program's globals (support/savedGlobals.h), so that no test sees what
// another one left behind, in whatever order they run (--gtest_shuffle).
#include "support/savedGlobals.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class KeepGlobals final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { kept_ = std::make_unique<brevix::test::SavedGlobals>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { kept_.reset(); }

    std::unique_ptr<brevix::test::SavedGlobals> kept_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepGlobals);
    return RUN_ALL_TESTS();
}
