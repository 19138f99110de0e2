/*
 * Small components that record what is done to them while they are loaded, linked and destroyed.
 * Loaded methods, event handlers and some destructors append lines to one shared list, so the
 * order of calls across objects can be read back, while several members keep the state seen at a
 * given moment. Connected and Active are held back during loading and applied from Loaded, so a
 * connection has to be open before a data set that uses it is activated. Links between components
 * are paired with free notifications, and the Notification methods clear a pointer when its target
 * goes.
 */
#include "tests/classes/TestComponents.h"

#include "platform/classes/TClassRegistry.h"

#include <stdexcept>

// The list is built on the first call and lives until the program ends, so entries carry over from
// one use to the next unless a caller clears them through the returned reference.
QStringList& TTestLog::Entries() {
    static QStringList entries;
    return entries;
}

void RegisterTestClasses() {
    RegisterClasses<TTestForm, TTestControl, TTestPanel, TTestGrid, TTestConnection, TTestDataSet,
                    TTestField>();
    // One class through its invokable constructor, as a plain meta-object.
    RegisterClasses({&TTestDataSource::staticMetaObject});
}

void TTestBitmap::SetData(const QByteArray& v) {
    // Setting equal data returns before OnChange, so it does not mark a control's glyph as
    // customized.
    if (v == FData) return;
    FData = v;
    if (OnChange) OnChange();
}

// --- TTestForm

TTestForm::TTestForm(TComponent* AOwner) : TComponent(AOwner), FFont(new TTestFont) {
    FFont->setParent(this);
    RegisterEvent(QStringLiteral("OnShow"), &OnShow);
}

TTestForm::~TTestForm() {
    Destroying();
    DestroyComponents();
}

void TTestForm::Loaded() {
    TComponent::Loaded();
    TTestLog::Add(QStringLiteral("Loaded ") + Name());
}

void TTestForm::ButtonClick(QObject* Sender) {
    TTestLog::Add(QStringLiteral("ButtonClick ") + Sender->objectName());
}
void TTestForm::OtherClick(QObject* Sender) {
    TTestLog::Add(QStringLiteral("OtherClick ") + Sender->objectName());
}
void TTestForm::DataAfterOpen(TTestDataSet* DataSet) {
    TTestLog::Add(QStringLiteral("AfterOpen ") + DataSet->Name());
}
void TTestForm::NeedsTwo(QObject*, int) {}
void TTestForm::TakesNumber(int) {}
void TTestForm::FormShow(QObject*) {
    TTestLog::Add(QStringLiteral("FormShow"));
}

// --- TTestControl

TTestControl::TTestControl(TComponent* AOwner)
    : TComponent(AOwner), FFont(new TTestFont), FGlyph(new TTestBitmap) {
    FFont->setParent(this);
    FGlyph->setParent(this);
    FGlyph->OnChange = [this] { FGlyphCustomized = true; };
    RegisterEvent(QStringLiteral("OnClick"), &OnClick);
}

TTestControl::~TTestControl() {
    Destroying();
    TTestLog::Add(QStringLiteral("Destroy ") + Name());
}

void TTestControl::SetWidth(int v) {
    // Checked before the assignment, so a refused width leaves the old one in place; 0 is
    // accepted.
    if (v < 0) throw std::runtime_error("Width must not be negative");
    FWidth = v;
}

void TTestControl::SetCaption(const QString& v) {
    FCaption = v;
    StateAtCaption = ComponentState();
}

void TTestControl::SetDataSource(TTestDataSource* v) {
    if (v == FDataSource) return;
    // The old source is released before the pointer moves on; otherwise this control would stay
    // registered with a source it no longer uses.
    if (FDataSource) FDataSource->RemoveFreeNotification(this);
    FDataSource = v;
    if (v) v->FreeNotification(this);
}

void TTestControl::SetParentComponent(TComponent* Value) {
    StateAtParent = ComponentState();
    if (FParent) RemoveFreeNotification(FParent);
    FParent = Value;
    if (Value) FreeNotification(Value);
}

void TTestControl::LoadDefaultGlyph(const QByteArray& Data) {
    FGlyph->SetData(Data);
    // Must follow SetData: new bytes fire OnChange, which sets the flag to true, and this puts it
    // back so that a default glyph does not count as customized.
    FGlyphCustomized = false;
}

void TTestControl::DefineProperties(TFiler& Filer) {
    Filer.DefineProperty(
        QStringLiteral("RuntimeEnabled"),
        [this](const QVariant& v) { FRuntimeEnabled = v.toBool(); },
        [this] { return QVariant(FRuntimeEnabled); }, true);
}

bool TTestControl::IsPropertyStored(const QString& Property) const {
    // A default glyph is stored just for bkCustom; for another kind it takes a change made after
    // LoadDefaultGlyph.
    if (Property == QLatin1String("Glyph")) return FKind == bkCustom || FGlyphCustomized;
    return true;
}

void TTestControl::Loaded() {
    TComponent::Loaded();
    DataSourceAtLoaded = FDataSource != nullptr;
    TTestLog::Add(QStringLiteral("Loaded ") + Name());
}

void TTestControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    TTestLog::Add(QStringLiteral("Notify %1 of %2").arg(Name(), AComponent->Name()));
    // Without this, a later SetDataSource would call RemoveFreeNotification on a destroyed object.
    // The parent is tested separately, as one component could be both.
    if (AComponent == FDataSource) FDataSource = nullptr;
    if (AComponent == FParent) FParent = nullptr;
}

// --- grid and columns

TTestColumn::TTestColumn(TCollection* Collection)
    : TCollectionItem(Collection), FTitle(new TTestColumnTitle) {
    FTitle->setParent(this);
}

TTestColumn::~TTestColumn() = default;

void TTestColumn::SetFieldName(const QString& v) {
    FFieldName = v;
    Changed();
}

void TTestColumn::SetWidth(int v) {
    FWidth = v;
    Changed();
}

TTestGrid::TTestGrid(TComponent* AOwner) : TTestControl(AOwner), FColumns(new TTestColumns(this)) {}

// --- data components

void TTestConnection::SetConnected(bool v) {
    if (IsLoading()) {
        FStreamedConnected = v;
        return;
    }
    // Thrown before FConnected changes, so a failed open leaves the earlier state and logs no
    // "Open" entry. Closing is never refused here.
    if (v && !FailOpen.isEmpty()) throw std::runtime_error(FailOpen.toStdString());
    FConnected = v;
    if (v) TTestLog::Add(QStringLiteral("Open ") + Name());
}

void TTestConnection::Loaded() {
    TComponent::Loaded();
    TTestLog::Add(QStringLiteral("Loaded ") + Name());
    // Opens for real only if IsLoading() is already false here; otherwise SetConnected would just
    // store the value again.
    if (FStreamedConnected) SetConnected(true);
}

TTestDataSet::TTestDataSet(TComponent* AOwner) : TComponent(AOwner) {
    RegisterEvent(QStringLiteral("AfterOpen"), &AfterOpen);
}

TTestDataSet::~TTestDataSet() {
    Destroying();
    // Walks a copy, because SetParentComponent(nullptr) erases the field from Fields and would
    // invalidate the loop's iterators.
    for (TTestField* f : std::vector<TTestField*>(Fields))
        f->SetParentComponent(nullptr);
}

void TTestDataSet::SetActive(bool v) {
    if (IsLoading()) {
        FStreamedActive = v;
        return;
    }
    // A data set with no connection may be activated; one whose connection is closed throws and
    // keeps its former FActive.
    if (v && FConnection && !FConnection->Connected())
        throw std::runtime_error("The connection is closed");
    FActive = v;
    if (v) {
        TTestLog::Add(QStringLiteral("Open ") + Name());
        // Runs after FActive is set and "Open" is logged, so a handler finds the data set active
        // and its own entry comes second.
        AfterOpen(this);
    }
}

void TTestDataSet::SetConnection(TTestConnection* v) {
    if (FConnection) FConnection->RemoveFreeNotification(this);
    FConnection = v;
    if (v) v->FreeNotification(this);
}

void TTestDataSet::Loaded() {
    TComponent::Loaded();
    TTestLog::Add(QStringLiteral("Loaded ") + Name());
    // Throws if the connection is still closed, for example when its own Loaded, which opens it,
    // has not run yet.
    if (FStreamedActive) SetActive(true);
}

void TTestDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FConnection) FConnection = nullptr;
}

TTestField::~TTestField() {
    // Takes the field out of its data set's Fields, which would otherwise keep a dangling pointer.
    SetParentComponent(nullptr);
}

void TTestField::SetSize(int v) {
    if (v < 1) throw std::runtime_error("Size must be at least 1");
    FSize = v;
}

void TTestField::SetParentComponent(TComponent* Value) {
    // The cast gives null for a null Value or a component of another type, and either one detaches
    // the field from its present data set.
    auto* ds = qobject_cast<TTestDataSet*>(Value);
    if (ds == FDataSet) return;
    if (FDataSet) std::erase(FDataSet->Fields, this);
    FDataSet = ds;
    if (ds) {
        ds->Fields.push_back(this);
        // True if the field name was still empty when the parent arrived, which shows whether the
        // parent was set ahead of that property.
        ParentBeforeProperties = FFieldName.isEmpty();
    }
}

TComponent* TTestField::GetParentComponent() const {
    return FDataSet;
}

TTestDataSource::~TTestDataSource() {
    Destroying();
}

void TTestDataSource::SetDataSet(TTestDataSet* v) {
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = v;
    if (v) v->FreeNotification(this);
}

void TTestDataSource::Loaded() {
    TComponent::Loaded();
    TTestLog::Add(QStringLiteral("Loaded ") + Name());
}

void TTestDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) FDataSet = nullptr;
}
