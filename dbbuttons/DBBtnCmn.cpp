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
    if (Language < blUSEnglish || Language > blTraditionalChinese)
        RefuseValue(
            QT_TRANSLATE_NOOP("TCustomDBSpeedButton", "%1 is not a hint language (%2 to %3)"),
            int(Language), int(blUSEnglish), int(blTraditionalChinese));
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

QString ReasonWords(TDBButtonLanguage Language, TDBBDisableReasons Holding) {
    RequireLanguage(Language);
    const bool Empty = DBBtnCmn::Contains(Holding, drEmpty);
    QStringList reasons;
    for (int r = 0; r < DBButtonDisableReasonCount; ++r) {
        if (Empty && (r == drBOF || r == drEOF)) continue; // "no records" says it all
        if (DBBtnCmn::Contains(Holding, TDBBDisableReason(r)))
            reasons << DBButtonReasonTexts[Language][r].toString();
    }
    return reasons.join(DBButtonReasonSeparators[Language].toString());
}

QString HintWithWhy(TDBButtonLanguage Language, QStringView Hint, const QString& Why) {
    RequireLanguage(Language);
    if (Why.isEmpty()) return {};
    const QStringView Short = Hint.left(Hint.indexOf(u'|')); // all of it without a '|'
    if (Short.isEmpty()) return Why;
    QString Said = Short.toString();
    Said += DBButtonHintSeparators[Language];
    Said += Why;
    return Said;
}

QString DisabledWhy(TDBButtonLanguage Language, TDBButtonType Type, TDBBDisableReasons Holding) {
    RequireLanguage(Language);
    RequireButtonType(Type);
    return HintWithWhy(Language, DBButtonHints[Language][Type], ReasonWords(Language, Holding));
}
