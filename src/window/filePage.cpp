// The file page: choose a file with the file-open dialog and open it with the program the desktop
// associates with it.
#include "window/fmBrevix.h"

#include "platform/errorLog.h"
#include "platform/programFolders.h"
#include "platform/programInfo.h"
#include "platform/prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

#include <algorithm>

namespace brevix {

namespace {

// Result codes of ShellOpenFile, in the shell's manner: above 32 is success.
constexpr int kShellOpened = 33;
constexpr int kShellFileNotFound = 2;

// Makes folder the process's current folder while it lives, so that the program the desktop
// starts for a document begins in that folder; the previous current folder comes back after.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const QString& folder) : previous_(QDir::currentPath())
    {
        changed_ = QDir::setCurrent(folder);
    }
    ~CurrentFolderScope()
    {
        if (changed_) QDir::setCurrent(previous_);
    }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    QString previous_;
    bool changed_ = false;
};

}  // namespace

void fmBrevix::elaSelectFile_Click()
{
    Reported(QStringLiteral("elaSelectFile_Click"), [&] {
        const QString chosen = prompts().openFileDialog(
            DataFolder(), QStringLiteral("txt檔案(*.txt)|*.txt|All Files (*.*)|*.*|"));
        if (chosen.isEmpty()) return;
        txtFile->setText(chosen);
    });
}

void fmBrevix::cmdViewFile_Click()
{
    Reported(QStringLiteral("cmdViewFile_Click"), [&] { ShellOpenFile(txtFile->text()); });
}

int ShellOpenFile(const QString& file)
{
    // An empty name would resolve to a folder and open a file manager; the shell opens nothing
    // for it.
    if (file.isEmpty()) return kShellFileNotFound;
    QString folder = GetPath(file);
    QString fullPath;
    if (folder.isEmpty()) {
        // A bare file name is looked for in the working folder, the folder of the settings.
        folder = DataFolder();
        fullPath = QDir(folder).absoluteFilePath(file);
    } else {
        fullPath = QFileInfo(file).absoluteFilePath();
    }
    if (!QFileInfo::exists(fullPath)) return kShellFileNotFound;
    CurrentFolderScope inFolder(folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fullPath)) ? kShellOpened : kShellFileNotFound;
}

QString GetPath(const QString& path)
{
    QString result;
    Reported(QStringLiteral("GetPath"), [&] {
        const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        if (at > 0) result = path.left(at);
    });
    return result;
}

}  // namespace brevix
