// The history of corrections. It settles the journal's entries left pending (the program died
// between the entry and its mark, a mark was lost, the connection was lost at the commit): an
// entry is done only when the audit row that committed with it is in the store and can be no other
// row: same program, user, workstation, action, message and time stamp, and exactly as many such
// rows as there were before its own (AuditEvidence), plus its own, plus one for each later entry
// of this journal that claims the same stamp and is done. One row more is a row this journal does
// not know (another program folder, a correction whose entry was never written), and which of them
// committed is unknown; a later entry of the same stamp still pending makes it unknown as well.
// Without that evidence it stays pending and is listed as unconfirmed, never offered for undo; nor
// is a correction whose undo is unconfirmed. What the store shows of the bills proves nothing: a
// number goes and comes back for many reasons.
#include "corrections/parts.h"

#include "db/connection.h"
#include "db/connectionString.h"
#include "db/storeIdentity.h"
#include "messages/auditLog.h"
#include "platform/errorLog.h"

#include <algorithm>
#include <map>

namespace brevix {

namespace {

const QString kReadJournal = QStringLiteral("ReadJournal");

// Settles e, pending, as done when the store holds its audit row, unambiguously (above).
// Otherwise it stays pending.
void Settle(Connection& cnt, JournalEntry& e, CorrectionJournal& journal)
{
    // No audit row was read back, or it could not be told from another, or the entry is of a
    // format this version can't read: nothing can prove it.
    if (e.auditStamp.isEmpty() || e.auditEarlier < 0 || e.unreadable) return;
    const std::vector<QString> stamps = AuditStamps(cnt, e.program, e.userId, e.workstation, e.action, e.message);
    const auto rows = std::count(stamps.begin(), stamps.end(), e.auditStamp);
    long long laterDone = 0;
    for (const JournalEntry& other : journal.alike(e)) {
        if (other.id <= e.id) continue;
        if (other.state == JournalState::Pending) return;
        if (other.state == JournalState::Done || other.state == JournalState::Undone) ++laterDone;
    }
    if (rows != e.auditEarlier + 1 + laterDone) return;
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

QString ListedState(const JournalEntry& entry)
{
    const QString never = QStringLiteral("無法復原");
    if (entry.unreadable) return never + QLatin1Char(':') + entry.notUndoable;
    if (entry.state == JournalState::Undone) return QStringLiteral("已復原");
    if (entry.state == JournalState::Unconfirmed || entry.state == JournalState::Pending) return QStringLiteral("未確認");
    if (!entry.notUndoable.isEmpty()) return never + QLatin1Char(':') + entry.notUndoable;
    if (entry.id == 0 || entry.rowsLost) return never;
    return QString();
}

std::vector<JournalEntry> HistoryEntries(Connection& cnt, const QDate& opDate, const UnjournaledCorrections& unjournaled)
{
    const QString store = MaskPasswords(cnt.connectionString());
    std::vector<JournalEntry> listed;
    CorrectionJournal* journal = nullptr;
    // A journal that can't be opened or read, or a store that can't say which it is, is logged;
    // the history then lists what this run could not keep in the journal.
    QString storeId;
    if (Logged(kReadJournal, [&] { storeId = StoreIdentity(cnt); }) && Logged(kReadJournal, [&] { journal = &OpenJournal(); }))
        Logged(kReadJournal, [&] { listed = journal->entries(storeId, store, opDate); });
    for (JournalEntry& e : listed)
        if (e.state == JournalState::Pending) Logged(kReadJournal, [&] { Settle(cnt, e, *journal); });
    ListStates(listed);
    // The journal's order (newest, the highest id, first), with this run's entries that have no id
    // after the last entry it wrote before them.
    std::vector<JournalEntry> merged;
    auto next = listed.begin();
    const std::vector<JournalEntry>& kept = unjournaled.entries();
    for (auto e = kept.rbegin(); e != kept.rend(); ++e) {
        if (e->storeId != storeId || e->opDate != opDate) continue;
        while (next != listed.end() && next->id > e->followsEntry) merged.push_back(std::move(*next++));
        merged.push_back(*e);
    }
    merged.insert(merged.end(), std::make_move_iterator(next), std::make_move_iterator(listed.end()));
    return merged;
}

}  // namespace brevix
