// The store on the PostgreSQL test server reached through the other forms of ODBC string a store
// really has, none of which names a "Data Source": a string without a data source name that gives
// psqlODBC its host as "Servername", a file DSN beside the program, and a driver with only a
// database. Each one opens from the settings as the start-up opens it, and the window lists the day.
#include "window/windowFixture.h"

#include "storeStringForms.h"
#include "support/pgDatabase.h"

#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"
#include "db/connectionString.h"

#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <optional>

namespace brevix::test::mainwindow {
namespace {

// Puts an environment variable for the driver's client library and takes it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name)) previous_ = qEnvironmentVariable(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (previous_) qputenv(name_, previous_->toLocal8Bit());
        else qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QString> previous_;
};

std::vector<StringForm> Forms()
{
    std::vector<StringForm> forms = {
        {"Servername",
         [](const Server& s, const TempProgramFolder&) {
             return QStringLiteral("Provider=MSDASQL;Driver={%1};Servername=%2;Port=%3;Database=%4;Uid=%5")
                        .arg(s.driver, s.host, s.port, s.database, s.user)
                 + PasswordPart(s);
         },
         [](const Server& s) { return s.host; }},
        // Written as Windows writes a file DSN, CR LF lines; named relative to the program folder.
        {"FileDsn",
         [](const Server& s, const TempProgramFolder& folder) {
             const QString text = QStringLiteral("[ODBC]\r\nDRIVER=%1\r\nServername=%2\r\nPort=%3\r\nDatabase=%4\r\n"
                                                 "Uid=%5\r\nPwd=%6\r\n")
                                      .arg(s.driver, s.host, s.port, s.database, s.user, s.password);
             folder.writeFile(QStringLiteral("store.dsn"), text.toUtf8());
             return QStringLiteral("Provider=MSDASQL;FILEDSN=store.dsn");
         },
         [](const Server&) { return QStringLiteral("store.dsn"); }},
    };
    for (StringForm& form : FormsWithTheServerFromTheEnvironment()) forms.push_back(std::move(form));
    return forms;
}

class StoreStringTest : public MainWindowTest, public ::testing::WithParamInterface<StringForm> {
protected:
    void SetUp() override { BREVIX_REQUIRE_PG(); }
};

TEST_P(StoreStringTest, OpensFromTheSettingsAndTheWindowListsTheDay)
{
    const StringForm& form = GetParam();
    ASSERT_TRUE(openStore(Backend::PostgreSQL, 12));
    const ConnectionString admin(PgDatabase::adminOdbcString());
    const Server server{admin.value(QStringLiteral("Driver")), admin.value(QStringLiteral("Server")),
                        admin.value(QStringLiteral("Port")),   admin.value(QStringLiteral("Uid")),
                        admin.value(QStringLiteral("Pwd")),    store->serverDatabase()};
    ASSERT_FALSE(server.host.isEmpty());

    // The store that openStore opened gives way to the one the setting names.
    gCNT.reset();
    const QString setting = form.setting(server, folder);
    writeSettingsOnly({{QStringLiteral("GCNT"), setting}});
    std::optional<ScopedEnv> host, port;
    if (form.serverFromEnvironment) {
        host.emplace("PGHOST", server.host);
        port.emplace("PGPORT", server.port);
    }
    connect();
    ASSERT_EQ(gConnStr, setting) << "the setting was read whole";
    ASSERT_TRUE(gCNT && gCNT->isOpen()) << ErrorLog().toStdString();
    EXPECT_TRUE(prompts.inputs.empty());
    EXPECT_EQ(gSqlNow, QStringLiteral("now()"));
    EXPECT_EQ(gDBName, QString());

    fmBrevix& w = showWindow();
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxTexts().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("mgr01"));
    EXPECT_EQ(w.lblStatus->toolTip(), form.dataSource(server));
    EXPECT_EQ(w.lblMode->text(), QString());
    EXPECT_EQ(w.txtOPDate->text(), QStringLiteral("2024/01/02"));
    QStringList bills;
    for (int serial = 1; serial <= 12; ++serial) bills << sample::billNumber(kBillDay, serial);
    EXPECT_EQ(ColumnTexts(*w.fgList, 1), bills);
    EXPECT_EQ(w.txtNoNext->text(), QString::number(summary.nextBill));
    EXPECT_FALSE(w.tabPage->isTabEnabled(2));
    EXPECT_TRUE(ErrorLog().isEmpty()) << ErrorLog().toStdString();
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, StoreStringTest, ::testing::ValuesIn(Forms()),
                         [](const ::testing::TestParamInfo<StringForm>& info) { return info.param.name; });

}  // namespace
}  // namespace brevix::test::mainwindow
