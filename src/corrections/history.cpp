// The history of corrections. It settles the journal's entries left pending (the program died
// between the entry and its mark, a mark was lost, the commit raised an error): an entry is done
// only when the audit row that committed with it is in the store (same user, workstation, action,
// message and time stamp, one row for each entry that claims it). Without that evidence it stays
// pending and is listed as unconfirmed, never offered for undo; nor is a correction whose undo is
// unconfirmed. What the store shows of the bills proves nothing: a number goes and comes back for
// many reasons.
#include "corrections/history.h"

#include "corrections/undo.h"
#include "db/connection.h"
#include "db/connectionString.h"
#include "messages/auditLog.h"
#include "platform/errorLog.h"

#include <algorithm>
#include <map>

namespace brevix {

namespace {

const QString kReadJournal = QStringLiteral("ReadJournal");

// Settles e, pending, as done when the store holds its audit row: one row of its kind and stamp
// for each entry of that kind and stamp that is done or pending, since one row proves one
// commit, and with fewer rows which of them committed is unknown. Otherwise it stays pending.
void Settle(Connection& cnt, JournalEntry& e, CorrectionJournal& journal)
{
    if (e.auditStamp.isEmpty()) return;   // no audit row was read back: nothing can prove it
    const std::vector<QString> stamps = AuditStamps(cnt, e.userId, e.workstation, e.action, e.message);
    const auto rows = std::count(stamps.begin(), stamps.end(), e.auditStamp);
    long claimed = 0;
    for (const JournalEntry& other : journal.alike(e))
        if (other.state == JournalState::Done || other.state == JournalState::Undone || other.state == JournalState::Pending)
            ++claimed;
    if (rows < claimed) return;
    e.state = JournalState::Done;
    // A mark that can't be written now is written by a later settling.
    Logged(QStringLiteral("MarkJournal"), [&] { journal.setState(e.id, JournalState::Done, JournalWait::None); });
}

// How entries are listed: pending ones as unconfirmed, and a correction as undone only when its
// undo is done, as unconfirmed while that is; failed ones not at all.
void ListStates(std::vector<JournalEntry>& entries)
{
    std::map<qint64, JournalState> undoneBy;   // a correction, and how its undo stands
    for (const JournalEntry& e : entries) {
        if (e.undoOf == 0 || e.state == JournalState::Failed) continue;
        JournalState& undo = undoneBy.try_emplace(e.undoOf, e.state).first->second;
        if (e.state == JournalState::Done) undo = JournalState::Done;
    }
    for (JournalEntry& e : entries) {
        const auto undo = undoneBy.find(e.id);
        if (undo != undoneBy.end()) e.state = undo->second == JournalState::Done ? JournalState::Undone : JournalState::Unconfirmed;
        else if (e.state == JournalState::Pending) e.state = JournalState::Unconfirmed;
    }
    std::erase_if(entries, [](const JournalEntry& e) { return e.state == JournalState::Failed; });
}

}  // namespace

std::vector<JournalEntry> HistoryEntries(Connection& cnt, const QDate& opDate, const UnjournaledCorrections& unjournaled)
{
    const QString store = MaskPasswords(cnt.connectionString());
    std::vector<JournalEntry> listed;
    CorrectionJournal* journal = nullptr;
    // A journal that can't be opened or read is logged; the history then lists what this run could
    // not keep in it.
    if (Logged(kReadJournal, [&] { journal = &OpenJournal(); }))
        Logged(kReadJournal, [&] { listed = journal->entries(store, opDate); });
    for (JournalEntry& e : listed)
        if (e.state == JournalState::Pending) Logged(kReadJournal, [&] { Settle(cnt, e, *journal); });
    ListStates(listed);
    // The journal's order (newest, the highest id, first), with this run's entries that have no id
    // after the last entry it wrote before them.
    std::vector<JournalEntry> merged;
    auto next = listed.begin();
    const std::vector<JournalEntry>& kept = unjournaled.entries();
    for (auto e = kept.rbegin(); e != kept.rend(); ++e) {
        if (e->store != store || e->opDate != opDate) continue;
        while (next != listed.end() && next->id > e->followsEntry) merged.push_back(std::move(*next++));
        merged.push_back(*e);
    }
    merged.insert(merged.end(), std::make_move_iterator(next), std::make_move_iterator(listed.end()));
    return merged;
}

bool Undoable(const JournalEntry& entry)
{
    return entry.id != 0 && entry.state == JournalState::Done && HasUndo(entry.command) && !entry.rowsLost;
}

}  // namespace brevix
