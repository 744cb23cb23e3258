#pragma once
// The history window "修改紀錄": the corrections of the operation date on this store, newest
// first, with who made them, on which workstation, what they were, and whether they were undone;
// "復原" undoes the selected one, "關閉" closes the window. It opens over the main window, which
// takes no input while it is open.
#include "corrections/session.h"

#include <QDialog>

#include <vector>

class QPushButton;

namespace brevix {

class FlexGrid;
class fmBrevix;

class frmHistory : public QDialog {
    Q_OBJECT
public:
    explicit frmHistory(fmBrevix& owner);
    ~frmHistory() override;

    FlexGrid* fgHistory = nullptr;
    QPushButton* cmdUndo = nullptr;
    QPushButton* cmdClose = nullptr;

    // Lists the owner's history again; the first row is current.
    void Reload();
    // The entry of the current row, or none.
    const JournalEntry* Selected() const;

    void cmdUndo_Click();
    void cmdClose_Click();

private:
    void updateButtons();

    fmBrevix& owner_;
    std::vector<JournalEntry> shown_;
};

}  // namespace brevix
