#pragma once
// The main window: the head band, the tab strip with the bill page, the order page and the file
// page, and the status band. Control members carry the names the window's code and tests use;
// each is also the widget's Qt object name.
//
// Its members are defined in fmBrevix.cpp (the controls, the load handler, the lists and the
// events), fmBrevixCommands.cpp (the five correction commands), fmBrevixHistory.cpp (the history
// window and undo), filePage.cpp (the file page's handlers) and calendarHandler.cpp (the
// operation date's calendar).
#include "corrections/session.h"
#include "window/pageControl.h"

#include <QDate>
#include <QWidget>

#include <functional>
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

    // ---- the history of corrections (fmBrevixHistory.cpp) --------------------------------------
    // The corrections of the operation date on this store, newest first, with those of this run
    // that the journal could not keep.
    std::vector<JournalEntry> HistoryEntries();
    // Undoes the journal's entry id, as a correction of its own, after asking.
    void UndoCorrection(qint64 id);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void buildControls();
    // Runs a correction (run, on the session) with the wait cursor, shows what it came to, then
    // the list it changed again.
    void RunCorrection(const std::function<CorrectionOutcome()>& run);
    void buildOrderPage();
    void buildFilePage();
    void initOrderGrid();

    bool loaded_ = false;
    bool orderPageBuilt_ = false;
    bool filePageBuilt_ = false;
    bool formInitialised_ = false;   // InitForm has set the order grid up (or will, once built)
    bool commandRunning_ = false;
    QDate opDate_;
    CorrectionSession session_;   // on the program's store connection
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
