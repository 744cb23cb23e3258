#pragma once
// The single-instance tests' fixture: the lock folder (the runtime folder) pointed at a folder of
// the test's own, and every claim of this process given up at the end.
#include "platform/singleInstance.h"
#include "support/programFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brevix::test {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        program_ = folder_.file(QStringLiteral("brevix"));
    }
    void TearDown() override
    {
        ReleaseSingleInstanceForTests();
        if (hadRuntime_) qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        else qunsetenv("XDG_RUNTIME_DIR");
    }

    QTemporaryDir runtime_;
    test::TempProgramFolder folder_;
    QString program_;
    bool hadRuntime_ = false;
    QByteArray savedRuntime_;
};

}  // namespace brevix::test
