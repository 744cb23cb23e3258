// brevix --check on a portable folder, without a display: each start-up failure an IT person meets
// (no settings file, an unreadable or garbled one, an unknown provider, a store file that is not
// there, a server that is down, no message catalogue) is named with its cause and exit status 1;
// a sound folder passes with status 0. No password reaches the output.
#include "e2e/desktop.h"

#include "sampleStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace brevix::test::e2e {
namespace {

const QString kSecret = QStringLiteral("hidden-word");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A folder with the sample store, its catalogue and settings whose GCNT carries a password.
void soundFolder(const QString& folder)
{
    sample::FolderSpec spec;
    spec.folder = folder;
    spec.store.day = QDate(2024, 3, 31);
    spec.store.bills = 2;
    spec.store.neighbourBills = 0;
    ASSERT_NO_THROW(sample::createProgramFolder(spec));
    writeFile(QDir(folder).filePath(QStringLiteral("brevix.ini")),
              "[PARAM]\r\nGCNT=Provider=SQLite;Data Source=store.db;Password=" + kSecret.toUtf8() + "\r\n");
    // Settings every user may read: the password in them is warned of.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                  | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(QDir(folder).filePath(QStringLiteral("brevix.ini")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
}

void settings(const QString& folder, const QByteArray& text)
{
    soundFolder(folder);
    writeFile(QDir(folder).filePath(QStringLiteral("brevix.ini")), text);
}

struct Case {
    std::string name;
    std::function<void(const QString& folder)> make;
    int exitCode;
    QStringList lines;   // parts of the output, in this order
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case> kCases = {
    {"SoundFolderPasses", soundFolder, 0,
     {"layout: portable", "settings: ", "error log: ", "connection string: Provider=SQLite;Data Source=store.db;Password=***",
      "provider: SQLite", "warning: A password lies in a file other users can read", "Password=***", "store: opened", "business date: 2024/03/31", "message catalogue: ", "check: passed"}},
    {"NoSettingsFile", [](const QString&) {}, 1,
     {"settings: FAILED", "cause: no settings file ", "brevix.ini", "check: failed at \"settings\""}},
    {"SettingsAFolder", [](const QString& f) { ASSERT_TRUE(QDir(f).mkdir(QStringLiteral("brevix.ini"))); }, 1,
     {"settings: FAILED", "cause: ", "brevix.ini cannot be read: it is a folder"}},
    {"SettingsInUtf16",
     [](const QString& f) {
         const QString text = QStringLiteral("[PARAM]\r\nGCNT=Provider=SQLite;Data Source=store.db\r\n");
         QByteArray bytes("\xff\xfe", 2);
         for (const QChar c : text) bytes.append(static_cast<char>(c.unicode() & 0xff)).append('\0');
         settings(f, bytes);
     },
     1, {"connection string: FAILED", "cause: the file holds NUL bytes"}},
    {"NoParamSection", [](const QString& f) { settings(f, "GCNT=Provider=SQLite;Data Source=store.db\r\n"); }, 1,
     {"connection string: FAILED", "cause: the file has no section [PARAM]"}},
    {"NoConnectionString", [](const QString& f) { settings(f, "[PARAM]\r\nCustName=Store\r\n"); }, 1,
     {"connection string: FAILED", "cause: section [PARAM] has no key GCNT"}},
    {"UnknownProvider",
     [](const QString& f) { settings(f, "[PARAM]\r\nGCNT=Provider=Frobnicator;Data Source=x;Pwd=" + kSecret.toUtf8() + "\r\n"); },
     1, {"connection string: Provider=Frobnicator;Data Source=x;Pwd=***", "provider: FAILED", "cause: unknown provider \"Frobnicator\"", "SQLite"}},
    {"StoreFileMissing",
     [](const QString& f) { settings(f, "[PARAM]\r\nGCNT=Provider=SQLite;Data Source=missing.db\r\n"); }, 1,
     {"provider: SQLite", "store: FAILED", "cause: ", "ConnectADO", "check: failed at \"store\""}},
    {"ServerDown",
     [](const QString& f) {
         // Nothing listens on port 1 of the loopback: the connection is refused at once.
         settings(f, "[PARAM]\r\nGCNT=Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=1;Database=pos;Uid=pos;Pwd="
                         + kSecret.toUtf8() + "\r\n");
     },
     1, {"provider: MSDASQL", "store: FAILED", "cause: ", "refused", "ConnectADO"}},
    {"NoCatalogue", [](const QString& f) {
         soundFolder(f);
         ASSERT_TRUE(QFile::remove(QDir(f).filePath(QStringLiteral("KVMSG.MDB"))));
     },
     1, {"store: opened", "message catalogue: FAILED", "cause: Error Open MSGDB:", "KVMSG.MDB"}},
};

class Check : public ::testing::TestWithParam<Case> {};

TEST_P(Check, NamesEachStepAndTheCauseOfTheFirstFailure)
{
    const Case& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    c.make(folder.path());
    if (::testing::Test::HasFatalFailure()) return;

    const Outcome run =
        RunWithoutDisplay(QStringLiteral(BREVIX_EXECUTABLE), {QStringLiteral("--folder"), folder.path(), QStringLiteral("--check")});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    qsizetype at = 0;
    for (const QString& part : c.lines) {
        const qsizetype found = run.out.indexOf(part, at);
        EXPECT_GE(found, 0) << "\"" << part.toStdString() << "\" (in order) missing from:\n" << run.out.toStdString();
        if (found >= 0) at = found + part.size();
    }
    EXPECT_FALSE(run.out.contains(kSecret) || run.err.contains(kSecret)) << "a password in the clear";
    // The window's boxes go nowhere: nothing waits for an answer, nothing is shown.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, Check, ::testing::ValuesIn(kCases), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brevix::test::e2e
