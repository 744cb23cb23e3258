/*
 * Builds the history dialog over the main window and keeps shown_, a copy of the owner's
 * HistoryEntries, as the only source of its entries. Reload refills the grid from that copy and
 * writes each entry's position in shown_ into hidden column 0. Selected maps the current row back
 * through that number. The Undo button is enabled only while that entry passes Undoable, and this
 * is rechecked on each current-row change and each click.
 */
#include "window/frmHistory.h"

#include "controls/flexGrid.h"
#include "controls/twips.h"
#include "controls/wrappingButton.h"
#include "platform/dateForms.h"
#include "platform/errorLog.h"
#include "window/fmBrevix.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace brevix {

namespace {

const QString kFormat = QStringLiteral("Id|時間|使用者|工作站|動作|內容|狀態");
constexpr int kStateCol = 6;

}  // namespace

frmHistory::frmHistory(fmBrevix& owner) : QDialog(&owner), owner_(owner)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("修改紀錄"));
    setAccessibleName(QStringLiteral("修改紀錄"));
    setFont(owner.font());
    resize(twipsToPixels(9600), twipsToPixels(5400));

    fgHistory = new FlexGrid(this);
    fgHistory->setObjectName(QStringLiteral("fgHistory"));
    fgHistory->setFormatString(kFormat);
    // Column 0 holds the entry's position in shown_, not the journal id, so it stays hidden.
    fgHistory->setColHidden(0, true);
    fgHistory->setSelectionMode(FlexGrid::SelectionMode::ListBox);
    fgHistory->setAccessibleName(QStringLiteral("修改紀錄"));
    fgHistory->view()->setAccessibleName(QStringLiteral("修改紀錄"));

    cmdUndo = new WrappingButton(QStringLiteral("復原"), this);
    cmdUndo->setObjectName(QStringLiteral("cmdUndo"));
    cmdUndo->setAccessibleName(QStringLiteral("復原"));
    cmdClose = new WrappingButton(QStringLiteral("關閉"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAccessibleName(QStringLiteral("關閉"));
    // Enter in the list presses neither: an undo only by its own button.
    for (QPushButton* button : {cmdUndo, cmdClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumSize(twipsToPixels(1200), twipsToPixels(480));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdUndo);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fgHistory, 1);
    layout->addLayout(buttons);

    // The keyboard: the list, then Undo, then Close; Esc closes.
    setTabOrder(fgHistory, cmdUndo);
    setTabOrder(cmdUndo, cmdClose);

    connect(cmdUndo, &QPushButton::clicked, this, [this] { cmdUndo_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    // Keyboard moves arrive as current-row changes and mouse picks as clicks, and both refresh the
    // Undo button.
    connect(fgHistory->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { updateButtons(); });
    connect(fgHistory, &FlexGrid::clicked, this, [this] { updateButtons(); });
}

frmHistory::~frmHistory() = default;

void frmHistory::Reload()
{
    Reported(QStringLiteral("frmHistory_Reload"), [&] {
        // Emptied first, so if HistoryEntries fails inside Reported, Selected finds no entry for
        // the bare grid.
        shown_.clear();
        fgHistory->setRedraw(false);
        fgHistory->setRows(1);
        shown_ = owner_.HistoryEntries();
        FlexGridRow row;
        for (size_t i = 0; i < shown_.size(); ++i) {
            const JournalEntry& e = shown_[i];
            row.clear();
            // The first cell is the position i: the third entry gets "2".
            for (const QString& cell : {QString::number(i), e.time.toString(kShownDateTimeForm),
                                        e.userId, e.workstation, e.action, e.message, ListedState(e)}) {
                row.text() += cell;
                row.endCell();
            }
            fgHistory->addRow(row);
        }
    });
    // These run outside Reported, so even a failed load leaves the grid drawing again.
    Ignored([&] { fgHistory->setRedraw(true); });
    Ignored([&] {
        fgHistory->autoSize(1, kStateCol);
        // Two rows means at least one entry, so the newest one becomes current; with none, the
        // Undo button stays disabled.
        if (fgHistory->rows() >= 2) fgHistory->select(1, 1);
    });
    updateButtons();
}

const JournalEntry* frmHistory::Selected() const
{
    const int row = fgHistory->row();
    if (row < 1 || row >= fgHistory->rows()) return nullptr;
    bool ok = false;
    const int index = fgHistory->textMatrix(row, 0).toInt(&ok);
    // A non-numeric text or a position outside shown_ counts as no selection.
    if (!ok || index < 0 || index >= static_cast<int>(shown_.size())) return nullptr;
    return &shown_[static_cast<size_t>(index)];
}

void frmHistory::updateButtons()
{
    const JournalEntry* entry = Selected();
    cmdUndo->setEnabled(entry && Undoable(*entry));
}

void frmHistory::cmdUndo_Click()
{
    const JournalEntry* entry = Selected();
    if (!entry || !Undoable(*entry)) return;
    // The id is copied before the undo because Reload replaces shown_, which would leave entry
    // dangling.
    const qint64 id = entry->id;
    owner_.UndoCorrection(id);
    Reload();
    // The same correction stays current, now undone (or not, when it was refused).
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].id != id) continue;
        for (int r = 1; r < fgHistory->rows(); ++r)
            if (fgHistory->textMatrix(r, 0) == QString::number(i)) fgHistory->select(r, 1);
    }
    updateButtons();
    fgHistory->setFocus();
}

void frmHistory::cmdClose_Click()
{
    close();
}

}  // namespace brevix
