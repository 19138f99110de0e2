#pragma once
// The small object a control owns to follow a data source. One dispatch (DataEvent)
// turns each data event into a call of a fixed virtual hook; ActiveChanged and
// EditingChanged fire only on a real change of those states.
//
// The control owns the link; the link only refers to its data source, which detaches
// it when it goes. Each link keeps its own window of BufferCount rows around the
// current row (FirstRow); following a move costs O(1).
//
// Hooks: ActiveChanged (the data source opened or closed), EditingChanged (edit or
// insert began or ended), DataSetChanged (rows or position changed; also what
// DataSetScrolled and LayoutChanged do unless overridden), DataSetScrolled (the
// current row moved; Distance: how many rows this link's window moved with it), RecordChanged
// (values of the current row; Field is nullptr for the whole row), UpdateData (write a pending
// value now), FocusControl (the field that should take the focus), CheckBrowseMode
// (the dataset is about to leave the current row).

#include "platform/data/DataEvents.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class TDataSource;
class TDataSet;
class TField;

class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const; // nullptr without a data source or dataset
    // The data source has an open dataset.
    bool Active() const { return FActive; }
    // The data source's state is an editing state (edit or insert).
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);

    // How many rows this link shows at once (a grid: its visible rows).
    int BufferCount() const { return FBufferCount; }
    void SetBufferCount(int Value);
    int ActiveRecord() const;
    // Index (0-based, in the dataset's rows) of the top row this link shows.
    int FirstRow() const { return FFirstRow; }
    // Puts the dataset into edit if it can; false when it cannot be edited.
    bool Edit();
    // Asks the control to write a pending value into the record (UpdateData).
    void UpdateRecord();

    void DataEvent(TDataEvent Event, qintptr Info);

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int Distance);
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* Field);
    virtual void UpdateData() {}
    virtual void FocusControl(TField* Field);
    virtual void CheckBrowseMode() {}

private:
    void UpdateState();
    int CalcFirstRow(); // returns how far the window moved

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
    int FBufferCount = 1;
    int FFirstRow = 0;
};

// A link bound to one field of the dataset, for single-value controls (edits). The
// control calls SetModified when the user changes its text; the link asks it for the
// text (OnUpdateData) when the dataset wants the record, and tells it to show the
// field's value (OnDataChange) whenever that may have changed. Binding to a field
// name the open dataset does not have fails naming the field.
class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Name);
    TField* Field() const { return FField; }
    bool Modified() const { return FModified; }
    void SetModified() { FModified = true; }
    void Reset(); // reloads the control's value and clears Modified

    // Hooks the control supplies.
    std::function<void()> OnDataChange; // show the field's current value
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData; // write the control's text into the field
    std::function<void()> OnActiveChange;
    std::function<void()> OnFocusControl; // take the focus

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void RecordChanged(TField* Field) override;
    void UpdateData() override;
    void FocusControl(TField* Field) override;
    void LayoutChanged() override;

private:
    void UpdateField();
    QString FFieldName;
    TField* FField = nullptr;
    bool FModified = false;
};
