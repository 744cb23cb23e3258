// The program as the Debian package installs it (BREVIX_INSTALLED_PROGRAM, /usr/bin/brevix; the
// test command installs the package it built, runs this, and purges the package again). Its
// command line answers without a display; on the virtual display it reads a user's own settings
// from a temporary XDG_CONFIG_HOME that names a SQLite store beside them, takes the catalogue
// installed with it, works a deletion asked in Chinese (是/否), and writes its journal, logs and
// grid layout file into a temporary XDG_STATE_HOME and nowhere else.
#include "e2e/desktop.h"
#include "e2e/windowPlaces.h"

#include "sampleStore.h"
#include "startup/storeParameters.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

namespace brevix::test::e2e {
namespace {

const QDate kDay(2024, 3, 31);
constexpr int kBills = 6;
const QString kSecret = QStringLiteral("not-for-others");

QString InstalledProgram() { return qEnvironmentVariable("BREVIX_INSTALLED_PROGRAM"); }

TEST(InstalledProgram, CommandLineAnswersWithoutADisplay)
{
    ASSERT_FALSE(InstalledProgram().isEmpty()) << "BREVIX_INSTALLED_PROGRAM is not set (scripts/test.sh sets it)";
    const Outcome version = RunWithoutDisplay(InstalledProgram(), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("brevix " BREVIX_PROJECT_VERSION "\n"));
    const Outcome help = RunWithoutDisplay(InstalledProgram(), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--folder", "--config", "--help", "--version"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    const Outcome unknown = RunWithoutDisplay(InstalledProgram(), {QStringLiteral("--frobnicate")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown option --frobnicate"))) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.out.isEmpty());
}

// The number of pixels whose colour differs between two pictures of one size.
qint64 Difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if ((p[col] & 0xFFFFFF) != (q[col] & 0xFFFFFF)) ++differing;
    }
    return differing;
}

// A picture of the program's question box as this process draws it with the same Qt, fonts and
// display: the same text, icon and buttons, with Qt's texts in Chinese or in English.
QImage QuestionBox(const QString& text, bool chinese)
{
    QTranslator translator;
    if (chinese) {
        EXPECT_TRUE(translator.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&translator);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Mendora"), text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.show();
    QCoreApplication::processEvents();
    const QImage picture = box.grab().toImage();
    box.hide();
    if (chinese) QCoreApplication::removeTranslator(&translator);
    return picture;
}

QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

mode_t Mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(InstalledProgram, WorksADeletionFromTheUsersSettingsAndWritesIntoTheUsersStateFolderOnly)
{
    const QString program = InstalledProgram();
    ASSERT_FALSE(program.isEmpty()) << "BREVIX_INSTALLED_PROGRAM is not set (scripts/test.sh sets it)";
    const QString display = qEnvironmentVariable("BREVIX_TEST_DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "BREVIX_TEST_DISPLAY is not set: no virtual display (scripts/test.sh starts one)";
    const Desktop desktop(display);
    QString missing;
    ASSERT_TRUE(desktop.toolsPresent(&missing)) << missing.toStdString();

    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    // Open to others, like a home folder of mode 0755: the settings' own bits decide who reads them.
    ASSERT_TRUE(QFile::setPermissions(user.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadOther | QFile::ExeOther));
    const QString config = user.filePath(QStringLiteral("config"));
    const QString settingsFolder = user.filePath(QStringLiteral("config/brevix"));
    const QString state = user.filePath(QStringLiteral("state"));
    const QString home = user.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));

    // The user's settings: a SQLite store named relative to them, no catalogue (the installed one
    // serves), and a password in a file every user may read.
    sample::FolderSpec spec;
    spec.folder = settingsFolder;
    spec.store.day = kDay;
    spec.store.bills = kBills;
    spec.store.neighbourBills = 0;
    ASSERT_NO_THROW(sample::createProgramFolder(spec));
    ASSERT_TRUE(QFile::remove(QDir(settingsFolder).filePath(QStringLiteral("KVMSG.MDB"))));
    const QString settings = QDir(settingsFolder).filePath(QStringLiteral("brevix.ini"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        ASSERT_TRUE(text.contains("Data Source=store.db\r\n"));
        text.replace("Data Source=store.db\r\n", "Data Source=store.db;Password=" + kSecret.toUtf8() + "\r\n");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    ASSERT_TRUE(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // A customer display on a port that can't be opened: a line for the activity log.
    {
        QSettings perUser(QDir(config).filePath(kQormApp + QStringLiteral(".conf")), QSettings::IniFormat);
        perUser.setValue(QStringLiteral("CD/CDtype"), QStringLiteral("LCD"));
        perUser.setValue(QStringLiteral("CD/CDport"), QStringLiteral("COMX"));
    }
    const QStringList configBefore = FilesUnder(config);
    const QStringList besideProgramBefore = QDir(QFileInfo(program).absolutePath()).entryList({QStringLiteral("brevix*")});

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QDir::rootPath());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, QStringList());
    ASSERT_TRUE(process.waitForStarted(kWaitMs));
    const auto stop = qScopeGuard([&] {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    });
    const qint64 pid = process.processId();
    const QString window = desktop.waitForWindow(pid, kMainWindow);
    ASSERT_FALSE(window.isEmpty()) << "no window came up";

    // The bill page, from the operation-date box; the first bill of the list.
    std::optional<QPoint> box;
    waitUntil([&] {
        box = centreOfColour(desktop.grab(window), kOPDateColour);
        return box.has_value();
    });
    ASSERT_TRUE(box.has_value()) << "the operation-date box is not on the screen";
    const QPoint origin = desktop.geometry(window).topLeft() + *box - centreOf(kOPDate);
    desktop.click(origin + pixels(kBillGrid.left + 1500, kBillGrid.top + 900));
    ASSERT_TRUE(desktop.focus(window));
    desktop.keys({QStringLiteral("ctrl+Home")});

    QSqlDatabase store = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("installed-store"));
    store.setDatabaseName(QDir(settingsFolder).filePath(QStringLiteral("store.db")));
    ASSERT_TRUE(store.open());
    const auto number = [&](const QString& sql, const QVariant& value = {}) {
        QSqlQuery query(store);
        query.prepare(sql);
        if (value.isValid()) query.addBindValue(value);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    };
    QString bill;
    {
        // Read and let go: an open read would keep the program from writing.
        QSqlQuery first(store);
        ASSERT_TRUE(first.exec(QStringLiteral("SELECT MIN(CheckNo) FROM OCHECK")) && first.next());
        bill = first.value(0).toString().trimmed();
    }
    const QString question = QStringLiteral("刪除帳單號碼:%1\n點單 %2 筆、明細 %3 筆、發票 %4 張")
                                 .arg(bill)
                                 .arg(number(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE CheckNo = ?"), bill))
                                 .arg(number(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE RefCheckNo = ?"), bill))
                                 .arg(number(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE CheckNo = ?"), bill));

    desktop.click(origin + centreOf(kDeleteButton));
    const QString questionBox = desktop.waitForWindow(pid, kBoxTitle);
    ASSERT_FALSE(questionBox.isEmpty()) << "no question before the deletion";
    // The box as the program shows it, against the same box drawn here with Qt's texts in Chinese
    // and in English: only the buttons tell the two apart, and the nearer one is what it reads.
    const QImage shown = desktop.grabSettled(questionBox);
    const QImage chinese = QuestionBox(question, true);
    const QImage english = QuestionBox(question, false);
    ASSERT_EQ(shown.size(), chinese.size()) << "the question is not the box drawn here";
    ASSERT_EQ(chinese.size(), english.size());
    const qint64 toChinese = Difference(shown, chinese);
    const qint64 toEnglish = Difference(shown, english);
    std::printf("question box: %lld pixels apart from the Chinese box, %lld from the English one\n",
                static_cast<long long>(toChinese), static_cast<long long>(toEnglish));
    EXPECT_LT(toChinese, toEnglish) << "the buttons do not read 是 and 否 (pixels apart: " << toChinese
                                    << " from the Chinese box, " << toEnglish << " from the English one)";

    const QString own = QDir(state).filePath(QStringLiteral("brevix"));
    const auto errorLog = [&] {
        QFile errors(QDir(own).filePath(QStringLiteral("brevix.ERR")));
        return errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString();
    };
    ASSERT_TRUE(answerBox(desktop, pid, QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return number(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG")) == 1; }))
        << "no audit record of the deletion; error log:\n" << errorLog().toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM OCHECK WHERE CheckNo = ?"), bill), 0);

    // Alt+Z and Yes end the program, which leaves its grid layout file.
    desktop.click(origin + pixels(kBillGrid.left + 1500, kBillGrid.top + 900));
    ASSERT_TRUE(desktop.focus(window));
    desktop.keys({QStringLiteral("alt+z")});
    ASSERT_TRUE(answerBox(desktop, pid, QStringLiteral("Return"))) << "no exit question";
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), 0);
    store.close();

    // Journal, logs and layout file in the user's state folder, private to the user; nothing new
    // among the settings (but the per-user store of the program's own values) or beside the program.
    // (The journal's SQLite companions, brevix.JNL-wal and -shm, may lie beside it.)
    QStringList written = FilesUnder(state);
    written.removeIf([](const QString& file) { return file.startsWith(QStringLiteral("brevix/brevix.JNL-")); });
    EXPECT_EQ(written, QStringList({QStringLiteral("brevix/Fgbrevix.Fmt"), QStringLiteral("brevix/brevix.ERR"),
                                    QStringLiteral("brevix/brevix.JNL"), QStringLiteral("brevix/brevix.LOG")}));
    EXPECT_EQ(Mode(own), mode_t(0700));
    EXPECT_EQ(Mode(state), mode_t(0700));
    QStringList configAfter = FilesUnder(config);
    configAfter.removeAll(kQormApp + QStringLiteral(".conf"));
    QStringList expectedConfig = configBefore;
    expectedConfig.removeAll(kQormApp + QStringLiteral(".conf"));
    EXPECT_EQ(configAfter, expectedConfig);
    EXPECT_EQ(QDir(QFileInfo(program).absolutePath()).entryList({QStringLiteral("brevix*")}), besideProgramBefore);

    // The warning about the readable password, masked.
    const QString errors = errorLog();
    EXPECT_TRUE(errors.contains(QStringLiteral("Password=***"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(settings)) << errors.toStdString();
    EXPECT_FALSE(errors.contains(kSecret)) << "the password in the clear";
}

}  // namespace
}  // namespace brevix::test::e2e
