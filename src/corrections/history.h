#pragma once
// The history of corrections: what the journal and this run know of the corrections of a business
// day on a store, settled and in the journal's order, and which of them may be undone.
#include "corrections/correctionJournal.h"

#include <QDate>

#include <vector>

namespace brevix {

class Connection;

// The corrections of opDate on the store of cnt (its identity), newest first in the journal's order: the
// journal's entries that did not fail (entries left pending are settled by their audit rows
// first, and listed as unconfirmed without them), and those of unjournaled. What can't be read or
// settled is logged under "ReadJournal" and hides nothing else.
std::vector<JournalEntry> HistoryEntries(Connection& cnt, const QDate& opDate, const UnjournaledCorrections& unjournaled);

// True when entry can still be undone: it was written to the journal with its rows, it happened,
// it was not undone (nor is an undo of it unconfirmed), it is one of the five corrections (no
// undo itself), and nothing makes it one that can never be undone (notUndoable). Whether it is
// this store's is for UndoOf to say.
bool Undoable(const JournalEntry& entry);

}  // namespace brevix
