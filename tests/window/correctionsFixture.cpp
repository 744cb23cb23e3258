/*
 * Builds the window fixture for the correction tests. StoreWindow opens a CorrectionStore, then
 * creates and shows the main window. StatusRecorder hooks the scripted clock's sleep so that each
 * pause snapshots the message panel and the next-bill box. run selects the case's row, scripts its
 * answers and calls the command through its member pointer. open, restart and showOrders all end
 * with forgetPrompts, so recordings start empty.
 */
#include "correctionsFixture.h"

#include "controls/elasticPanel.h"
#include "controls/flexGrid.h"
#include "controls/indexTab.h"
#include "db/connection.h"
#include "db/literals.h"
#include "platform/businessDates.h"

#include <QLineEdit>
#include <stdexcept>

namespace brevix::test {

// ---------------------------------------------------------------------------------------------
// StatusRecorder

StatusRecorder::StatusRecorder(ScriptedClock& clock) : clock_(clock)
{
    // Each sleep of the scripted clock counts as one status-line pause. Before a window is
    // attached, only onPause runs.
    clock_.onSleep = [this] {
        if (window) {
            messages << window->elaMsg->caption();
            nextBillBox << window->txtNoNext->text();
        }
        if (onPause) onPause();
    };
}

// Clears the hook so the clock never calls the lambda that captured this after the recorder is
// gone.
StatusRecorder::~StatusRecorder() { clock_.onSleep = nullptr; }

// ---------------------------------------------------------------------------------------------
// StoreWindow

StoreWindow::~StoreWindow()
{
    window_.reset();
    recorder_.reset();
}

bool StoreWindow::open(Backend backend)
{
    gCalendar = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");
    if (!CorrectionStore::open(backend)) return false;
    gOpDate = kDay.toString(QStringLiteral("yyyy/MM/dd"));
    recorder_ = std::make_unique<StatusRecorder>(clock());
    window_ = std::make_unique<fmBrevix>();
    recorder_->window = window_.get();
    window_->Show();
    // Drops the prompts and messages the window produced while loading, so a test sees only its
    // own.
    forgetPrompts();
    // Returns false if any assertion failed while opening, even when the store itself opened.
    return !::testing::Test::HasFailure();
}

void StoreWindow::run(const CommandInput& c, bool reportExpected)
{
    // Order commands act on page 1. Showing it loads the order list and clears the recordings.
    if (c.orders && window_->tabPage->currentIndex() != 1) showOrders();
    if (!selectRow(c.list(*window_), c.keyColumn(), c.row)) {
        ADD_FAILURE() << "not listed: " << c.row.toStdString();
        return;
    }
    c.answer(script());
    if (reportExpected) script().answerBox(MsgResult::OK);
    ((*window_).*c.command)();
}

void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.name; }

const std::vector<CorrectionCase>& FiveCorrections()
{
    // The commands of the window, in the order of the store's cases, with what each does.
    static const std::vector<CorrectionCase> cases = [] {
        // Entry i must match FiveStoreCases()[i]. A differing row or typed text throws logic_error
        // with the case name.
        const CommandInput* inputs[] = {&kDeleteBill, &kChangeBill, &kResetNextBill, &kChangeOrder, &kResetNextOrder};
        std::vector<CorrectionCase> all;
        for (size_t i = 0; i < FiveStoreCases().size(); ++i) {
            const StoreCase& s = FiveStoreCases()[i];
            if (inputs[i]->row != s.row || inputs[i]->typed != s.typed) throw std::logic_error(s.name);
            all.push_back({*inputs[i], s.name, s.change, s.action, s.auditMessage, s.messages});
        }
        return all;
    }();
    return cases;
}

bool StoreWindow::selectRow(FlexGrid& grid, int col, const QString& text)
{
    // Row 0 is the header, so the search starts at 1, and the first match wins.
    for (int r = 1; r < grid.rows(); ++r) {
        if (grid.textMatrix(r, col) == text) {
            grid.setRow(r);
            return true;
        }
    }
    return false;
}

void StoreWindow::showOrders()
{
    window_->tabPage->setCurrentIndex(1);
    forgetPrompts();
}

void StoreWindow::restart()
{
    // The old window goes before the store restarts, and the recorder is then pointed at the new
    // one.
    window_.reset();
    CorrectionStore::restart();
    window_ = std::make_unique<fmBrevix>();
    recorder_->window = window_.get();
    window_->Show();
    forgetPrompts();
}

void StoreWindow::forgetPrompts()
{
    script().boxes.clear();
    script().inputs.clear();
    recorder_->messages.clear();
    recorder_->nextBillBox.clear();
}

}  // namespace brevix::test
