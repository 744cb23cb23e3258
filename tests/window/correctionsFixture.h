#pragma once
// The main window on the corrections' store (correctionStore.h) for the correction command tests,
// on SQLite or on the PostgreSQL test server.
#include "correctionStore.h"
#include "support/correctionCommands.h"

#include "window/fmBrevix.h"

namespace brevix {
class FlexGrid;
}

namespace brevix::test {

// Watches the pauses of the status line (one per message shown) on the scripted clock: at each it
// records the message panel's text and the next-bill-number box, and runs onPause when one is set.
class StatusRecorder final {
public:
    explicit StatusRecorder(ScriptedClock& clock);
    ~StatusRecorder();
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;

    fmBrevix* window = nullptr;
    QStringList messages;        // the panel's text at each pause
    QStringList nextBillBox;     // txtNoNext at each pause
    std::function<void()> onPause;

private:
    ScriptedClock& clock_;
};

class StoreWindow;

// One correction that goes through on the fixture's store: the command and what the user answers,
// what it does to the store (the audit row aside), its audit row and the status messages it shows.
struct CorrectionCase : CommandInput {
    std::string name;
    std::function<void(StoreDump&)> change;
    QString action, auditMessage;
    QStringList messages;
};
void PrintTo(const CorrectionCase& c, std::ostream* os);
// The five commands, one case each: the deletion and renumbering of A240102960 (one order, two
// items, one invoice), the day's next bill number set to 7, order T-7 renumbered to T-11 and
// table T's next order number set to 20.
const std::vector<CorrectionCase>& FiveCorrections();

class StoreWindow : public CorrectionStore {
public:
    StoreWindow() = default;
    ~StoreWindow() override;

    // Builds the store and opens the window on kDay; false (with a test failure) when it could not.
    bool open(Backend backend);

    fmBrevix& window() { return *window_; }
    StatusRecorder& recorder() { return *recorder_; }

    // Selects the case's row (showing the order page first for an order command, unless it is in
    // front), scripts its answers (and OK for a report box when one is expected) and runs the
    // command.
    void run(const CommandInput& c, bool reportExpected = false);

    // Makes the row whose cell in column col holds text the current row of grid; false when none does.
    static bool selectRow(FlexGrid& grid, int col, const QString& text);
    // Shows the order page (which loads the order list).
    void showOrders();
    // The program as after a restart: a new connection to the same store, and a new window.
    void restart() override;

    // Forgets the boxes, inputs and status messages recorded so far.
    void forgetPrompts();

private:
    std::unique_ptr<StatusRecorder> recorder_;
    std::unique_ptr<fmBrevix> window_;
};

}  // namespace brevix::test
