// The exit command and the close request: the question, the grid layout file and the end.
#include "window/windowFixture.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "platform/programInfo.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace brevix::test::mainwindow {
namespace {

// Opens a SQLite store and shows the window; the bill list then holds five rows, the header
// included.
class ExitTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openStore(Backend::SQLite, 4));
        showWindow();
        ASSERT_EQ(window->fgList->rows(), 5);
        // A caption set in advance shows whether the exit clears the message panel.
        window->elaMsg->setCaption(QStringLiteral("message"));
    }

    // Expects exactly one box: the exit question with Yes and No under the given caption.
    void expectQuestion() const
    {
        ASSERT_EQ(prompts.boxes.size(), 1u);
        const BoxRecord& box = prompts.boxes[0];
        EXPECT_EQ(box.text, QStringLiteral("確定要離開嗎?"));
        EXPECT_EQ(box.caption, QStringLiteral("Mendora"));
        EXPECT_EQ(box.icon, MsgIcon::Information);
        EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    }

    // The layout file in the temporary program folder; whether it exists shows whether the layout
    // was saved.
    QString layoutFile() const { return folder.file(QStringLiteral("Fgbrevix.Fmt")); }
};

TEST_F(ExitTest, NoLeavesTheListAndWritesNothing)
{
    prompts.answerBox(MsgResult::No);
    QTest::mouseClick(window->cmdExit, Qt::LeftButton);
    expectQuestion();
    // Even on No the panel is cleared, while the list, the file and the program's end stay
    // untouched.
    EXPECT_EQ(window->elaMsg->caption(), QString());
    EXPECT_EQ(window->fgList->rows(), 5);
    EXPECT_FALSE(QFile::exists(layoutFile()));
    EXPECT_FALSE(ending.endedWith.has_value());
}

TEST_F(ExitTest, YesWritesTheHeaderRowOnlyOverAnOlderFileAndEnds)
{
    // An older, longer file checks that the save replaces its whole content rather than writing
    // over its start.
    folder.writeFile(QStringLiteral("Fgbrevix.Fmt"), "an older layout that is longer than nothing at all");
    prompts.answerBox(MsgResult::Yes);
    window->cmdExit_Click();

    expectQuestion();
    ASSERT_TRUE(ending.endedWith.has_value());
    EXPECT_EQ(*ending.endedWith, 0);
    // The list is cut to its header row before the layout is saved, so the file holds no bills.
    EXPECT_EQ(window->fgList->rows(), 1);

    // The file holds the layout and the one header row, none of the bills.
    QFile file(layoutFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(saved.contains(QStringLiteral("an older layout")));
    EXPECT_TRUE(saved.contains(QStringLiteral("帳單號")));
    EXPECT_TRUE(saved.contains(QStringLiteral("結帳金額")));
    EXPECT_FALSE(saved.contains(sample::billNumber(kBillDay, 1)));

}

TEST_F(ExitTest, YesEndsEvenWhenTheLayoutFileCannotBeWritten)
{
    // A program "folder" that is a regular file: nothing can be written below it.
    folder.writeFile(QStringLiteral("not-a-folder"), "x");
    // Pointing the program location at a regular file makes the layout write fail. It is restored
    // right after the command.
    SetProgramLocationForTests(folder.file(QStringLiteral("not-a-folder")), QStringLiteral("brevix"));
    prompts.answerBox(MsgResult::Yes);
    window->cmdExit_Click();
    SetProgramLocationForTests(folder.path(), QStringLiteral("brevix"));

    expectQuestion();
    ASSERT_TRUE(ending.endedWith.has_value());
    EXPECT_EQ(*ending.endedWith, 0);
    // The failed write is neither shown nor logged, and the program still ends with code 0.
    EXPECT_EQ(ErrorLog(), QString()) << "the exit reports nothing";
}

TEST_F(ExitTest, CloseBoxAsksTheSameQuestionAndNoKeepsTheWindowOpen)
{
    prompts.answerBox(MsgResult::No);
    // close returns false when the close event is ignored, so answering No keeps the window open.
    EXPECT_FALSE(window->close());
    expectQuestion();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->elaMsg->caption(), QString());
    EXPECT_FALSE(QFile::exists(layoutFile()));
    EXPECT_FALSE(ending.endedWith.has_value());

    // The second close, answered Yes, saves the layout and ends the program.
    prompts.answerBox(MsgResult::Yes);
    window->close();
    EXPECT_TRUE(ending.endedWith.has_value());
    EXPECT_TRUE(QFile::exists(layoutFile()));
}

}  // namespace
}  // namespace brevix::test::mainwindow
