#pragma once
// The button kit as the program's own components use it: the rules of DBBtnRules.h
// under their plain names, the event types bound to the platform's events, and
// TDBBtnDataLink, through which a button hears of its dataset's changes.

#include "dbbuttons/DBBtnRules.h"
#include "platform/classes/TEvent.h"
#include "platform/controls/Dialogs.h"
#include "platform/data/TDataLink.h"

#include <QObject>
#include <QString>

#include <functional>

using DBBtnCmn::blGerman;
using DBBtnCmn::blHebrew;
using DBBtnCmn::blPortugues;
using DBBtnCmn::blSpanish;
using DBBtnCmn::blTraditionalChinese;
using DBBtnCmn::blUSEnglish;
using DBBtnCmn::Contains;
using DBBtnCmn::drBOF;
using DBBtnCmn::drEditing;
using DBBtnCmn::drEmpty;
using DBBtnCmn::drEOF;
using DBBtnCmn::drNotEditing;
using DBBtnCmn::drReadonly;
using DBBtnCmn::nbAppend;
using DBBtnCmn::nbCancel;
using DBBtnCmn::nbCustom;
using DBBtnCmn::nbDelete;
using DBBtnCmn::nbEdit;
using DBBtnCmn::nbFirst;
using DBBtnCmn::nbInsert;
using DBBtnCmn::nbLast;
using DBBtnCmn::nbNext;
using DBBtnCmn::nbPost;
using DBBtnCmn::nbPrior;
using DBBtnCmn::nbRefresh;
using DBBtnCmn::ocByCode;
using DBBtnCmn::ocClosed;
using DBBtnCmn::ocNoDataSource;
using DBBtnCmn::ReasonSet;
using DBBtnCmn::TDBBDisableReason;
using DBBtnCmn::TDBBDisableReasons;
using DBBtnCmn::TDBBOffCause;
using DBBtnCmn::TDBButtonLanguage;
using DBBtnCmn::TDBButtonType;

using DBBtnCmn::DBButtonAutoRepeat;
using DBBtnCmn::DBButtonDefaultDisableReasons;
using DBBtnCmn::DBButtonDeleteQuestions;
using DBBtnCmn::DBButtonDisableReasonCount;
using DBBtnCmn::DBButtonGlyphNames;
using DBBtnCmn::DBButtonHints;
using DBBtnCmn::DBButtonHintSeparators;
using DBBtnCmn::DBButtonLanguageCount;
using DBBtnCmn::DBButtonNameSuffixes;
using DBBtnCmn::DBButtonOffCauseCount;
using DBBtnCmn::DBButtonOffCauseTexts;
using DBBtnCmn::DBButtonReasonSeparators;
using DBBtnCmn::DBButtonReasonTexts;
using DBBtnCmn::DBButtonTypeCount;
using DBBtnCmn::DefaultDBButtonLanguage;
using DBBtnCmn::DisabledWhy;
using DBBtnCmn::HintWithWhy;
using DBBtnCmn::IsDefaultHint;
using DBBtnCmn::ReasonWords;
using DBBtnCmn::RequireButtonType;
using DBBtnCmn::RequireLanguage;
using DBBtnCmn::TDBDataState;
using DBBtnCmn::TDefaultDBButtonLanguage;

// --- event types. The sender is the button; the other parameters are in and out.

// Question: the confirmation text (empty: ask nothing); Buttons: the message box's
// buttons; HelpCtx: its help context.
using TGetQuestionEvent = TEvent<QObject* /*Sender*/, QString& /*Question*/,
                                 TMsgDlgButtons& /*Buttons*/, int& /*HelpCtx*/>;
// ActionIsDone: set it true to suppress the built-in action.
using TBeforeActionEvent = TEvent<QObject* /*Sender*/, bool& /*ActionIsDone*/>;
// Error: true when the action raised; leave it true to let the error propagate, set
// it false to swallow the error.
using TAfterActionEvent = TEvent<QObject* /*Sender*/, bool& /*Error*/>;

// The data link of a button: each of its active, dataset and editing notifications
// calls the matching callback when one is assigned and does nothing else. Scrolling
// counts as a dataset change: it moves the begin/end-of-data flags.
class TDBBtnDataLink : public TDataLink {
public:
    TDBBtnDataLink();

    std::function<void()> OnEditingChanged;
    std::function<void()> OnDataSetChanged;
    std::function<void()> OnActiveChanged;

protected:
    void EditingChanged() override;
    void DataSetChanged() override;
    void ActiveChanged() override;
};
