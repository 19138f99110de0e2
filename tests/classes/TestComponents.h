/*
 * Supplies a small form library whose state is exposed as Qt properties, so that code knowing only
 * names and meta-objects can build and fill it. A form is the root; controls, panels and a grid
 * nest in it through a parent pointer kept apart from the owner. A control refers to a data
 * source, that to a dataset, and that to a connection, all by raw pointers that own nothing.
 * Sub-objects such as fonts, glyphs and column collections sit behind properties without a setter,
 * so they are filled in place and not replaced. The log and the live count are static, shared by
 * all instances and carried from one test to the next unless reset.
 */
#pragma once
// Small components with a property of every kind the stored form description holds,
// used by the component model and form description tests and by the reader's fuzz
// target. They log what the reader does to them (TTestLog) and count their live
// instances (TLiveCount) so a test can tell that a failed read left nothing behind.

#include "platform/classes/TCollection.h"
#include "platform/classes/TComponent.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>

// Forms and controls mention these classes ahead of their definitions; pointers to incomplete
// types are enough for the declarations.
class TTestDataSet;
class TTestDataSource;
class TTestConnection;

// Meant to be held by value as a member: the count then follows the holder's lifetime, even when a
// holder's constructor throws after this member was built. Copying is deleted because an implicit
// copy would skip the increment yet still run the decrement, leaving Count one too low. Count is a
// plain int, so holders belong on one thread.
struct TLiveCount {
    TLiveCount() { ++Count; }
    TLiveCount(const TLiveCount&) = delete;
    ~TLiveCount() { --Count; }
    static inline int Count = 0;
};

// What happened, in order: "Loaded Panel1", "Open CDS", "Click Button1", ...
struct TTestLog {
    // Hands out the list by reference; Add and Clear rely on that to change the stored entries and
    // not a copy.
    static QStringList& Entries();
    static void Add(const QString& Entry) { Entries() << Entry; }
    static void Clear() { Entries().clear(); }
};

// Registers every class below (idempotent).
void RegisterTestClasses();

// A persistent sub-object: written as Font.Name, Font.Style, ...
class TTestFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(int PixelSize READ PixelSize WRITE SetPixelSize STORED false)
public:
    // Each style is a bit of its own, so styles combine without clashing: fsBold with fsUnderline
    // is 0x1 | 0x4 = 0x5. An empty set is 0.
    enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    QString Name() const { return FName; }
    void SetName(const QString& v) { FName = v; }
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v) { FStyle = v; }
    // Not a value of its own but FHeight with the sign turned: the default height of -11 reads as
    // 11, and SetPixelSize(16) stores -16. Storing it beside Height would write the same fact
    // twice, hence STORED false on the property.
    int PixelSize() const { return -FHeight; }
    void SetPixelSize(int v) { FHeight = -v; }

private:
    QString FName = QStringLiteral("MS Sans Serif");
    int FHeight = -11;
    TFontStyles FStyle;
};

// Makes fsBold | fsItalic yield a TFontStyles and not a plain int. The macro defines free
// operators, so it has to stand outside the class.
Q_DECLARE_OPERATORS_FOR_FLAGS(TTestFont::TFontStyles)

// Image data held by a control; a change of Data is reported to the holder.
class TTestBitmap : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray Data READ Data WRITE SetData)
public:
    QByteArray Data() const { return FData; }
    void SetData(const QByteArray& v);
    std::function<void()> OnChange;

private:
    QByteArray FData;
};

// The root of the test forms. Its invokable methods are the handlers the
// descriptions bind by name.
class TTestForm : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
    Q_PROPERTY(TTestFont* Font READ Font)
public:
    // Invokable so that the form can be created through its meta-object. With no owner given,
    // whoever creates the form also frees it.
    Q_INVOKABLE explicit TTestForm(TComponent* AOwner = nullptr);
    ~TTestForm() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v) { FCaption = v; }
    int ClientWidth() const { return FClientWidth; }
    void SetClientWidth(int v) { FClientWidth = v; }
    TTestFont* Font() const { return FFont; }
    void Loaded() override;

    // Takes the general QObject*, so it fits a TNotifyEvent and also an event that passes a
    // TTestDataSet*.
    Q_INVOKABLE void ButtonClick(QObject* Sender);
    Q_INVOKABLE void OtherClick(QObject* Sender);
    // Narrower than ButtonClick: it can be bound to an event that passes a dataset, but not to a
    // TNotifyEvent, whose sender may be some other object.
    Q_INVOKABLE void DataAfterOpen(TTestDataSet* DataSet);
    // This and TakesNumber have signatures that do not fit a TNotifyEvent; the binding test uses
    // them as handlers to be refused.
    Q_INVOKABLE void NeedsTwo(QObject* Sender, int Count);
    Q_INVOKABLE void TakesNumber(int Value);
    Q_INVOKABLE void FormShow(QObject* Sender);

    // An event is a public member and not a Q_PROPERTY, so it does not show up among the
    // properties of the meta-object.
    TNotifyEvent OnShow;

private:
    TLiveCount FLive;
    QString FCaption;
    int FClientWidth = 300;
    // Has no initializer, so the constructor must set it before Font() is used.
    TTestFont* FFont;
};

// A control-like component: nested in its parent (the form or a panel), with a
// property of every kind, an event, an extra stored property (RuntimeEnabled) and a
// storing rule (the glyph is stored only for bkCustom or once customized).
class TTestControl : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(short Small READ Small WRITE SetSmall)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(float Scale READ Scale WRITE SetScale)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QDate Since READ Since WRITE SetSince)
    Q_PROPERTY(TTestFont* Font READ Font)
    Q_PROPERTY(TButtonKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(TTestBitmap* Glyph READ Glyph)
    Q_PROPERTY(TTestDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString Computed READ Computed)
public:
    // Exactly one value applies at a time, unlike the anchors below, which are bits to be
    // combined. Q_ENUM makes the names available through the meta-object.
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)
    enum TAnchorKind { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
    Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
    Q_FLAG(TAnchors)
    enum TButtonKind { bkCustom, bkFirst, bkNext };
    Q_ENUM(TButtonKind)

    Q_INVOKABLE explicit TTestControl(TComponent* AOwner = nullptr);
    ~TTestControl() override;

    int Left() const { return FLeft; }
    void SetLeft(int v) { FLeft = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v);
    short Small() const { return FSmall; }
    void SetSmall(short v) { FSmall = v; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v) { FAlign = v; }
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors v) { FAnchors = v; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    float Scale() const { return FScale; }
    void SetScale(float v) { FScale = v; }
    QStringList Items() const { return FItems; }
    void SetItems(const QStringList& v) { FItems = v; }
    QDate Since() const { return FSince; }
    void SetSince(QDate v) { FSince = v; }
    TTestFont* Font() const { return FFont; }
    TButtonKind Kind() const { return FKind; }
    // Records the kind and nothing more. The glyph stays as it was until its data is set or
    // LoadDefaultGlyph is called.
    void SetKind(TButtonKind v) { FKind = v; }
    TTestBitmap* Glyph() const { return FGlyph; }
    bool GlyphCustomized() const { return FGlyphCustomized; }
    // Sets the glyph as the kind's default: not customized, so not stored.
    void LoadDefaultGlyph(const QByteArray& Data);
    TTestDataSource* DataSource() const { return FDataSource; }
    // More than a plain setter: the control must learn of the data source's destruction even if
    // another form owns it, or FDataSource would be left dangling.
    void SetDataSource(TTestDataSource* v);
    // Has neither a setter nor a field behind it, which gives the tests a property that can be
    // read but not assigned.
    QString Computed() const { return QStringLiteral("computed"); }
    bool RuntimeEnabled() const { return FRuntimeEnabled; }
    void SetRuntimeEnabled(bool v) { FRuntimeEnabled = v; }

    // The parent says where the control is nested, the owner who frees it. A button inside a panel
    // can have the panel as parent and the form as owner.
    TComponent* Parent() const { return FParent; }
    void SetParentComponent(TComponent* Value) override;
    TComponent* GetParentComponent() const override { return FParent; }
    // RuntimeEnabled is not among the Q_PROPERTY lines, so a walk over the meta-object misses it;
    // this override is the place where it joins the stored data.
    void DefineProperties(TFiler& Filer) override;
    bool IsPropertyStored(const QString& Property) const override;
    void Loaded() override;

    TNotifyEvent OnClick;

    // What the component saw while it was read.
    TComponentState StateAtCaption;
    TComponentState StateAtParent;
    bool DataSourceAtLoaded = false;

protected:
    // When the data source goes, this logs a line such as "Notify Button1 of DS1", and
    // DataSource() is null afterwards.
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TLiveCount FLive;
    int FLeft = 0;
    int FWidth = 75;
    short FSmall = 0;
    TAlign FAlign = alNone;
    // Starts as 0x1 | 0x2 = 0x3, anchored left and top.
    TAnchors FAnchors = TAnchors(akLeft | akTop);
    QString FCaption;
    bool FEnabled = true;
    double FRatio = 1.0;
    float FScale = 1.0f;
    QStringList FItems;
    // A default QDate is null and invalid, so an unset date can be told from a real one.
    QDate FSince;
    TTestFont* FFont;
    TButtonKind FKind = bkCustom;
    TTestBitmap* FGlyph;
    bool FGlyphCustomized = false;
    bool FRuntimeEnabled = true;
    TTestDataSource* FDataSource = nullptr;
    TComponent* FParent = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TTestControl::TAnchors)

class TTestPanel : public TTestControl {
    Q_OBJECT
public:
    // Adds only a class name of its own, so a container can be told from a plain control. The live
    // count is inherited, so a panel counts once.
    Q_INVOKABLE explicit TTestPanel(TComponent* AOwner = nullptr) : TTestControl(AOwner) {}
};

// Gives the tests a deeper path: a sub-object inside a collection item inside a component.
class TTestColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v) { FCaption = v; }

private:
    QString FCaption;
};

class TTestColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TTestColumnTitle* Title READ Title)
public:
    // The collection creates its items from the meta-object, so this constructor has to be
    // invokable and take the collection; TCollection refuses an item class that lacks it.
    Q_INVOKABLE explicit TTestColumn(TCollection* Collection = nullptr);
    ~TTestColumn() override;
    QString FieldName() const { return FFieldName; }
    // Reports to the collection: setting the name raises its Changed signal with this column as
    // the argument.
    void SetFieldName(const QString& v);
    int Width() const { return FWidth; }
    void SetWidth(int v);
    bool Visible() const { return FVisible; }
    // Stores the flag only; no change is reported from here.
    void SetVisible(bool v) { FVisible = v; }
    TTestColumnTitle* Title() const { return FTitle; }

private:
    TLiveCount FLive;
    QString FFieldName;
    int FWidth = 64;
    bool FVisible = true;
    TTestColumnTitle* FTitle;
};

class TTestColumns : public TCollection {
    Q_OBJECT
public:
    // Fixes the item class for the collection's lifetime, so Add creates TTestColumn objects.
    explicit TTestColumns(QObject* Parent) : TCollection(TTestColumn::staticMetaObject, Parent) {}
    // The cast is unchecked and rests on the item class passed to the constructor above.
    TTestColumn* Column(int Index) const { return static_cast<TTestColumn*>(Items(Index)); }
    int Updates = 0;

protected:
    // Counts calls whichever item is passed, and does not call the inherited method.
    void Update(TCollectionItem*) override { ++Updates; }
};

class TTestGrid : public TTestControl {
    Q_OBJECT
    Q_PROPERTY(TTestColumns* Columns READ Columns)
public:
    Q_INVOKABLE explicit TTestGrid(TComponent* AOwner = nullptr);
    TTestColumns* Columns() const { return FColumns; }

private:
    // Reached through a property without a setter, so a reader adds columns to this collection and
    // cannot swap it for another.
    TTestColumns* FColumns;
};

class TTestConnection : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
public:
    Q_INVOKABLE explicit TTestConnection(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    bool Connected() const { return FConnected; }
    void SetConnected(bool v);
    QStringList Params() const { return FParams; }
    void SetParams(const QStringList& v) { FParams = v; }
    void Loaded() override;
    // When set, opening fails with this message (a database that cannot be reached).
    static inline QString FailOpen;

private:
    TLiveCount FLive;
    bool FConnected = false;
    bool FStreamedConnected = false;
    QStringList FParams;
};

// A dataset whose fields are nested under it; Active waits for Loaded.
class TTestDataSet : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString CommandText READ CommandText WRITE SetCommandText)
    Q_PROPERTY(TTestConnection* Connection READ Connection WRITE SetConnection)
public:
    Q_INVOKABLE explicit TTestDataSet(TComponent* AOwner = nullptr);
    ~TTestDataSet() override;
    bool Active() const { return FActive; }
    void SetActive(bool v);
    QString CommandText() const { return FCommandText; }
    void SetCommandText(const QString& v) { FCommandText = v; }
    TTestConnection* Connection() const { return FConnection; }
    void SetConnection(TTestConnection* v);
    void Loaded() override;

    // The word class in the element type also declares TTestField, which is defined further down.
    // The vector holds plain pointers, so destroying it frees no field.
    std::vector<class TTestField*> Fields;
    // Passes the dataset itself, so a handler may take either a TTestDataSet* or a QObject*.
    TEvent<TTestDataSet*> AfterOpen;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TLiveCount FLive;
    bool FActive = false;
    // Kept apart from FActive because Active may be read before CommandText or Connection has its
    // value; opening at that moment would work on a half-filled dataset.
    bool FStreamedActive = false;
    QString FCommandText;
    TTestConnection* FConnection = nullptr;
};

class TTestField : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
public:
    Q_INVOKABLE explicit TTestField(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    // Field and dataset point at each other, through FDataSet and Fields, so the link has to be
    // undone whichever of them is destroyed first.
    ~TTestField() override;
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& v) { FFieldName = v; }
    int Size() const { return FSize; }
    // Refuses sizes below 1, as a real field would.
    void SetSize(int v);
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    TTestDataSet* DataSet() const { return FDataSet; }
    // The only public way to attach a field: there is no property for the dataset, so a field gets
    // it from its nesting.
    void SetParentComponent(TComponent* Value) override;
    TComponent* GetParentComponent() const override;

    // Whether FieldName was still empty when the dataset was assigned: the parent
    // comes before the properties.
    bool ParentBeforeProperties = false;

private:
    TLiveCount FLive;
    QString FFieldName;
    int FSize = 20;
    bool FRequired = false;
    TTestDataSet* FDataSet = nullptr;
};

class TTestDataSource : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TTestDataSet* DataSet READ DataSet WRITE SetDataSet)
public:
    Q_INVOKABLE explicit TTestDataSource(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TTestDataSource() override;
    TTestDataSet* DataSet() const { return FDataSet; }
    // Refers to the dataset without owning it; Notification below is where the data source hears
    // that a component is going.
    void SetDataSet(TTestDataSet* v);
    void Loaded() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TLiveCount FLive;
    TTestDataSet* FDataSet = nullptr;
};
