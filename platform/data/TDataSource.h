#pragma once
// Connects one dataset to the data links of many controls. It holds references, not
// ownership: when its dataset is destroyed it forgets it (free notification) and its
// links become inactive; when the source itself goes, its links are detached.
//
// It passes each data event of its dataset to every link while it is active.
// OnStateChange fires on a real change of State only; OnDataChange after the links
// have heard of a change of values, rows or position.

#include "platform/classes/TComponent.h"
#include "platform/data/DataEvents.h"

#include <QPointer>
#include <vector>

Q_MOC_INCLUDE("platform/data/TDataSet.h")

class TDataSet;
class TDataLink;

class TDataSource : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)
public:
    Q_INVOKABLE explicit TDataSource(TComponent* AOwner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Whether a control may put the dataset into edit when the user starts typing.
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool Value) { FAutoEdit = Value; }
    // Puts a browsing dataset into edit when AutoEdit allows it.
    void Edit();
    // dsInactive when there is no dataset, it is closed, or the source is disabled.
    TDataSetState State() const { return FState; }

    TNotifyEvent OnStateChange;
    TNotifyEvent OnDataChange;

    // Used by the dataset and by data links.
    void DataEvent(TDataEvent Event, qintptr Info);
    void AddDataLink(TDataLink* Link);
    void RemoveDataLink(TDataLink* Link);
    const std::vector<TDataLink*>& DataLinks() const { return FDataLinks; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void UpdateState();

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FDataLinks;
};
