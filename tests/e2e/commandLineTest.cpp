// The real program's command line, without a display: --version and --help answer and end, an
// unknown option ends with a message and status 2, and none of them writes a file.
#include "e2e/desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brevix::test::e2e {
namespace {

struct Answer {
    std::string name;
    QStringList arguments;
    int exitCode;
    QString out;   // a part of the standard output ("" for none at all)
    QString err;   // a part of the error output ("" for none at all)
};

void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

const std::vector<Answer> kAnswers = {
    {"Version", {"--version"}, 0, "brevix " BREVIX_PROJECT_VERSION "\n", ""},
    {"Help", {"--help"}, 0, "Usage: brevix [--folder DIR | --config FILE]", ""},
    {"UnknownOption", {"--verbose"}, 2, "", "brevix: unknown option --verbose"},
    {"FolderWithoutFolder", {"--folder"}, 2, "", "brevix: option --folder needs a folder"},
};

class CommandLine : public ::testing::TestWithParam<Answer> {};

TEST_P(CommandLine, AnswersWithoutADisplayAndWritesNothing)
{
    const Answer& a = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("brevix"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BREVIX_EXECUTABLE), program));
    // A portable folder: settings beside the program.
    QFile settings(folder.filePath(QStringLiteral("brevix.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();

    const Outcome run = RunWithoutDisplay(program, a.arguments);
    EXPECT_EQ(run.exitCode, a.exitCode);
    EXPECT_TRUE(a.out.isEmpty() ? run.out.isEmpty() : run.out.contains(a.out)) << run.out.toStdString();
    EXPECT_TRUE(a.err.isEmpty() ? run.err.isEmpty() : run.err.contains(a.err)) << run.err.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("brevix"), QStringLiteral("brevix.ini")}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brevix::test::e2e
