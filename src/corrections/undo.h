#pragma once
// Undoing a correction kept in the journal: a correction of its own, built from the journal's entry
// and checked against the store when it runs.
#include "corrections/correctionRun.h"

#include <optional>

namespace brevix {

class Connection;

// The correction that undoes original on the store of cnt: an audit row "復原" with "復原:" and
// the original message, "復原完成" in the status line, the original's list shown again. One that
// only shows a refusal when original can never be undone (its notUndoable reason) or belongs to
// another store than cnt's ("無法復原:不是目前資料庫的修改"); nothing when it can't be undone for
// another reason (Undoable). Throws when the entry lacks what its undo needs, or when the store
// can't say which it is.
std::optional<Correction> UndoOf(Connection& cnt, const JournalEntry& original);
// True when a correction of command (one of journal::k...) has an undo: the five corrections, no
// undo itself.
bool HasUndo(const QString& command);

}  // namespace brevix
