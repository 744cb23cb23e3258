// The file dialog's filter: the form "name(*.ext)|*.ext|..." reaches Qt's dialog with the
// descriptions shown as written and every pattern list applied.
#include "controls/qtPrompts.h"

#include <QComboBox>
#include <QFileDialog>
#include <gtest/gtest.h>

namespace brevix {
namespace {

// Description and pattern alternate between pipes, and a trailing pipe adds nothing. Semicolons
// between patterns become spaces, "*.*" becomes "*", and an empty filter gives an empty string.
TEST(QtPrompts, FileFilterInQtForm)
{
    const struct {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"txt檔案(*.txt)|*.txt|All Files (*.*)|*.*|", "txt檔案(*.txt) (*.txt);;All Files (*.*) (*)"},
        {"Pictures|*.bmp;*.jpg", "Pictures (*.bmp *.jpg)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;
}

TEST(QtPrompts, DialogShowsTheDescriptionsAsWritten)
{
    QFileDialog dialog;
    // HideNameFilterDetails drops the appended pattern part from the labels; the non-native dialog
    // is needed for its combo box to exist.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QtFileFilter(QStringLiteral("txt檔案(*.txt)|*.txt|All Files (*.*)|*.*|")));
    EXPECT_EQ(dialog.nameFilters(),
              QStringList({QStringLiteral("txt檔案(*.txt) (*.txt)"), QStringLiteral("All Files (*.*) (*)")}));
    // The non-native dialog's file-type combo is found by its object name to read the labels
    // actually shown.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), QStringLiteral("txt檔案(*.txt)"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("All Files (*.*)"));
}

}  // namespace
}  // namespace brevix
