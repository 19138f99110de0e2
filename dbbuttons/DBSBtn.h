#pragma once
// The data-aware speed button: a toolbar button bound to a data source and to one
// action (TDBButtonType). TCustomDBSpeedButton holds all behaviour; TDBSpeedButton
// publishes it to the stored form description.
//
// Enabling: outside design mode, while RuntimeEnabled, the button enables itself
// from its dataset's state: it is disabled when no data source with an open dataset
// is linked, or when one of the conditions in DisableReasons holds. Every active,
// dataset or editing change of the data link recomputes the state; OnEnabledChanged
// fires only when the computed state differs from the previous one. Code that sets
// Enabled itself switches automatic enabling off (false) or back on (true), also when
// the button already was in that state.
//
// Clicking (mouse, linked menu item, repeat timer): the platform's click (OnClick),
// then the confirmation question (OnGetQuestion may change it), OnBeforeAction
// (which may take over), the dataset operation, and OnAfterAction, which learns
// whether the operation failed and may swallow the failure; otherwise the failure
// propagates to the caller (at the event loop's edge: the standard error box).
// Previous and next repeat while the left button is held: first after 400 ms, then
// every 100 ms, paused while the pointer is off the button. The repetition ends with
// the release, as soon as the button can no longer hear the release (disabled or
// hidden, itself or a parent, or its window blocked by a modal window), and at the
// latest at the first tick that finds the left button up. A click may show a dialog
// whose event loop runs anything, further ticks included: a timer freed while any
// tick is on the stack is stopped at once and deleted only once the outermost tick
// has returned to its event loop, also when its button is freed first.
//
// Any step of a click may free the button (OnClick, the question's event loop, the
// before- and after-action handlers, the dataset's own events): the click then stops
// there, and a failure of the dataset operation still propagates.
//
// A disabled button's tool tip says why (DisabledHint), whatever disabled it.
//
// A linked menu item mirrors the button's enabled state from the moment it is linked,
// and while the button is disabled by its data the item gives the same reason
// (DisabledHint, as its DisabledReason: the action's status tip and tool tip); an
// unlinked item is left without the button's reason.
//
// Ownership: the button owns its data link and its repeat timer; it only references
// its data source and menu item and drops them when they are removed. A menu item
// linked outside design mode has its own click handler kept and handed back when the
// item is unlinked or the button is freed, whatever the design mode is by then; an
// item linked in design mode keeps its handler throughout.
//
// Loading: while a stored form is read, DataButtonType only stores the type and its
// default disable reasons (so DisableReasons is stored only where it differs from
// them, and RuntimeEnabled only as True or False); completion of loading loads the default glyph
// when the button has none and computes the enabled state. Default glyphs come from the resource
// module registered as "VCLDB30.DPL" if there is one, else from the program's resources ("dbn_" +
// the type's glyph name); a glyph that cannot be loaded is no error, the button keeps its glyph.
//
// Design mode: a button with a name of the automatic kind (DBSpeedButton1,
// dbSBtnFirst2) renames itself after its new type when the type changes.

#include "dbbuttons/DBBtnCmn.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TMenuItem.h"
#include "platform/controls/TSpeedButton.h"
#include "platform/data/TDataSource.h"

#include <QString>

#include <memory>

class TDataSet;
class TTimer;
struct TMenuItemLink;

class TCustomDBSpeedButton : public TSpeedButton {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCustomDBSpeedButton(TComponent* AOwner = nullptr);
    ~TCustomDBSpeedButton() override;

    TDBBDisableReasons DisableReasons() const { return FDisableReasons; }
    // While disabled: why, in the button's language, after the short part of its own
    // Hint (the type's default hint when it has none): "Save: nothing is being edited".
    // The reason is code's (Enabled set false), else no data source or dataset linked,
    // else the dataset not open, else the disable reasons that hold, an empty table
    // said as such rather than as begin or end of data. The tool tip it shows then.
    // Empty when enabled and in design mode.
    QString DisabledHint() const;
    void SetDisableReasons(TDBBDisableReasons Value) { FDisableReasons = Value; }
    TDBBtnDataLink* DataLink() const { return FDataLink.get(); }
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TMenuItem* MenuItem() const { return static_cast<TMenuItem*>(FMenuItem); }
    void SetMenuItem(TMenuItem* Value);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
    // Whether the button takes part in automatic enabling; follows every Enabled set
    // by code (or in the designer) and is stored with the form.
    bool RuntimeEnabled() const { return FRuntimeEnabled; }
    TDBButtonType DataButtonType() const { return FDataButtonType; }
    // Fails (std::out_of_range) for a value that names no type, changing nothing.
    void SetDataButtonType(TDBButtonType Value);
    TDBButtonLanguage Language() const { return FLanguage; }
    // Also makes Value the language of buttons created later (DefaultDBButtonLanguage).
    // Fails (std::out_of_range) for a value that names no language, changing nothing.
    void SetLanguage(TDBButtonLanguage Value);
    // The glyph was set by the user rather than loaded as the type's default.
    bool GlyphCustomized() const { return FGlyphCustomized; }

    TBeforeActionEvent OnBeforeAction;
    TGetQuestionEvent OnGetQuestion;
    TNotifyEvent OnEnabledChanged;
    TAfterActionEvent OnAfterAction;

    // --- operations a subclass may change
    // The prefix of automatic names ("dbSBtn").
    virtual QString GetNamePrefix() const;
    // The confirmation question for the current type: the language's delete question
    // (DBButtonDeleteQuestions: "Delete record?" in English) for a delete button with
    // ConfirmDelete, else none; OnGetQuestion may change all three.
    virtual void GetQuestion(QString& Question, TMsgDlgButtons& Buttons, int& HelpCtx);
    // Asks the question, if any; true means go on (the user answered OK or Yes).
    virtual bool ConfirmAction();
    // Recomputes Enabled (and the menu item's) from the data state.
    virtual void UpdateEnabledState();
    // Fires OnBeforeAction (not in design mode).
    virtual void DoBeforeAction(bool& ActionIsDone);
    // The action sequence run by every click.
    virtual void PerformDataAction();

    // DisableReasons := the type's defaults (a custom button keeps its reasons).
    void ApplyDefaultDisableReasons();
    // Loads the type's default glyph (two images: normal, disabled); failures ignored.
    void LoadDefaultGlyph();

    // --- automatic naming
    // The class name without its leading T ("DBSpeedButton").
    QString BaseComponentName() const;
    // Name is Prefix itself, or Prefix followed by a number greater than 0.
    static bool NameMatchesPattern(const QString& Name, const QString& Prefix);
    // The number the name carries after the base name, else after the prefix and the
    // current type's suffix; 0 when it carries none.
    int NameNumber() const;
    bool HasAutomaticName() const;
    // The automatic name for NewType; false when the name is not automatic, no free
    // name up to number 65 exists, or the name would not change.
    bool ComputeAutomaticName(TDBButtonType NewType, QString& NewName) const;

    // Code's word on automatic enabling, also when the data had already set the
    // button to Value (see the enabling rule above).
    void SetEnabled(bool Value) override;
    void Click() override;
    void Loaded() override;
    void DefineProperties(TFiler& Filer) override;
    bool IsPropertyStored(const QString& Property) const override;
    QVariant StoredDefault(const QString& Property) const override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void EnabledChanged() override;
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void Paint() override;
    void PressLost() override;
    QString ToolTipText() const override;

    void GlyphChanged(QObject* Sender);
    void MenuItemClick(QObject* Sender);
    void RepeatTimerTick(QObject* Sender);

private:
    friend struct TMenuItemLink;
    // Lets go of the menu item's click handler: hands the item back the handler it had
    // when this button is the last to have taken it over; otherwise the button that
    // took it over after this one keeps a handler that now only forwards.
    void UnhookMenuItem(bool ItemAlive);
    // The button or the form that owns it is going away.
    bool BeingDestroyed() const;
    // Frees the repeat timer, deferred while a repeat tick is running.
    void FreeRepeatTimer();
    // The left button is down and the button can still hear its release.
    bool RepeatHoldLasts() const;
    // The dataset operation of the type.
    void PerformDatasetOperation(TDataSet* D);
    // The linked dataset as the kit's enabling rule sees it.
    TDBDataState DataState() const;

    TDBBDisableReasons FDisableReasons{};
    std::unique_ptr<TDBBtnDataLink> FDataLink;
    // Held as a component: the removal notification arrives when only that part of
    // the item is left.
    TComponent* FMenuItem = nullptr;
    // The handler installed into FMenuItem and the one it replaced; none when the item
    // was linked in design mode (it keeps its own handler then).
    std::shared_ptr<TMenuItemLink> FMenuLink;
    bool FConfirmDelete = true;
    bool FRuntimeEnabled = true;
    TDBButtonType FDataButtonType = nbCustom;
    TDBButtonLanguage FLanguage = blUSEnglish;
    TNotifyEvent FSavedGlyphChange;
    TTimer* FRepeatTimer = nullptr;
    bool FGlyphCustomized = false;
    bool FUpdatingState = false;
};

// The button as forms use it: TCustomDBSpeedButton with its properties published.
class TDBSpeedButton : public TCustomDBSpeedButton {
    Q_OBJECT
    Q_PROPERTY(bool ConfirmDelete READ ConfirmDelete WRITE SetConfirmDelete)
    Q_PROPERTY(DBBtnCmn::TDBButtonType DataButtonType READ DataButtonType WRITE SetDataButtonType)
    Q_PROPERTY(DBBtnCmn::TDBButtonLanguage Language READ Language WRITE SetLanguage)
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TMenuItem* MenuItem READ MenuItem WRITE SetMenuItem)
    Q_PROPERTY(
        DBBtnCmn::TDBBDisableReasons DisableReasons READ DisableReasons WRITE SetDisableReasons)
public:
    Q_INVOKABLE explicit TDBSpeedButton(TComponent* AOwner = nullptr);
};

// Makes the button classes known to the stored form description by class name, and
// the type names that form methods bound to the buttons' events may use
// (TMsgDlgButtons). Call once before reading a form; repeating it does no harm.
void RegisterDBButtonClasses();
