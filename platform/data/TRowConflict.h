#pragma once
// A change the database refused because the row is no longer as it was read: another
// user changed or deleted it. It holds the three sides of each field (as read, in the
// database now, being saved) and a choice per field between this user's value ("mine")
// and the database's ("theirs"). A merged save writes the chosen values over the row as
// the database holds it now, so a third user's change made meanwhile is refused again
// rather than overwritten unseen.
//
// A client dataset makes one from a refused apply (TClientDataSet::ReadConflict) and
// carries out the user's decision (TClientDataSet::Resolve).

#include "platform/data/TUpdateRecord.h"

#include <cstdint>
#include <vector>

// What happened to the row, seen from the refused change. A row another user gave
// another key (code) is the same row under a new key, found by its other values: never a
// deleted one, or saving it "as new" would make a second copy of it.
enum class TConflictCase {
    Changed,         // saving a row another user changed
    Renamed,         // saving a row another user gave another key (and maybe more)
    Gone,            // saving a row another user deleted
    DeletingChanged, // deleting a row another user changed
    DeletingRenamed, // deleting a row another user gave another key
    DeletingGone,    // deleting a row another user deleted already: nothing left to do
};

struct TRowConflict {
    uint32_t RowId = 0;            // the client dataset's row the refused change is about
    TUpdateRecord Mine;            // the refused change: kind, values being saved, values as read
    bool Gone = false;             // the row is in the database neither as read nor renamed
    bool Renamed = false;          // Theirs is the row, found under another key
    std::vector<db::Param> Theirs; // the database's row now (empty when Gone)
    std::vector<bool> TakeMine;    // per field: save this user's value (else theirs)

    TConflictCase Case() const;

    // Mine where this change differs from what was read, theirs everywhere else.
    void ChooseDefaults();
    // The value of a field this user would save (for a delete: the value as read).
    const db::Param& MineAt(int Field) const;
    // Whether a field's three sides are not all the same.
    bool Differs(int Field) const;
    // What a merged save writes: per field, mine or theirs as chosen.
    std::vector<db::Param> Merged() const;
};

// What the user decided about a conflict.
enum class TConflictAnswer {
    SaveMerged,   // write the merged values over the database's row
    DeleteAnyway, // a delete: delete the row as the database holds it now
    TakeTheirs,   // give up this change: the database's row (or its absence) wins
    SaveAsNew,    // the row is gone: insert the values being saved as a new row
    Later,        // keep the change pending, as refused
};

// The answers a case offers, in the order they are shown, and the one Enter gives: never
// one that writes a second copy of a row or deletes what another user just changed.
// DeletingGone offers nothing: the row is gone either way.
struct TConflictChoices {
    TConflictCase Case;
    std::vector<TConflictAnswer> Offered;
    TConflictAnswer Default;
};
const TConflictChoices& ChoicesFor(TConflictCase Case);
