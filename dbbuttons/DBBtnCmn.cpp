#include "dbbuttons/DBBtnCmn.h"

TDBButtonLanguage DefaultDBButtonLanguage = blUSEnglish;

bool IsDefaultHint(const QString& Hint, TDBButtonLanguage Language) {
    for (QStringView Default : DBButtonHints[Language])
        if (Hint == Default) return true;
    return false;
}

TDBBtnDataLink::TDBBtnDataLink() {
    OnEditingChanged = nullptr;
    OnDataSetChanged = nullptr;
    OnActiveChanged = nullptr;
}

void TDBBtnDataLink::EditingChanged() {
    if (OnEditingChanged) OnEditingChanged();
}

void TDBBtnDataLink::DataSetChanged() {
    if (OnDataSetChanged) OnDataSetChanged();
}

void TDBBtnDataLink::ActiveChanged() {
    if (OnActiveChanged) OnActiveChanged();
}
