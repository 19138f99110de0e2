/*
 * Tracks for one control whether its data is active and editable and which rows it shows, and
 * turns incoming events into virtual hook calls. UpdateState derives both flags from the data
 * source's state, so attaching, detaching, read-only changes and state events all run through it.
 * CalcFirstRow keeps the window over the current row and reports its shift. The field-bound link
 * looks its field up again on activation, layout change or renaming, and its modified flag decides
 * whether a pending value is written.
 */
#include "platform/data/TDataLink.h"

#include "platform/data/TDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <algorithm>

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Detach without calling hooks: the control that overrides them is gone already.
    if (FDataSource) {
        TDataSource* ds = FDataSource;
        FDataSource = nullptr;
        ds->RemoveDataLink(this);
    }
}

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSource) {
        TDataSource* old = FDataSource;
        FDataSource = nullptr;
        old->RemoveDataLink(this);
        // Without a data source the state counts as inactive, so a link moved between two open
        // sources sees ActiveChanged twice, first off and then on.
        UpdateState();
    }
    if (Value) {
        FDataSource = Value;
        Value->AddDataLink(this);
        UpdateState();
    }
}

TDataSet* TDataLink::DataSet() const {
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool v) {
    if (v == FReadOnly) return;
    FReadOnly = v;
    UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
    // CalcFirstRow needs a window of at least one row; 0 or a negative count becomes 1.
    Value = std::max(1, Value);
    if (Value == FBufferCount) return;
    FBufferCount = Value;
    if (FActive) CalcFirstRow();
    if (TDataSet* ds = DataSet()) ds->UpdateBufferCount();
}

// Shifts the window by the least that brings the current row into it. With first row 0, five rows
// shown and current row 7, the first row becomes 7 - 5 + 1 = 3 and the result is 3.
int TDataLink::CalcFirstRow() {
    const int old = FFirstRow;
    TDataSet* ds = DataSet();
    const int cur = (FActive && ds) ? ds->CurrentRow() : -1;
    if (cur < 0) {
        FFirstRow = 0;
    } else {
        if (cur < FFirstRow)
            FFirstRow = cur;
        else if (cur >= FFirstRow + FBufferCount)
            FFirstRow = cur - FBufferCount + 1;
        // Pulls the window back when rows have gone: first row 6 with five shown and 8 rows left
        // becomes 3.
        FFirstRow = std::clamp(FFirstRow, 0, std::max(0, ds->RowCount() - FBufferCount));
    }
    return FFirstRow - old;
}

int TDataLink::ActiveRecord() const {
    TDataSet* ds = DataSet();
    const int cur = (FActive && ds) ? ds->CurrentRow() : -1;
    return cur < 0 ? 0 : cur - FFirstRow;
}

bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    // FEditing changes when the state event arrives in UpdateState, so this reports what the link
    // has been told, not what the call returned.
    return FEditing;
}

void TDataLink::UpdateRecord() {
    // The control's own write must not come back to it as a record change.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        // Left set, the flag would make the link ignore every later record change.
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::UpdateState() {
    const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    const bool active = s != dsInactive;
    if (active != FActive) {
        FActive = active;
        FFirstRow = 0;
        CalcFirstRow();
        ActiveChanged();
    }
    // A read-only link does not count as editing even while the dataset is in edit. On closing,
    // ActiveChanged comes before EditingChanged.
    const bool editing = FActive && (s == dsEdit || s == dsInsert) && !FReadOnly;
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent Event, qintptr Info) {
    switch (Event) {
    case DataEvents::deUpdateState:
        UpdateState();
        break;
    case DataEvents::deFieldChange:
        if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
        break;
    case DataEvents::deRecordChange:
        if (!FUpdating) RecordChanged(nullptr);
        break;
    case DataEvents::deDataSetChange:
        // State first, since CalcFirstRow reads FActive; the hook comes last so that it sees the
        // new window.
        UpdateState();
        CalcFirstRow();
        DataSetChanged();
        break;
    case DataEvents::deDataSetScroll:
        // Info holds the dataset's distance, but the hook gets this window's own shift: 0 when the
        // row moved inside it.
        DataSetScrolled(CalcFirstRow());
        break;
    case DataEvents::deLayoutChange:
        CalcFirstRow();
        LayoutChanged();
        break;
    case DataEvents::deUpdateRecord:
        UpdateRecord();
        break;
    case DataEvents::deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case DataEvents::deFocusControl:
        FocusControl(reinterpret_cast<TField*>(Info));
        break;
    }
}

void TDataLink::DataSetScrolled(int) {
    DataSetChanged();
}

void TDataLink::RecordChanged(TField*) {}

void TDataLink::FocusControl(TField*) {}

// --- TFieldDataLink --------------------------------------------------------------

void TFieldDataLink::SetFieldName(const QString& Name) {
    if (Name == FFieldName) return;
    FFieldName = Name;
    UpdateField();
}

void TFieldDataLink::UpdateField() {
    TDataSet* ds = DataSet();
    // While the dataset is closed the name is just kept; it is looked up, and can fail, on
    // activation.
    FField = (Active() && ds && !FFieldName.isEmpty()) ? ds->FieldByName(FFieldName) : nullptr;
    RecordChanged(nullptr);
}

void TFieldDataLink::Reset() {
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::RecordChanged(TField* Field) {
    if (Field && Field != FField) return;
    // The control is about to reload, so text it has not written yet is dropped.
    FModified = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateData() {
    if (!FModified) return;
    if (FField && OnUpdateData) OnUpdateData();
    // Cleared after the callback: if that throws, the text still counts as pending.
    FModified = false;
}

void TFieldDataLink::FocusControl(TField* Field) {
    if (Field && Field == FField && OnFocusControl) OnFocusControl();
}

void TFieldDataLink::LayoutChanged() {
    UpdateField();
}
