#pragma once
// The main window: the head band, the tab strip with the bill page, the order page and the file
// page, and the status band. Control members carry the names the window's code and tests use;
// each is also the widget's Qt object name.
#include "window/correctionJournal.h"
#include "window/pageControl.h"

#include <QDate>
#include <QWidget>

#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace brevix {

class ElasticPanel;
class FlexGrid;
class IndexTab;
class Statement;
class frmHistory;

class fmBrevix : public QWidget {
    Q_OBJECT
public:
    explicit fmBrevix(QWidget* parent = nullptr);
    ~fmBrevix() override;

    // Shows the window; the first show runs the load handler (Form_Load) before it returns.
    void Show();

    // ---- controls -------------------------------------------------------------------------
    ElasticPanel* elaHead = nullptr;
    QLabel* lblHead[3] = {nullptr, nullptr, nullptr};
    IndexTab* tabPage = nullptr;
    ElasticPanel* elaSBar = nullptr;
    QLabel* lblMode = nullptr;
    ElasticPanel* elaMsg = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdExit = nullptr;
    // bill page (tab 0)
    QLineEdit* txtOPDate = nullptr;
    QLineEdit* txtNoNext = nullptr;
    FlexGrid* fgList = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdReset = nullptr;
    // order page (tab 1) and file page (tab 2): built when first shown or first read
    PageControl<FlexGrid> fg1{this, &fmBrevix::buildOrderPage};
    PageControl<QPushButton> cmdUpdateSeqNo{this, &fmBrevix::buildOrderPage};
    PageControl<QPushButton> cmdResetNextSeqNo{this, &fmBrevix::buildOrderPage};
    PageControl<QLineEdit> txtFile{this, &fmBrevix::buildFilePage};
    PageControl<ElasticPanel> elaSelectFile{this, &fmBrevix::buildFilePage};
    PageControl<QPushButton> cmdViewFile{this, &fmBrevix::buildFilePage};
    // pop-up menus: the bill grid's, and the order grid's (built with its page); both hold the
    // history item
    QMenu* pupFGMenu = nullptr;
    QAction* mnuFGReset = nullptr;
    PageControl<QMenu> pupFG1Menu{this, &fmBrevix::buildOrderPage};
    QAction* mnuHistory = nullptr;
    // the history window, once it was opened
    frmHistory* frmHist = nullptr;

    // ---- the operation date -----------------------------------------------------------------
    // The box txtOPDate shows the date; its value is kept beside the text and every list and
    // command reads the value, whatever the display pattern.
    void SetOpDate(const QDate& date, const QString& text);
    QDate OpDate() const { return opDate_; }

    // ---- routines ---------------------------------------------------------------------------
    void InitForm();
    void ShowCheck();
    void ShowOrder();

    // event handlers (also called directly by tests)
    void cmdExit_Click();
    void cmdDelete_Click();
    void cmdUpdate_Click();
    void cmdReset_Click();
    void cmdUpdateSeqNo_Click();
    void cmdResetNextSeqNo_Click();
    void tabPage_Switch(int newTab);
    void fgList_MouseDown(int button, const QPoint& position);
    void mnuFGReset_Click();
    void fg1_MouseDown(int button, const QPoint& position);
    // Opens the history window (the menu item, or Ctrl+Z).
    void mnuHistory_Click();
    void elaMsg_Click();
    void txtOPDate_DblClick();
    void elaSelectFile_Click();
    void cmdViewFile_Click();

    // True while a correction command runs; a second one does not start meanwhile.
    bool CommandRunning() const { return commandRunning_; }

    // ---- the history of corrections (undo.cpp) ------------------------------------------------
    // The corrections of the operation date on this store, newest first in the journal's order:
    // the journal's entries that did not fail (entries left pending are settled by their audit rows
    // first, and listed as unconfirmed without them), and those of this run that the journal could
    // not keep. What can't be read or settled is logged under "ReadJournal" and hides nothing else.
    std::vector<JournalEntry> HistoryEntries();
    // Undoes the journal's entry id, as a correction of its own, after asking.
    void UndoCorrection(qint64 id);
    // A correction that committed but could not be written to the journal; the history lists it
    // after the last entry this run wrote (NoteJournaled).
    void NoteUnjournaled(JournalEntry entry)
    {
        entry.followsEntry = lastJournaled_;
        unjournaled_.push_back(std::move(entry));
    }
    void NoteJournaled(qint64 id) { lastJournaled_ = id; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void buildControls();
    void buildOrderPage();
    void buildFilePage();
    void initOrderGrid();

    friend class CommandScope;
    bool loaded_ = false;
    bool orderPageBuilt_ = false;
    bool filePageBuilt_ = false;
    bool formInitialised_ = false;   // InitForm has set the order grid up (or will, once built)
    bool commandRunning_ = false;
    QDate opDate_;
    std::vector<JournalEntry> unjournaled_;
    qint64 lastJournaled_ = 0;
};

// Fills grid from the query; true when rows were read to the end of the result.
bool LoadFG(FlexGrid& grid, const Statement& pvSQL);
// True when path names an existing file that is not a folder. Never reports.
bool FileExists(const QString& path);
// The grid layout file: the state folder (the program folder of a portable run), "Fg", program
// file name, ".Fmt".
QString GridLayoutFile();

// The file page's helpers.
int ShellOpenFile(const QString& file);
QString GetPath(const QString& path);

}  // namespace brevix
