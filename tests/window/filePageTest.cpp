// The file page: choosing a file through the file dialog, opening it with the desktop's program,
// and the folder part of a path.
#include "window/windowFixture.h"

#include "controls/elasticPanel.h"
#include "platform/programInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

namespace brevix::test {

// Stands in for the desktop's opener of local files: records what it was asked to open and the
// current folder at that moment (the folder the started program would begin in).
class FileOpener : public QObject {
    Q_OBJECT
public:
    FileOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FileOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;
    QStringList folders;

public Q_SLOTS:
    void open(const QUrl& url)
    {
        urls << url;
        folders << QDir::currentPath();
    }
};

namespace {

TEST(FilePage, GetPathGivesTheFolderPart)
{
    ScriptedPrompts prompts;   // any report would be an unscripted box
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\data\\day.txt", "C:\\data"},
        {"C:/data/day.txt", "C:/data"},
        {"day.txt", ""},
        {"", ""},
        {"\\day.txt", ""},
        {"/day.txt", ""},
        {"C:\\data\\", "C:\\data"},
        {"/srv/pos/log\\day.txt", "/srv/pos/log"},
        {"/srv/pos\\log/day.txt", "/srv/pos\\log"},
        {"sub/", "sub"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(GetPath(QString::fromLatin1(path)), QString::fromLatin1(folder)) << path;
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST(FilePage, ShellOpenFileOpensInTheFileFolderOrTheProgramFolder)
{
    ScriptedPrompts prompts;
    TempProgramFolder program;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir(QStringLiteral("day")));
    const QString dayFile = elsewhere.path() + QStringLiteral("/day/報表.txt");
    const QString bareFile = QStringLiteral("notes.txt");
    QFile(dayFile).open(QIODevice::WriteOnly);
    QFile(program.file(bareFile)).open(QIODevice::WriteOnly);
    const QString before = QDir::currentPath();

    struct Case {
        QString file;
        int result;
        QString opened;   // empty: nothing opened
        QString folder;
    };
    const Case cases[] = {
        {dayFile, 33, dayFile, elsewhere.path() + QStringLiteral("/day")},
        {bareFile, 33, program.file(bareFile), program.path()},
        {elsewhere.path() + QStringLiteral("/day/missing.txt"), 2, {}, {}},
        {QStringLiteral("missing.txt"), 2, {}, {}},
        {QString(), 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        FileOpener opener;
        EXPECT_EQ(ShellOpenFile(c.file), c.result);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opener.urls.isEmpty());
            continue;
        }
        ASSERT_EQ(opener.urls.size(), 1);
        EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(c.opened));
        EXPECT_EQ(QDir(opener.folders[0]).canonicalPath(), QDir(c.folder).canonicalPath());
        EXPECT_EQ(QDir::currentPath(), before);
    }
    EXPECT_TRUE(prompts.boxes.empty());
}

using mainwindow::MainWindowTest;

TEST_F(MainWindowTest, TheFilePageChoosesAndOpensAFile)
{
    fmBrevix page;
    const QString filter = QStringLiteral("txt檔案(*.txt)|*.txt|All Files (*.*)|*.*|");

    // Cancelled with nothing chosen before: the box stays empty.
    prompts.answerFile(QString());
    QTest::mouseClick(page.elaSelectFile, Qt::LeftButton);
    EXPECT_TRUE(page.txtFile->text().isEmpty());
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    EXPECT_EQ(prompts.fileDialogs[0], ProgramFolder() + QLatin1Char('|') + filter);

    const QString chosen = folder.file(QStringLiteral("day.txt"));
    folder.writeFile(QStringLiteral("day.txt"), "bill list\r\n");
    prompts.answerFile(chosen);
    QTest::mouseClick(page.elaSelectFile, Qt::LeftButton);
    EXPECT_EQ(page.txtFile->text(), chosen);

    // Cancelled later: the chosen file stays.
    prompts.answerFile(QString());
    page.elaSelectFile_Click();
    EXPECT_EQ(page.txtFile->text(), chosen);

    FileOpener opener;
    page.cmdViewFile_Click();
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(chosen));

    // A file that can't be opened shows nothing.
    page.txtFile->setText(folder.file(QStringLiteral("gone.txt")));
    page.cmdViewFile_Click();
    EXPECT_EQ(opener.urls.size(), 1);
    EXPECT_TRUE(prompts.boxes.empty());
}

}  // namespace
}  // namespace brevix::test

#include "filePageTest.moc"
