#pragma once
// The kinds of notification a dataset sends through its data sources to data links.

#include <QObject>

namespace DataEvents {
Q_NAMESPACE
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
Q_ENUM_NS(TDataSetState)

enum TDataEvent {
    deFieldChange,     // info: the TField* whose value changed
    deRecordChange,    // the current record's values changed (info 0)
    deDataSetChange,   // rows or position changed in a way controls must redraw
    deDataSetScroll,   // the current row moved; info: distance in rows
    deLayoutChange,    // fields added, removed or relabelled
    deUpdateRecord,    // controls: write your pending value into the record now
    deUpdateState,     // the dataset's state changed (active, editing)
    deCheckBrowseMode, // the dataset is about to leave the current row
    deFocusControl,    // info: the TField* whose control should take the focus
};
Q_ENUM_NS(TDataEvent)
} // namespace DataEvents

using DataEvents::dsBrowse;
using DataEvents::dsEdit;
using DataEvents::dsInactive;
using DataEvents::dsInsert;
using DataEvents::TDataEvent;
using DataEvents::TDataSetState;
