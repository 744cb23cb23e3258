// Start-up on a damaged program folder: a settings file that is garbage, empty, several megabytes
// long or a folder; a catalogue or a store file that is no database; logs and the grid layout file
// that cannot be written. Each fault gives the errors the start-up routines give for it, and the
// start-up goes on to the shown window, which still ends through the exit command.
#include "faultsFixture.h"

#include "controls/flexGrid.h"
#include "db/literals.h"
#include "db/odbcDrivers.h"
#include "db/providerDrivers.h"
#include "platform/codePage.h"
#include "platform/programInfo.h"
#include "platform/userSettings.h"
#include "sampleStore.h"
#include "startup/settings.h"
#include "startup/storeParameters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>

namespace brevix::test::faults {
namespace {

const QDate kDay(2024, 1, 2);
constexpr int kBills = 6;

// Without a store: the store parameters end at their first read, and each load of the bill page
// reports its query on the closed connection.
const QStringList kNoStoreBoxes = {QStringLiteral("fdQorm_InitQorm"), QStringLiteral("LoadFG"),
                                   QStringLiteral("fmBrevix_ShowCheck")};
const QStringList kNoStoreLog = {QStringLiteral("ConnectADO"), QStringLiteral("getParamValue"),
                                 QStringLiteral("fdQorm_InitQorm"), QStringLiteral("LoadFG"),
                                 QStringLiteral("fmBrevix_ShowCheck")};

struct FolderFault {
    std::string name;
    std::function<void(const TempProgramFolder&)> damage;
    QStringList boxes;          // box names in order (BoxName); "<catalogue>" stands for the catalogue's path
    bool listed;                // the day's bills are listed
    QStringList errorLog;       // routines the error log names, in order; empty when it can't be written
    QString boxMentions;        // text that one of the boxes holds (the cause), when not empty
};

void PrintTo(const FolderFault& value, std::ostream* os) { *os << value.name; }

void Replace(const TempProgramFolder& folder, const QString& name, const QByteArray& bytes)
{
    QFile::remove(folder.file(name));
    folder.writeFile(name, bytes);
}

void MakeFolder(const TempProgramFolder& folder, const QString& name)
{
    QFile::remove(folder.file(name));
    ASSERT_TRUE(QDir(folder.path()).mkdir(name)) << name.toStdString();
}

QByteArray Garbage(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(7);
    for (char& b : bytes) b = static_cast<char>(random.bounded(256));
    return bytes;
}

// The real settings with a customer name of 3 MB and 3 MB of other sections after them.
QByteArray HugeSettings(const TempProgramFolder& folder)
{
    QByteArray text = folder.readFile(QStringLiteral("brevix.ini"));
    text.replace("CustName=", "CustName=" + ToCodePage(QStringLiteral("大")).repeated(1'500'000) + "\r\nOldName=");
    text += "[OTHER]\r\n";
    for (int i = 0; text.size() < 6'000'000; ++i) text += "Key" + QByteArray::number(i) + "=" + QByteArray(40, 'v') + "\r\n";
    return text;
}

const std::vector<FolderFault>& FolderFaults()
{
    static const std::vector<FolderFault> faults = {
        {"Intact", [](const TempProgramFolder&) {}, {}, true, {}, {}},
        {"SettingsGarbage", [](const TempProgramFolder& f) { Replace(f, QStringLiteral("brevix.ini"), Garbage(200'000)); },
         kNoStoreBoxes, false,
         kNoStoreLog,
         QStringLiteral("closed")},
        {"SettingsEmpty", [](const TempProgramFolder& f) { Replace(f, QStringLiteral("brevix.ini"), QByteArray()); },
         kNoStoreBoxes, false,
         kNoStoreLog,
         {}},
        // The cut customer name is logged, without its value.
        {"SettingsHuge", [](const TempProgramFolder& f) { Replace(f, QStringLiteral("brevix.ini"), HugeSettings(f)); },
         {}, true, {QStringLiteral("ReadIni")}, {}},
        {"SettingsIsAFolder", [](const TempProgramFolder& f) { MakeFolder(f, QStringLiteral("brevix.ini")); },
         kNoStoreBoxes, false,
         kNoStoreLog,
         {}},
        {"CatalogueNotADatabase",
         [](const TempProgramFolder& f) { Replace(f, QStringLiteral("KVMSG.MDB"), "Standard Jet DB? no: a text file\r\n"); },
         {QStringLiteral("InitMsgDB")}, true, {QStringLiteral("InitMsgDB")}, AccessOdbcDriver(InstalledOdbcDrivers())},
        {"CatalogueIsAFolder", [](const TempProgramFolder& f) { MakeFolder(f, QStringLiteral("KVMSG.MDB")); },
         {QStringLiteral("<catalogue>")}, true, {}, {}},
        {"StoreNotADatabase", [](const TempProgramFolder& f) { Replace(f, QStringLiteral("store.db"), Garbage(64 * 1024)); },
         {QStringLiteral("fdQorm_InitQorm"), QStringLiteral("LoadFG"), QStringLiteral("fmBrevix_ShowCheck")}, false,
         {QStringLiteral("getParamValue"), QStringLiteral("fdQorm_InitQorm"), QStringLiteral("LoadFG"), QStringLiteral("fmBrevix_ShowCheck")},
         QStringLiteral("not a database")},
        // The logs and the layout file can't be files; a catalogue that is no database makes a report
        // and a customer display port that can't be opened a line for the activity log.
        {"LogsAndLayoutUnwritable",
         [](const TempProgramFolder& f) {
             MakeFolder(f, QStringLiteral("brevix.ERR"));
             MakeFolder(f, QStringLiteral("brevix.LOG"));
             MakeFolder(f, QStringLiteral("Fgbrevix.Fmt"));
             Replace(f, QStringLiteral("KVMSG.MDB"), "no database");
             SaveSetting(kQormApp, QStringLiteral("CD"), QStringLiteral("CDtype"), QStringLiteral("LCD"));
             SaveSetting(kQormApp, QStringLiteral("CD"), QStringLiteral("CDport"), QStringLiteral("COMX"));
         },
         {QStringLiteral("InitMsgDB")}, true, {}, {}},
    };
    return faults;
}

class StartUpFaults : public StartUpTest, public ::testing::WithParamInterface<FolderFault> {};

TEST_P(StartUpFaults, ClearErrorsAndTheWindowComesUp)
{
    const FolderFault& fault = GetParam();
    sample::FolderSpec spec;
    spec.folder = folder.path();
    spec.store.day = kDay;
    spec.store.bills = kBills;
    spec.store.neighbourBills = 1;
    ASSERT_NO_THROW(sample::createProgramFolder(spec));
    fault.damage(folder);
    if (HasFatalFailure()) return;

    startUp();

    QStringList boxes = fault.boxes;
    boxes.replaceInStrings(QStringLiteral("<catalogue>"), QStringLiteral("Error Open MSGDB:")
                                                               + QDir::toNativeSeparators(folder.file(QStringLiteral("KVMSG.MDB"))));
    EXPECT_EQ(BoxNames(prompts.boxes), boxes);
    if (!fault.boxMentions.isEmpty()) {
        bool mentioned = false;
        for (const BoxRecord& box : prompts.boxes) mentioned = mentioned || box.text.contains(fault.boxMentions);
        EXPECT_TRUE(mentioned) << fault.boxMentions.toStdString() << " in none of the boxes";
    }
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->fgList->rows(), fault.listed ? kBills + 1 : 1);

    // The error log names the failing routines in order, one record each.
    const QString log = FromCodePage(folder.readFile(QStringLiteral("brevix.ERR")));
    QStringList logged;
    for (const QString& part : log.split(QStringLiteral("處理程序: ("), Qt::SkipEmptyParts).mid(1))
        logged << part.section(QLatin1Char(')'), 0, 0).section(QLatin1Char('\r'), 0, 0);
    EXPECT_EQ(logged, fault.errorLog) << log.toStdString();

    if (fault.name == "SettingsHuge") {
        EXPECT_EQ(ToCodePage(gCustName).size(), 126) << "cut to 127 bytes without half a character";
        EXPECT_EQ(gCalendar, QStringLiteral("YYYY/MM/DD"));
    }

    // The exit still ends the program, whether or not the layout file can be written.
    prompts.answerBox(MsgResult::Yes);
    window->cmdExit_Click();
    EXPECT_EQ(ending.endedWith, 0);
    EXPECT_EQ(QFileInfo(GridLayoutFile()).isFile(), fault.name != "LogsAndLayoutUnwritable");
}

INSTANTIATE_TEST_SUITE_P(ProgramFolder, StartUpFaults, ::testing::ValuesIn(FolderFaults()),
                         [](const ::testing::TestParamInfo<FolderFault>& info) { return info.param.name; });

}  // namespace
}  // namespace brevix::test::faults
