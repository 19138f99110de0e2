#include "dbbuttons/DBSBtn.h"

#include "dbbuttons/DRefresh.h"
#include "dbbuttons/TResourceModules.h"
#include "platform/classes/TClassRegistry.h"
#include "platform/controls/TTimer.h"
#include "platform/data/TDataSet.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

// The kit is a static library: its resources must be pulled in by name.
static void InitKitResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(dbbuttons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// The resource module that, when loaded, supplies the default glyphs instead of the
// program's own resources.
const QString GlyphModuleName = QStringLiteral("VCLDB30.DPL");

// Sets a flag for the lifetime of the guard, and resets it on every exit.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

// Text read as a decimal integer: an optional sign and digits only, in int's range.
bool ReadDecimal(QStringView Text, int& Value) {
    if (Text.isEmpty()) return false;
    qsizetype i = 0;
    if (Text[0] == u'+' || Text[0] == u'-') ++i;
    if (i == Text.size()) return false;
    for (qsizetype j = i; j < Text.size(); ++j)
        if (Text[j] < u'0' || Text[j] > u'9') return false;
    bool ok = false;
    const int v = Text.toInt(&ok, 10);
    if (!ok) return false;
    Value = v;
    return true;
}

// The number Name carries after Prefix (at most 255 characters are read); 0 when Name
// does not continue Prefix with a number.
int NumberAfter(const QString& Name, const QString& Prefix) {
    if (Name.length() <= Prefix.length() || !Name.startsWith(Prefix, Qt::CaseSensitive)) return 0;
    int n = 0;
    return ReadDecimal(QStringView(Name).mid(Prefix.length(), 255), n) ? n : 0;
}

// Counts the repeat ticks on the stack, of every button, and keeps the timers freed
// meanwhile. The outermost tick hands them to the event loop that runs it as it
// returns: only then is no tick of theirs running any more.
class TRunningTick {
public:
    TRunningTick() { ++FDepth; }
    ~TRunningTick() {
        if (--FDepth > 0) return;
        for (TTimer* Timer : std::exchange(FParked, {}))
            Timer->deleteLater();
    }
    TRunningTick(const TRunningTick&) = delete;
    TRunningTick& operator=(const TRunningTick&) = delete;

    static bool Any() { return FDepth > 0; }
    static void Park(TTimer* Timer) { FParked.push_back(Timer); }

private:
    static inline int FDepth = 0;
    static inline std::vector<TTimer*> FParked;
};

} // namespace

// What a button installs as its menu item's click handler. The handler it replaced
// lives here, not in the button, so the chain of handlers on one item stays whole
// whatever order the buttons linked to it go in: a button that lets go while a later
// one holds its handler leaves the link forwarding to the handler it had replaced.
struct TMenuItemLink {
    TMenuItemLink(TCustomDBSpeedButton* AButton, const TNotifyEvent& ASaved)
        : Button(AButton), Saved(Forwarded(ASaved)) {}

    // The link whose hook Event holds; none when it holds another handler.
    static std::shared_ptr<TMenuItemLink> Of(const TNotifyEvent& Event);
    // Event, or, when it is the hook of a link whose button has let go, the handler
    // that link forwards to.
    static TNotifyEvent Forwarded(TNotifyEvent Event) {
        for (auto L = Of(Event); L && !L->Button; L = Of(Event))
            Event = L->Saved;
        return Event;
    }

    // The item was clicked: the button's click, then the handler it replaced.
    void Click(QObject* Sender) const {
        if (Button)
            Button->MenuItemClick(Sender);
        else
            CallSaved(Sender);
    }
    void CallSaved(QObject* Sender) const {
        const TNotifyEvent Handler = Saved; // the call may unlink and change it
        Handler(Sender);
    }

    TCustomDBSpeedButton* Button; // none once the button has let go
    TNotifyEvent Saved;
};

namespace {

struct TMenuItemHook {
    std::shared_ptr<TMenuItemLink> Link;

    void operator()(QObject* Sender) const {
        // The item's handler may be replaced, and this hook with it, while it runs.
        const std::shared_ptr<TMenuItemLink> L = Link;
        L->Click(Sender);
    }
};

} // namespace

std::shared_ptr<TMenuItemLink> TMenuItemLink::Of(const TNotifyEvent& Event) {
    const auto* Hook = Event.function().target<TMenuItemHook>();
    return Hook ? Hook->Link : nullptr;
}

// --- construction and destruction --------------------------------------------------

TCustomDBSpeedButton::TCustomDBSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {
    // Renaming a button never changes its caption.
    SetControlStyle(ControlStyle() & ~TControlStyle(csSetCaption));
    FDataLink = std::make_unique<TDBBtnDataLink>();
    FDataLink->OnEditingChanged = [this] { UpdateEnabledState(); };
    FDataLink->OnDataSetChanged = [this] { UpdateEnabledState(); };
    FDataLink->OnActiveChanged = [this] { UpdateEnabledState(); };
    SetDataButtonType(nbCustom);
    FLanguage = DefaultDBButtonLanguage;
    FConfirmDelete = true;
    FRuntimeEnabled = true;
    FGlyphCustomized = false;
    FSavedGlyphChange = Glyph()->OnChange;
    Glyph()->OnChange = [this](QObject* Sender) { GlyphChanged(Sender); };
    FDisableReasons = TDBBDisableReasons{};
    FRepeatTimer = nullptr;
    FMenuItem = nullptr;
    OnGetQuestion.Clear();
    OnBeforeAction.Clear();
    OnAfterAction.Clear();
    FUpdatingState = false;
}

TCustomDBSpeedButton::~TCustomDBSpeedButton() {
    Destroying();
    FreeRepeatTimer();
    FDataLink.reset();
    SetMenuItem(nullptr);
}

bool TCustomDBSpeedButton::BeingDestroyed() const {
    // A form marks only itself while it frees its components one by one; its buttons
    // count as going away from that moment on.
    return IsDestroying() || (Owner() && Owner()->IsDestroying());
}

// --- properties ----------------------------------------------------------------------

TDataSource* TCustomDBSpeedButton::DataSource() const {
    return FDataLink ? FDataLink->DataSource() : nullptr;
}

void TCustomDBSpeedButton::SetDataSource(TDataSource* Value) {
    FDataLink->SetDataSource(Value);
    if (!IsLoading()) UpdateEnabledState();
    if (Value) Value->FreeNotification(this);
}

void TCustomDBSpeedButton::SetMenuItem(TMenuItem* Value) {
    if (Value == MenuItem()) return;
    // Whether the item carries our handler was decided when it was linked; design
    // mode may have changed since.
    if (TMenuItem* Old = MenuItem()) {
        UnhookMenuItem(true);
        Old->RemoveFreeNotification(this);
        Old->SetDisabledReason({}); // the reason was this button's
    }
    FMenuItem = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    if (!IsDesigning()) {
        FMenuLink = std::make_shared<TMenuItemLink>(this, Value->OnClick);
        Value->OnClick = TMenuItemHook{FMenuLink};
    }
    // The item mirrors the button from now on, not only from the next data change.
    if (!IsLoading()) UpdateEnabledState();
}

void TCustomDBSpeedButton::UnhookMenuItem(bool ItemAlive) {
    const std::shared_ptr<TMenuItemLink> Link = std::exchange(FMenuLink, nullptr);
    if (!Link) return;
    Link->Button = nullptr;
    if (!ItemAlive) return;
    auto* Item = static_cast<TMenuItem*>(FMenuItem);
    if (TMenuItemLink::Of(Item->OnClick) == Link)
        Item->OnClick = TMenuItemLink::Forwarded(Link->Saved);
}

void TCustomDBSpeedButton::SetDataButtonType(TDBButtonType Value) {
    RequireButtonType(Value);
    if (Value == FDataButtonType) return;
    if (IsDesigning()) {
        QString NewName;
        if (ComputeAutomaticName(Value, NewName)) SetName(NewName);
    }
    if (IsReading() || IsLoading()) {
        // The stored DisableReasons follow the type and replace these defaults.
        FDataButtonType = Value;
        ApplyDefaultDisableReasons();
        return;
    }
    SetEnabled(true);
    if (Value == nbCustom)
        FGlyphCustomized = true; // the glyph shown now is the button's own: store it
    else if (Hint().isEmpty() || IsDefaultHint(Hint(), FLanguage))
        SetHint(DBButtonHints[FLanguage][Value].toString());
    // Off and on again: automatic enabling is switched on whatever code did before.
    SetEnabled(false);
    SetEnabled(true);
    FDataButtonType = Value;
    LoadDefaultGlyph();
    ApplyDefaultDisableReasons();
}

void TCustomDBSpeedButton::SetLanguage(TDBButtonLanguage Value) {
    RequireLanguage(Value);
    if (Value == FLanguage) return;
    if (FDataButtonType != nbCustom && (Hint().isEmpty() || IsDefaultHint(Hint(), FLanguage)))
        SetHint(DBButtonHints[Value][FDataButtonType].toString());
    FLanguage = Value;
    DefaultDBButtonLanguage = Value;
    ApplyToolTip(); // a disabled button says why in its language
    if (TMenuItem* Item = MenuItem()) Item->SetDisabledReason(DisabledHint());
}

void TCustomDBSpeedButton::ApplyDefaultDisableReasons() {
    if (FDataButtonType == nbCustom) return;
    FDisableReasons = DBButtonDefaultDisableReasons[FDataButtonType];
}

void TCustomDBSpeedButton::LoadDefaultGlyph() {
    if (FDataButtonType == nbCustom) return;
    try {
        InitKitResources();
        const QString ResName = QStringLiteral("dbn_%1").arg(DBButtonGlyphNames[FDataButtonType]);
        QString Root = TResourceModules::Find(GlyphModuleName);
        if (Root.isEmpty()) Root = TResourceModules::ProgramRoot.toString();
        const QString Path = TResourceModules::ResourcePath(Root, ResName);
        if (Path.isEmpty())
            throw std::runtime_error(
                QStringLiteral("Resource %1 not found").arg(ResName).toStdString());
        Glyph()->LoadFromFile(Path);
        SetNumGlyphs(2);
        FGlyphCustomized = false; // the load itself went through GlyphChanged
    } catch (...) {
        // A missing or broken default glyph leaves the button with the one it had.
    }
}

void TCustomDBSpeedButton::GlyphChanged(QObject* Sender) {
    FGlyphCustomized = true;
    if (FSavedGlyphChange) FSavedGlyphChange(Sender);
}

// --- stored form -----------------------------------------------------------------------

void TCustomDBSpeedButton::DefineProperties(TFiler& Filer) {
    TSpeedButton::DefineProperties(Filer);
    Filer.DefineProperty(
        QStringLiteral("RuntimeEnabled"),
        [this](const QVariant& Value) {
            // Only True or False: any other word would read as true.
            if (Value.metaType().id() != QMetaType::Bool)
                throw std::invalid_argument(tr("True or False expected").toStdString());
            FRuntimeEnabled = Value.toBool();
        },
        [this] { return QVariant(FRuntimeEnabled); }, true);
}

bool TCustomDBSpeedButton::IsPropertyStored(const QString& Property) const {
    // A default glyph comes back from the resources when the form is read.
    if (Property == u"Glyph") return FDataButtonType == nbCustom || FGlyphCustomized;
    // blUSEnglish is the stored default, whatever language new buttons start with.
    if (Property == u"Language") return FLanguage != blUSEnglish;
    return TSpeedButton::IsPropertyStored(Property);
}

QVariant TCustomDBSpeedButton::StoredDefault(const QString& Property) const {
    // A fresh button starts in the process-wide language; what is stored is compared
    // with blUSEnglish, which a reader assumes when the line is missing.
    if (Property == u"Language") return QVariant::fromValue(blUSEnglish);
    // A fresh button's reasons are empty whatever its type; a reader that finds no
    // line keeps the defaults of the type it read, so every other set is stored.
    if (Property == u"DisableReasons")
        return QVariant::fromValue(DBButtonDefaultDisableReasons[FDataButtonType]);
    return TSpeedButton::StoredDefault(Property);
}

void TCustomDBSpeedButton::Loaded() {
    TSpeedButton::Loaded();
    if (Glyph()->Empty()) LoadDefaultGlyph();
    SetEnabled(FRuntimeEnabled);
    UpdateEnabledState();
}

void TCustomDBSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
    TSpeedButton::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (FDataLink && AComponent && AComponent == DataSource()) SetDataSource(nullptr);
    if (AComponent && AComponent == FMenuItem) {
        // The item is past its own destructor: forget it without touching it.
        UnhookMenuItem(false);
        FMenuItem = nullptr;
    }
}

// --- enabling ------------------------------------------------------------------------

void TCustomDBSpeedButton::EnabledChanged() {
    TSpeedButton::EnabledChanged();
    // A disabled button hears no mouse release: the hold that started the repetition
    // is over.
    if (!Enabled()) FreeRepeatTimer();
    if (FUpdatingState || IsLoading() || BeingDestroyed()) return;
    FRuntimeEnabled = Enabled();
    UpdateEnabledState();
}

void TCustomDBSpeedButton::SetEnabled(bool Value) {
    const bool Changes = Value != Enabled();
    TSpeedButton::SetEnabled(Value); // a change reaches EnabledChanged, which takes it
    if (Changes || FUpdatingState || IsLoading() || BeingDestroyed()) return;
    // The state stays as the data had set it, but code has spoken: disabling a button
    // its data had already disabled still switches automatic enabling off.
    FRuntimeEnabled = Value;
    UpdateEnabledState();
}

void TCustomDBSpeedButton::UpdateEnabledState() {
    if (IsDesigning() || BeingDestroyed()) return;
    if (!FRuntimeEnabled) {
        // Code keeps the button as it set it; its tool tip now says so when that is off.
        ApplyToolTip();
        return;
    }
    TFlagGuard Updating(FUpdatingState);
    const bool WasEnabled = Enabled();
    SetEnabled(DBBtnCmn::IsEnabledBy(FDisableReasons, DataState()));
    ApplyToolTip();
    if (TMenuItem* Item = MenuItem()) {
        Item->SetEnabled(Enabled());
        Item->SetDisabledReason(DisabledHint()); // the item says why, as the button does
    }
    if (Enabled() != WasEnabled && OnEnabledChanged) OnEnabledChanged(this);
}

QString TCustomDBSpeedButton::DisabledHint() const {
    if (Enabled() || IsDesigning()) return {};
    return DBBtnCmn::DisabledText(FLanguage, FDataButtonType, Hint(), FRuntimeEnabled,
                                  FDisableReasons, DataState());
}

TDBDataState TCustomDBSpeedButton::DataState() const {
    TDBDataState S;
    const TDataSource* Source = DataSource();
    S.Linked = Source && Source->DataSet();
    const TDataSet* D = FDataLink && FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (!D) return S;
    S.Active = true;
    S.Bof = D->Bof();
    S.Eof = D->Eof();
    S.Empty = S.Bof && S.Eof; // the dataset's own word for no rows
    S.CanModify = D->CanModify();
    S.Editing = FDataLink->Editing();
    return S;
}

QString TCustomDBSpeedButton::ToolTipText() const {
    // A disabled button says why, whether or not it shows its hint otherwise.
    const QString why = DisabledHint();
    return why.isEmpty() ? TSpeedButton::ToolTipText() : why;
}

// --- actions -------------------------------------------------------------------------

void TCustomDBSpeedButton::Click() {
    const QPointer<TCustomDBSpeedButton> Alive(this);
    TSpeedButton::Click();
    if (Alive && !BeingDestroyed()) PerformDataAction(); // OnClick may have freed the button
}

void TCustomDBSpeedButton::MenuItemClick(QObject* Sender) {
    // The click may free this button or unlink the item: the link keeps the item's
    // own handler for this click.
    const std::shared_ptr<TMenuItemLink> Link = FMenuLink;
    Click();
    if (Link) Link->CallSaved(Sender);
}

void TCustomDBSpeedButton::GetQuestion(QString& Question, TMsgDlgButtons& Buttons, int& HelpCtx) {
    Question = DBBtnCmn::DefaultQuestion(FLanguage, FDataButtonType, FConfirmDelete);
    Buttons = TMsgDlgButtons(mbOK) | mbCancel;
    HelpCtx = 0;
    // A copy: the handler may free the button, and the event with it.
    if (const TGetQuestionEvent Handler = OnGetQuestion; Handler)
        Handler(this, Question, Buttons, HelpCtx);
}

bool TCustomDBSpeedButton::ConfirmAction() {
    QString Question;
    TMsgDlgButtons Buttons;
    int HelpCtx = 0;
    GetQuestion(Question, Buttons, HelpCtx);
    if (Question.isEmpty()) return true;
    const TModalResult Answer = MessageDlg(Question, mtConfirmation, Buttons, HelpCtx);
    return Answer == mrOk || Answer == mrYes;
}

void TCustomDBSpeedButton::DoBeforeAction(bool& ActionIsDone) {
    if (IsDesigning()) return;
    if (const TBeforeActionEvent Handler = OnBeforeAction; Handler) Handler(this, ActionIsDone);
}

void TCustomDBSpeedButton::PerformDataAction() {
    // Every step may free the button (a question's event loop, a handler, the dataset's
    // own events): a button that is gone does nothing more, and a failure of the
    // action still reaches the caller.
    const QPointer<TCustomDBSpeedButton> Alive(this);
    DBBtnCmn::TDBActionSteps Steps;
    Steps.Gone = [&] { return !Alive || BeingDestroyed(); };
    Steps.Confirm = [this] { return ConfirmAction(); };
    Steps.Before = [this](bool& ActionIsDone) { DoBeforeAction(ActionIsDone); };
    Steps.Operation = [this] {
        TDataSource* Source = DataSource();
        if (Source && Source->State() != dsInactive) PerformDatasetOperation(Source->DataSet());
    };
    Steps.After = [this](bool& Error) {
        // A copy: the handler may free the button, and the event with it.
        if (const TAfterActionEvent Handler = OnAfterAction; Handler) Handler(this, Error);
    };
    DBBtnCmn::RunDBButtonAction(FDataButtonType, Steps);
}

void TCustomDBSpeedButton::PerformDatasetOperation(TDataSet* D) {
    switch (FDataButtonType) {
    case nbCustom:
        break;
    case nbFirst:
        D->First();
        break;
    case nbPrior:
        D->Prior();
        break;
    case nbNext:
        D->Next();
        break;
    case nbLast:
        D->Last();
        break;
    case nbInsert:
        D->Insert();
        break;
    case nbAppend:
        D->Append();
        break;
    case nbDelete:
        D->Delete();
        break;
    case nbEdit:
        D->Edit();
        break;
    case nbPost:
        D->Post();
        break;
    case nbCancel:
        D->Cancel();
        break;
    case nbRefresh:
        RefreshDataSet(D);
        break;
    }
}

// --- auto-repeat -----------------------------------------------------------------------

void TCustomDBSpeedButton::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                     int Y) {
    TSpeedButton::MouseDown(Button, Shift, X, Y);
    if (Button == Qt::LeftButton && !FRepeatTimer && DBButtonAutoRepeat[FDataButtonType]) {
        FRepeatTimer = new TTimer(this);
        FRepeatTimer->OnTimer = [this](QObject* Sender) { RepeatTimerTick(Sender); };
        FRepeatTimer->SetInterval(400);
        FRepeatTimer->SetEnabled(true);
    }
}

void TCustomDBSpeedButton::RepeatTimerTick(QObject*) {
    // A click may show a dialog whose event loop ticks again, releases the mouse or
    // frees this very button: touch nothing once it is gone.
    const QPointer<TCustomDBSpeedButton> Alive(this);
    TRunningTick Running;
    // A hold can end without the release reaching the button: the release went to a
    // modal dialog, or the button (or a parent) was disabled or hidden meanwhile.
    if (!RepeatHoldLasts()) {
        EndPress();
        return FreeRepeatTimer();
    }
    if (FRepeatTimer) FRepeatTimer->SetInterval(100);
    try {
        Click();
    } catch (...) {
        if (Alive) FreeRepeatTimer();
        throw;
    }
}

bool TCustomDBSpeedButton::RepeatHoldLasts() const {
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return false;
    const QWidget* W = Widget();
    if (!Enabled() || !W->isEnabled() || !W->isVisible()) return false;
    // A window under a modal dialog hears no mouse at all.
    const QWidget* Modal = QApplication::activeModalWidget();
    return !Modal || Modal == W->window() || Modal->isAncestorOf(W);
}

void TCustomDBSpeedButton::Paint() {
    // Repeat only while the button is drawn pressed: not while the pointer is off it.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(IsDrawnPressed());
    TSpeedButton::Paint();
}

void TCustomDBSpeedButton::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                   int Y) {
    // The click of the release may free the button; the destructor frees the timer then.
    const QPointer<TCustomDBSpeedButton> Alive(this);
    try {
        TSpeedButton::MouseUp(Button, Shift, X, Y); // one more click when released over the button
    } catch (...) {
        if (Alive) FreeRepeatTimer();
        throw;
    }
    if (Alive) FreeRepeatTimer();
}

void TCustomDBSpeedButton::PressLost() {
    FreeRepeatTimer(); // the hold is over without a release
}

void TCustomDBSpeedButton::FreeRepeatTimer() {
    TTimer* Timer = std::exchange(FRepeatTimer, nullptr);
    if (!Timer) return;
    if (TRunningTick::Any()) {
        // A timer may be running a handler further up the stack, under any number of
        // event loops (dialogs) nested since: stop it now and free it only when the
        // outermost tick has returned, even when this button goes first.
        Timer->SetEnabled(false);
        RemoveComponent(Timer);
        TRunningTick::Park(Timer);
    } else {
        delete Timer;
    }
}

// --- automatic naming ----------------------------------------------------------------

QString TCustomDBSpeedButton::GetNamePrefix() const {
    return QStringLiteral("dbSBtn");
}

QString TCustomDBSpeedButton::BaseComponentName() const {
    QString Result = ClassName();
    if (!Result.isEmpty() && Result[0].toUpper() == u'T') Result.remove(0, 1);
    return Result;
}

bool TCustomDBSpeedButton::NameMatchesPattern(const QString& Name, const QString& Prefix) {
    if (Prefix.length() >= Name.length()) return Name == Prefix;
    if (!Name.startsWith(Prefix, Qt::CaseSensitive)) return false;
    int Number = 0;
    return ReadDecimal(QStringView(Name).mid(Prefix.length(), 255), Number) && Number > 0;
}

int TCustomDBSpeedButton::NameNumber() const {
    const int N = NumberAfter(Name(), BaseComponentName());
    if (N != 0) return N;
    return NumberAfter(Name(), GetNamePrefix() + DBButtonNameSuffixes[FDataButtonType].toString());
}

bool TCustomDBSpeedButton::HasAutomaticName() const {
    return NameMatchesPattern(Name(), BaseComponentName()) ||
           NameMatchesPattern(Name(),
                              GetNamePrefix() + DBButtonNameSuffixes[FDataButtonType].toString());
}

bool TCustomDBSpeedButton::ComputeAutomaticName(TDBButtonType NewType, QString& NewName) const {
    try {
        if (!HasAutomaticName()) return false;
        const bool Custom = NewType == nbCustom;
        const QString Base = Custom ? BaseComponentName()
                                    : GetNamePrefix() + DBButtonNameSuffixes[NewType].toString();
        NewName = Custom ? Base + u'1' : Base;
        if (Owner() && Owner()->FindComponent(NewName)) {
            // The search stops after 65, or after the largest number a name can carry
            // and still read back as automatic.
            int N = NameNumber();
            if (N == 0) N = 1;
            for (;; ++N) {
                NewName = Base + QString::number(N);
                if (!Owner()->FindComponent(NewName)) break;
                if (N == 65 || N == std::numeric_limits<int>::max()) return false;
            }
            if (N == 65) return false;
        }
        return NewName != Name();
    } catch (...) {
        return false;
    }
}

// --- TDBSpeedButton ------------------------------------------------------------------

TDBSpeedButton::TDBSpeedButton(TComponent* AOwner) : TCustomDBSpeedButton(AOwner) {
    RegisterEvent(QStringLiteral("OnGetQuestion"), &OnGetQuestion);
    RegisterEvent(QStringLiteral("OnBeforeAction"), &OnBeforeAction);
    RegisterEvent(QStringLiteral("OnAfterAction"), &OnAfterAction);
    RegisterEvent(QStringLiteral("OnEnabledChanged"), &OnEnabledChanged);
}

void RegisterDBButtonClasses() {
    RegisterClasses<TCustomDBSpeedButton, TDBSpeedButton>();
    // Form methods bound to OnGetQuestion name the buttons' type as they know it.
    qRegisterMetaType<TMsgDlgButtons>("TMsgDlgButtons");
    qRegisterMetaType<TMsgDlgButtons>("Dialogs::TMsgDlgButtons");
}
