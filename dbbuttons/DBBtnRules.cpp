/*
 * Turns a button's type, language, disable reasons and data state into the texts the user sees,
 * and runs a click from separately supplied steps. A language or type is checked before it indexes
 * a constant table. DisabledText picks the one cause that outranks the rest, takes its words from
 * ReasonWords or the off-cause table, and has HintWithWhy put them after a hint. RunDBButtonAction
 * knows no widget or data: it calls the steps in a fixed order and asks between them whether the
 * button still exists.
 */
#include "DBBtnRules.h"

#include <QCoreApplication>
#include <QStringList>

#include <stdexcept>

namespace DBBtnCmn {

namespace {

// The button's own texts: the translations keep them under the button's name.
[[noreturn]] void RefuseValue(const char* What, int Value, int Low, int High) {
    // The callers mark What with QT_TRANSLATE_NOOP so that it can be looked up here. Button type
    // 12 gives "12 is not a button type (0 to 11)".
    throw std::out_of_range(QCoreApplication::translate("TCustomDBSpeedButton", What)
                                .arg(Value)
                                .arg(Low)
                                .arg(High)
                                .toStdString());
}

} // namespace

void RequireLanguage(TDBButtonLanguage Language) {
    // The check relies on the ordinals having no gaps; a language added at the end must take the
    // place of blTraditionalChinese here.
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
    // The whole text is compared, so "Save|Store the record" is no default hint although its short
    // part is one.
    for (QStringView Default : DBButtonHints[Language])
        if (Hint == Default) return true;
    return false;
}

QString ReasonWords(TDBButtonLanguage Language, TDBBDisableReasons Holding) {
    RequireLanguage(Language);
    const bool Empty = Contains(Holding, drEmpty);
    QStringList reasons;
    // Ordinal order fixes the order of the words: drBOF, drEditing and drEmpty together give "a
    // record is being edited; there are no records".
    for (int r = 0; r < DBButtonDisableReasonCount; ++r) {
        if (Empty && (r == drBOF || r == drEOF)) continue; // "no records" says it all
        if (Contains(Holding, TDBBDisableReason(r)))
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

QString DisabledText(TDBButtonLanguage Language, TDBButtonType Type, QStringView OwnHint,
                     bool RuntimeEnabled, TDBBDisableReasons DisableReasons,
                     const TDBDataState& S) {
    RequireLanguage(Language);
    RequireButtonType(Type);
    QString Why;
    // The order matters: an unlinked state is also inactive, and an inactive state's flags mean
    // nothing. Its false CanModify, for example, would be reported as "the data cannot be
    // changed".
    if (!RuntimeEnabled)
        Why = DBButtonOffCauseTexts[Language][ocByCode].toString();
    else if (!S.Linked)
        Why = DBButtonOffCauseTexts[Language][ocNoDataSource].toString();
    else if (!S.Active)
        Why = DBButtonOffCauseTexts[Language][ocClosed].toString();
    else
        Why = ReasonWords(Language, ReasonsToSay(DisableReasons, S));
    // The button's own hint names it as its window calls it; without one, the type's.
    const QStringView Own = OwnHint.left(OwnHint.indexOf(u'|'));
    // For nbPost, "Store|Writes the row" gives "Store: nothing is being edited".
    return HintWithWhy(Language, Own.isEmpty() ? DBButtonHints[Language][Type] : Own, Why);
}

QString DefaultQuestion(TDBButtonLanguage Language, TDBButtonType Type, bool ConfirmDelete) {
    RequireLanguage(Language);
    return Type == nbDelete && ConfirmDelete ? DBButtonDeleteQuestions[Language].toString()
                                             : QString();
}

void RunDBButtonAction(TDBButtonType Type, const TDBActionSteps& Steps) {
    const auto Gone = [&] { return Steps.Gone && Steps.Gone(); };
    if (Steps.Confirm && !Steps.Confirm()) return;
    if (Gone()) return;
    // This is only the starting value: a Before handler that sets it to false has Operation run
    // for nbCustom too.
    bool ActionIsDone = Type == nbCustom;
    bool Error = false;
    // Before is inside the try, so its exceptions reach After just as those of Operation do; an
    // exception from Confirm goes straight to the caller.
    try {
        if (Steps.Before) Steps.Before(ActionIsDone);
        if (Gone()) return;
        if (!ActionIsDone) Steps.Operation();
        Error = false;
    } catch (...) {
        Error = true;
        if (Gone()) throw;
        // A copy: the handler may free the button, and the steps with it.
        if (const auto After = Steps.After; After) After(Error);
        if (Error) throw;
        return; // the handler swallowed the failure
    }
    if (Gone()) return;
    // Outside the try, so an exception thrown by After is not handed to After a second time.
    if (const auto After = Steps.After; After) After(Error);
}

} // namespace DBBtnCmn
