/*
 * Passes three data-link notifications on to callbacks that start out empty until someone assigns
 * them.
 */
#include "dbbuttons/DBBtnCmn.h"

TDBBtnDataLink::TDBBtnDataLink() {
    OnEditingChanged = nullptr;
    OnDataSetChanged = nullptr;
    OnActiveChanged = nullptr;
}

void TDBBtnDataLink::EditingChanged() {
    // With no callback set, the notification is dropped.
    if (OnEditingChanged) OnEditingChanged();
}

void TDBBtnDataLink::DataSetChanged() {
    if (OnDataSetChanged) OnDataSetChanged();
}

void TDBBtnDataLink::ActiveChanged() {
    if (OnActiveChanged) OnActiveChanged();
}
