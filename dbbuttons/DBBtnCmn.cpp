#include "dbbuttons/DBBtnCmn.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

// The button's own texts: the translations keep them under the button's name.
[[noreturn]] void RefuseValue(const char* What, int Value, int Low, int High) {
    throw std::out_of_range(QCoreApplication::translate("TCustomDBSpeedButton", What)
                                .arg(Value)
                                .arg(Low)
                                .arg(High)
                                .toStdString());
}

} // namespace

void RequireLanguage(TDBButtonLanguage Language) {
    if (Language < blUSEnglish || Language > blSpanish)
        RefuseValue(
            QT_TRANSLATE_NOOP("TCustomDBSpeedButton", "%1 is not a hint language (%2 to %3)"),
            int(Language), int(blUSEnglish), int(blSpanish));
}

void RequireButtonType(TDBButtonType Type) {
    if (Type < nbCustom || Type > nbRefresh)
        RefuseValue(QT_TRANSLATE_NOOP("TCustomDBSpeedButton", "%1 is not a button type (%2 to %3)"),
                    int(Type), int(nbCustom), int(nbRefresh));
}

TDefaultDBButtonLanguage DefaultDBButtonLanguage;

bool IsDefaultHint(const QString& Hint, TDBButtonLanguage Language) {
    RequireLanguage(Language);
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

QString DisabledWhy(TDBButtonLanguage Language, TDBButtonType Type, TDBBDisableReasons Holding) {
    RequireLanguage(Language);
    RequireButtonType(Type);
    QStringList reasons;
    for (int r = 0; r < DBButtonDisableReasonCount; ++r)
        if (DBBtnCmn::Contains(Holding, TDBBDisableReason(r)))
            reasons << DBButtonReasonTexts[Language][r].toString();
    if (reasons.isEmpty()) return {};
    const QString why = reasons.join(QStringLiteral("; "));
    const QStringView hint = DBButtonHints[Language][Type];
    return hint.isEmpty() ? why : hint.toString() + QStringLiteral(": ") + why;
}
