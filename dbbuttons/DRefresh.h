#pragma once
// Position-preserving refresh. For a dataset that offers the refresh engine roles
// (TRefreshEngine), RefreshDataSet re-reads the data from the engine and puts the
// user back on the same row, or on a neighbour when the row is gone, at the same
// height among the rows the controls show. Any other dataset gets its own Refresh.

#include "platform/data/TDataSet.h"

// The engine roles a family of datasets offers by implementing this interface next
// to TDataSet; RefreshDataSet finds it by dynamic_cast. A failing re-read or
// positioning is not an error (it returns false and the refresh takes its next
// fallback); an exception from any role is an error and propagates.
class TRefreshEngine {
public:
    // The engine's cursor behind the dataset; valid while the dataset is open and
    // renewed by every open.
    using TCursorHandle = const void*;

    virtual ~TRefreshEngine() = default;
    virtual TCursorHandle CursorHandle() const = 0;
    // Has the engine look for changes made elsewhere to its open cursors.
    virtual void CheckForChanges() = 0;
    // Re-reads the cursor's data in place; true when that worked.
    virtual bool ForceReread(TCursorHandle Cursor) = 0;
    // Puts the cursor on the bookmarked row; true when the row was found.
    virtual bool PositionOnBookmark(TCursorHandle Cursor, const TBookmark& Bookmark) = 0;
};

// Refreshes DataSet. True when the position-preserving path ran (an engine dataset in
// browsing state); false for no dataset, a plain refresh, or an engine dataset that
// is editing or inserting (left untouched). Notifications to controls are suspended
// while it works and resumed on every exit; errors propagate.
bool RefreshDataSet(TDataSet* DataSet);
