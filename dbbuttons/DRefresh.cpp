#include "dbbuttons/DRefresh.h"

#include <utility>

namespace {

// Runs Body with the dataset's controls quiet, and resumes them on every exit. Resuming
// notifies the controls, and a control may fail then: that failure propagates like
// any other, unless Body failed first, whose failure then wins.
template <class F> void WithControlsSuspended(TDataSet* D, F&& Body) {
    D->DisableControls();
    try {
        std::forward<F>(Body)();
    } catch (...) {
        try {
            D->EnableControls();
        } catch (...) {
            // The failure that ended Body is the one to report.
        }
        throw;
    }
    D->EnableControls();
}

// The bookmarks of the current row and its neighbours; released when it goes.
class TNeighbourBookmarks {
public:
    explicit TNeighbourBookmarks(TDataSet* D) : FDataSet(D) {}
    ~TNeighbourBookmarks() { Release(); }
    TNeighbourBookmarks(const TNeighbourBookmarks&) = delete;
    TNeighbourBookmarks& operator=(const TNeighbourBookmarks&) = delete;

    void Release() {
        for (TBookmark* B : {&Current, &Previous, &Next})
            if (!B->isEmpty()) FDataSet->FreeBookmark(*B);
    }

    TBookmark Current, Previous, Next;

private:
    TDataSet* FDataSet;
};

// The engine path of RefreshDataSet, with the controls suspended: re-read in place, or
// reopen and find the row again.
void RefreshEngineDataSet(TDataSet* DataSet, TRefreshEngine* Engine) {
    DataSet->UpdateCursorPos();
    if (Engine->ForceReread(Engine->CursorHandle())) {
        DataSet->Resync();
        return;
    }

    // Re-reading in place failed: reopen, then find the row again by bookmark, or a
    // neighbour of it when it was deleted elsewhere.
    const int RowsAbove = DataSet->ActiveRecord();
    bool Found = false;
    {
        TNeighbourBookmarks Marks(DataSet);
        Marks.Current = DataSet->GetBookmark();
        if (!DataSet->Bof()) {
            DataSet->Prior();
            Marks.Previous = DataSet->GetBookmark();
            DataSet->Next();
        }
        if (!DataSet->Eof()) {
            DataSet->Next();
            Marks.Next = DataSet->GetBookmark();
            DataSet->Prior();
        }

        DataSet->Close();
        DataSet->Open();

        Found = Engine->PositionOnBookmark(Engine->CursorHandle(), Marks.Current);
        if (Found) DataSet->Resync();
        if (!Found && !Marks.Previous.isEmpty()) {
            // The row is gone: the one after its predecessor took its place.
            Found = Engine->PositionOnBookmark(Engine->CursorHandle(), Marks.Previous);
            if (Found) {
                DataSet->Resync();
                if (!DataSet->Eof()) DataSet->Next();
            }
        }
        if (!Found && !Marks.Next.isEmpty()) {
            Found = Engine->PositionOnBookmark(Engine->CursorHandle(), Marks.Next);
            if (Found) {
                DataSet->Resync();
                if (!DataSet->Bof()) DataSet->Prior();
            }
        }
        Marks.Release();
    }

    if (Found) {
        // Walking up and back down leaves the row RowsAbove rows below the top of
        // the shown rows, as far as enough rows precede it.
        int Moved = 0;
        while (Moved < RowsAbove) {
            DataSet->Prior();
            if (DataSet->Bof()) break;
            ++Moved;
        }
        for (int I = 0; I < Moved; ++I) {
            DataSet->Next();
            if (DataSet->Eof()) break;
        }
    }
}

} // namespace

bool RefreshDataSet(TDataSet* DataSet) {
    if (!DataSet) return false;
    auto* Engine = dynamic_cast<TRefreshEngine*>(DataSet);
    if (!Engine) {
        DataSet->Refresh();
        return false;
    }
    if (DataSet->State() != dsBrowse) return false;

    Engine->CheckForChanges();
    WithControlsSuspended(DataSet, [&] { RefreshEngineDataSet(DataSet, Engine); });
    return true;
}
