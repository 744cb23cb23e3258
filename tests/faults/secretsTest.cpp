// The database password, whether it stands in the settings' connection string, is typed into the
// password question or comes from the question's default setting, appears in no file the program
// writes (error log, activity log, grid layout file) and in no box or prompt it shows: when the
// connection fails, and when the connection works and the store's statements fail.
#include "faultsFixture.h"

#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "platform/codePage.h"
#include "sampleStore.h"

#include <QDir>
#include <QFile>
#include <iostream>

namespace brevix::test::faults {
namespace {

const QString kTyped = QStringLiteral("Typed;S3cret{42}");
const QString kDefault = QStringLiteral("Dflt-S3cret-4711");
const QString kInString = QStringLiteral("Str1ng-S3cret-99");

struct Secret {
    std::string name;
    bool needsServer;
    QString gcnt;          // the settings' connection string ("<pg>": the test database's)
    QString answer;        // answer to the password question, when it is asked
    QStringList secrets;   // texts that must appear nowhere
    bool connects;
};

void PrintTo(const Secret& value, std::ostream* os) { *os << value.name; }

const QString kSqlServer = QStringLiteral("Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=POS;User ID=sa");

const std::vector<Secret> kSecrets = {
    {"TypedPasswordServerUnreachable", false, kSqlServer, kTyped, {kTyped, kDefault}, false},
    {"DefaultPasswordServerUnreachable", false, kSqlServer, kDefault, {kDefault}, false},
    {"PasswordInStringServerUnreachable", false,
     QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=pos;Uid=pos;Pwd=") + kInString,
     QString(), {kInString}, false},
    {"PasswordInStringStatementsFail", true, QStringLiteral("<pg>"), QString(), {kInString}, true},
};

class Secrets : public StartUpTest, public ::testing::WithParamInterface<Secret> {
protected:
    // Every text of the run that could carry the password, but the settings file and the store.
    QStringList shown() const
    {
        QStringList texts;
        for (const BoxRecord& box : prompts.boxes) texts << box.text << box.caption;
        for (const InputRecord& input : prompts.inputs) texts << input.prompt << input.title;
        return texts;
    }
};

TEST_P(Secrets, PasswordInNoLogAndNoReport)
{
    const Secret& s = GetParam();
    if (s.needsServer) BREVIX_REQUIRE_PG();
    std::unique_ptr<PgDatabase> pg;
    sample::FolderSpec spec;
    spec.folder = folder.path();
    spec.store.day = QDate(2024, 1, 2);
    spec.store.bills = 4;
    if (s.needsServer) {
        pg = std::make_unique<PgDatabase>();
        ASSERT_TRUE(pg->isReady());
        spec.odbc = pg->odbcString();
    }
    ASSERT_NO_THROW(sample::createProgramFolder(spec));
    // The settings' connection string, with its password.
    QString gcnt = s.gcnt;
    if (s.needsServer) {
        ConnectionString cs(QStringLiteral("Provider=MSDASQL;") + pg->odbcString());
        cs.set(QStringLiteral("Pwd"), kInString);
        gcnt = cs.toOdbc();
    }
    folder.writeFile(QStringLiteral("brevix.ini"),
                     ToCodePage(QStringLiteral("[PARAM]\r\nGCNT=") + gcnt + QStringLiteral("\r\nDBPasswordDefault=") + kDefault
                                + QStringLiteral("\r\n")));
    if (!s.answer.isEmpty()) prompts.answerInput(s.answer);

    startUp();
    ASSERT_TRUE(window);
    EXPECT_EQ(gCNT && gCNT->isOpen(), s.connects);
    if (s.connects) {
        // A correction goes through: the journal keeps the store it ran on.
        ASSERT_GT(window->fgList->rows(), 2);
        window->fgList->setRow(1);
        prompts.answerBox(MsgResult::Yes);
        window->cmdDelete_Click();
        EXPECT_TRUE(folderFiles().contains(QStringLiteral("brevix.JNL")));
        // The store's statements fail on a working connection: the list loads and a correction.
        gCNT->execute(QStringLiteral("DROP TABLE ORDERI"));
        gCNT->execute(QStringLiteral("DROP TABLE xxNo"));
        window->ShowCheck();
        ASSERT_GT(window->fgList->rows(), 1);
        window->fgList->setRow(1);
        window->cmdDelete_Click();   // what goes with the bill can't be counted
        EXPECT_GE(prompts.boxes.size(), 3u);
    }
    prompts.answerBox(MsgResult::Yes);
    window->cmdExit_Click();

    // The question was asked where the string carries no password, masked.
    ASSERT_EQ(prompts.inputs.size(), s.answer.isEmpty() ? 0u : 1u);
    if (!s.answer.isEmpty()) {
        EXPECT_TRUE(prompts.inputs.front().masked);
        EXPECT_EQ(prompts.inputs.front().defaultText, kDefault);
    }
    const QMap<QString, QByteArray> files = folderFiles();
    const QString log = FromCodePage(files.value(QStringLiteral("brevix.ERR")));
    if (!s.connects) {
        EXPECT_TRUE(log.contains(QStringLiteral("(ConnectADO)"))) << log.toStdString();
    }
    EXPECT_FALSE(prompts.boxes.empty());

    int looked = 0;
    for (const QString& secret : s.secrets) {
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (it.key() == QLatin1String("brevix.ini") || it.key() == QLatin1String("store.db")) continue;
            ++looked;
            EXPECT_FALSE(it.value().contains(secret.toUtf8())) << it.key().toStdString();
            EXPECT_FALSE(it.value().contains(ToCodePage(secret))) << it.key().toStdString();
        }
        for (const QString& text : shown()) EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
    EXPECT_TRUE(files.contains(QStringLiteral("brevix.ERR")));
    EXPECT_TRUE(files.contains(QStringLiteral("Fgbrevix.Fmt")));
    std::cout << "[ faults ] " << s.name << ": " << looked << " file looks, " << shown().size()
              << " box and prompt texts, no password\n";
}

INSTANTIATE_TEST_SUITE_P(Connection, Secrets, ::testing::ValuesIn(kSecrets),
                         [](const ::testing::TestParamInfo<Secret>& info) { return info.param.name; });

}  // namespace
}  // namespace brevix::test::faults
