/*
 * Caches the dataset's state and relays the dataset's events to the attached links. A change of
 * dataset or of the enabled flag ends in UpdateState, which works the state out anew and, only if
 * it differs, tells the links first and the form's handler last. Other events pass through
 * DataEvent and are dropped while the cached state is inactive. Attaching or detaching a link is a
 * handshake in which the link's own pointer changes before the list here does.
 */
#include "platform/data/TDataSource.h"

#include "platform/data/TDataLink.h"
#include "platform/data/TDataSet.h"

#include <algorithm>

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {
    RegisterEvent(QStringLiteral("OnStateChange"), &OnStateChange);
    RegisterEvent(QStringLiteral("OnDataChange"), &OnDataChange);
}

TDataSource::~TDataSource() {
    Destroying();
    // The form's handlers must not run while the form is going away.
    OnStateChange.Clear();
    OnDataChange.Clear();
    SetDataSet(nullptr);
    // Each detached link comes back through RemoveDataLink, which shortens the list, so the loop
    // takes the last one until none is left instead of iterating.
    while (!FDataLinks.empty())
        FDataLinks.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet) {
        TDataSet* old = FDataSet;
        FDataSet = nullptr;
        old->RemoveDataSource(this);
        RemoveFreeNotification(old);
        // Settling the state between the two datasets makes a switch visible: with both browsing
        // and the source enabled, links hear dsInactive and then dsBrowse, where a single update
        // would find no change.
        UpdateState();
    }
    if (Value) {
        FDataSet = Value;
        Value->AddDataSource(this);
        FreeNotification(Value);
        UpdateState();
    }
}

void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateState();
}

void TDataSource::Edit() {
    if (FAutoEdit && FState == dsBrowse && FDataSet) FDataSet->Edit();
}

void TDataSource::UpdateState() {
    const TDataSetState s = (FEnabled && FDataSet) ? FDataSet->State() : dsInactive;
    if (s == FState) return;
    // Stored before anyone is told, so listeners that read State see the new value and a nested
    // call finding the same state returns above.
    FState = s;
    for (size_t i = 0; i < FDataLinks.size(); ++i)
        FDataLinks[i]->DataEvent(DataEvents::deUpdateState, 0);
    OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent Event, qintptr Info) {
    if (Event == DataEvents::deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == dsInactive) return;
    for (size_t i = 0; i < FDataLinks.size(); ++i)
        FDataLinks[i]->DataEvent(Event, Info);
    switch (Event) {
    case DataEvents::deFieldChange:
    case DataEvents::deRecordChange:
    case DataEvents::deDataSetChange:
    case DataEvents::deDataSetScroll:
    case DataEvents::deLayoutChange:
        OnDataChange(this);
        break;
    default:
        break;
    }
}

void TDataSource::AddDataLink(TDataLink* Link) {
    if (!Link) return;
    if (Link->DataSource() != this) {
        Link->SetDataSource(this); // comes back here with the link's side made
        return;
    }
    if (std::find(FDataLinks.begin(), FDataLinks.end(), Link) != FDataLinks.end()) return;
    FDataLinks.push_back(Link);
    if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
    if (!Link) return;
    if (Link->DataSource() == this) {
        Link->SetDataSource(nullptr); // comes back here with the link's side broken
        return;
    }
    std::erase(FDataLinks, Link);
    if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}
