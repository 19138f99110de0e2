// The component model: names and their look-up, free notification, destruction,
// design mode, the class registry, collections and binding events to methods.

#include "platform/classes/TClassRegistry.h"
#include "platform/classes/TCollection.h"
#include "platform/classes/TComponent.h"
#include "tests/classes/TestComponents.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Records, in its own destructor, whether it already counted as being destroyed. It
// does not call Destroying() itself: what it sees is what its owner did.
class TTeardownProbe : public TComponent {
    Q_OBJECT
public:
    // MarkItself picks who marks the probe as being destroyed: left false, only the owner can do
    // it; set to true, the probe's destructor does.
    Q_INVOKABLE explicit TTeardownProbe(TComponent* AOwner = nullptr, bool MarkItself = false)
        : TComponent(AOwner), FMarkItself(MarkItself) {}
    ~TTeardownProbe() override {
        // Must come before the state is read: a probe deleted directly has no dying owner to mark
        // it.
        if (FMarkItself) Destroying();
        // Written to static members because the probe no longer exists when the test looks at the
        // result.
        SawDestroying = IsDestroying();
        // Owner() may be null, so it is tested before being asked. The base class is still intact
        // here, since derived destructors run first.
        SawOwnerDestroying = Owner() && Owner()->IsDestroying();
    }
    static inline bool SawDestroying = false;
    static inline bool SawOwnerDestroying = false;

private:
    bool FMarkItself;
};

// Has no invokable constructor: cannot be registered by meta-object alone.
class TNoConstructor : public TComponent {
    Q_OBJECT
public:
    // Without Q_INVOKABLE the constructor is missing from the meta-object, which is all that
    // RegisterClasses is given.
    explicit TNoConstructor(TComponent* AOwner) : TComponent(AOwner) {}
};

class TNotAnItem : public QObject {
    Q_OBJECT
public:
    // Has the invokable constructor an item needs, but QObject as its base and not
    // TCollectionItem, so the base class alone makes it unfit.
    Q_INVOKABLE explicit TNotAnItem(TCollection*) {}
};

// Qt Test runs each private slot as a test, and one ending in _data supplies the rows for the slot
// of the same name.
class TstComponent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests; the classes then stay registered for the whole run.
    void initTestCase() { RegisterTestClasses(); }
    // Runs before every data row, so tests may compare the number and order of log entries without
    // seeing leftovers.
    void init() { TTestLog::Clear(); }
    // Runs after every row, when the test's locals are already gone. Any counted component still
    // alive makes the row fail, so each test has to give its objects an owner or free them itself.
    void cleanup() { QCOMPARE(TLiveCount::Count, 0); }

    void findComponentIgnoresCase_data();
    void findComponentIgnoresCase();
    void setNameRefusesDuplicatesAndNonIdentifiers_data();
    void setNameRefusesDuplicatesAndNonIdentifiers();
    void freeNotificationDropsReference_data();
    void freeNotificationDropsReference();
    void ownerDestroysNewestFirst();
    void destroyingVisibleInTeardown_data();
    void destroyingVisibleInTeardown();
    void designModeReachesOwnedComponents();
    void defaultChildrenFollowParentComponents();
    void registryFindsAndCreatesByName_data();
    void registryFindsAndCreatesByName();
    void registryRefusesUnusableClasses();
    void collectionReportsChanges();
    void collectionRefusesItemClassWithoutConstructor();
    void bindMethodChecksParameters_data();
    void bindMethodChecksParameters();
};

void TstComponent::findComponentIgnoresCase_data() {
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<bool>("found");
    QTest::newRow("same spelling") << "DS_TaxItem" << true;
    QTest::newRow("lower case") << "ds_taxitem" << true;
    QTest::newRow("upper case") << "DS_TAXITEM" << true;
    // The real name is a prefix of this one, so a look-up that compared only the beginning would
    // wrongly succeed.
    QTest::newRow("other name") << "DS_TaxItem2" << false;
    QTest::newRow("empty name") << "" << false;
}

void TstComponent::findComponentIgnoresCase() {
    QFETCH(QString, lookup);
    QFETCH(bool, found);
    TTestForm form;
    // Has an empty name and is created first, so a look-up of "" that simply compared names would
    // return it. The "empty name" row expects null.
    auto* unnamed = new TTestDataSource(&form);
    Q_UNUSED(unnamed);
    auto* ds = new TTestDataSource(&form);
    ds->SetName(QStringLiteral("DS_TaxItem"));
    QCOMPARE(form.FindComponent(lookup), found ? ds : nullptr);
}

void TstComponent::setNameRefusesDuplicatesAndNonIdentifiers_data() {
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<bool>("renameOther"); // rename the existing component instead of a new one
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("distinct name") << "Button1" << false << "Button2" << true;
    QTest::newRow("same name") << "Button1" << false << "Button1" << false;
    QTest::newRow("same name in other case") << "Button1" << false << "BUTTON1" << false;
    // The search for duplicates has to skip the component being renamed, or it would collide with
    // itself.
    QTest::newRow("own name in other case") << "Button1" << true << "button1" << true;
    QTest::newRow("starts with a digit") << "Button1" << false << "1Button" << false;
    QTest::newRow("contains a space") << "Button1" << false << "Save Button" << false;
    QTest::newRow("non-ASCII letter") << "Button1" << false << "按鈕" << false;
    // Accepted, as several components of one owner may be unnamed; the duplicate check must not
    // count empty names.
    QTest::newRow("empty name") << "Button1" << false << "" << true;
}

void TstComponent::setNameRefusesDuplicatesAndNonIdentifiers() {
    QFETCH(QString, otherName);
    QFETCH(bool, renameOther);
    QFETCH(QString, newName);
    QFETCH(bool, accepted);
    TTestForm form;
    auto* other = new TTestControl(&form);
    other->SetName(otherName);
    TComponent* target = renameOther ? static_cast<TComponent*>(other) : new TTestControl(&form);
    // Empty for a new component and "Button1" when the existing one is renamed.
    const QString before = target->Name();
    bool threw = false;
    try {
        target->SetName(newName);
    } catch (const std::runtime_error&) {
        threw = true;
    }
    QCOMPARE(!threw, accepted);
    // A refused name must leave the old one standing; a setter that assigned first and checked
    // afterwards would fail here.
    QCOMPARE(target->Name(), accepted ? newName : before);
    // Qt's own objectName has to stay in step with Name, after a refusal as well as after a
    // change.
    QCOMPARE(target->objectName(), target->Name());
}

void TstComponent::freeNotificationDropsReference_data() {
    QTest::addColumn<bool>("sameOwner");
    QTest::addColumn<bool>("referencedGoesFirst");
    QTest::newRow("same form, data source freed first") << true << true;
    QTest::newRow("same form, control freed first") << true << false;
    // With different owners, the link made by SetDataSource is the only one between the two, so
    // the notice cannot come from a shared form.
    QTest::newRow("other form, data source freed first") << false << true;
    QTest::newRow("other form, control freed first") << false << false;
}

void TstComponent::freeNotificationDropsReference() {
    QFETCH(bool, sameOwner);
    QFETCH(bool, referencedGoesFirst);
    auto form1 = std::make_unique<TTestForm>();
    auto form2 = std::make_unique<TTestForm>();
    auto* control = new TTestControl(form1.get());
    control->SetName(QStringLiteral("Button1"));
    auto* source = new TTestDataSource(sameOwner ? form1.get() : form2.get());
    source->SetName(QStringLiteral("DS1"));
    control->SetDataSource(source);
    if (referencedGoesFirst) {
        // Deletes a component that a form owns. The form must forget it at once, or its own
        // teardown would free it a second time.
        delete source;
        QCOMPARE(control->DataSource(), nullptr);
        QVERIFY(TTestLog::Entries().contains(QStringLiteral("Notify Button1 of DS1")));
        delete control;
    } else {
        delete control;
        // Discards what the control's own deletion logged, so that whatever is found below comes
        // from freeing the data source.
        TTestLog::Clear();
        delete source; // must not reach the freed control
        QVERIFY2(TTestLog::Entries().filter(QStringLiteral("Notify Button1")).isEmpty(),
                 qPrintable(TTestLog::Entries().join(u'\n')));
    }
}

void TstComponent::ownerDestroysNewestFirst() {
    auto form = std::make_unique<TTestForm>();
    for (const char* name : {"A", "B", "C"})
        (new TTestControl(form.get()))->SetName(QString::fromLatin1(name));
    // The form is ended before the log is read, since the entries are written by the controls'
    // destructors.
    form.reset();
    QCOMPARE(TTestLog::Entries().filter(QStringLiteral("Destroy ")),
             QStringList({QStringLiteral("Destroy C"), QStringLiteral("Destroy B"),
                          QStringLiteral("Destroy A")}));
}

void TstComponent::destroyingVisibleInTeardown_data() {
    QTest::addColumn<bool>("freedByOwner");
    QTest::addColumn<bool>("marksItself");
    QTest::addColumn<bool>("ownerDestroying");
    // The probe does not mark itself here, so seeing the mark proves that the owner set it before
    // the probe's destructor ran.
    QTest::newRow("freed by its owner") << true << false << true;
    QTest::newRow("freed directly, marks itself first") << false << true << false;
}

void TstComponent::destroyingVisibleInTeardown() {
    QFETCH(bool, freedByOwner);
    QFETCH(bool, marksItself);
    QFETCH(bool, ownerDestroying);
    // The static results outlive a row; without the reset, a true left by the first row would let
    // the second pass unproved.
    TTeardownProbe::SawDestroying = false;
    TTeardownProbe::SawOwnerDestroying = false;
    auto form = std::make_unique<TTestForm>();
    auto* probe = new TTeardownProbe(form.get(), marksItself);
    if (freedByOwner)
        form.reset();
    else
        delete probe;
    QVERIFY(TTeardownProbe::SawDestroying);
    QCOMPARE(TTeardownProbe::SawOwnerDestroying, ownerDestroying);
}

void TstComponent::designModeReachesOwnedComponents() {
    TTestForm form;
    // One control exists before the mode is switched on and one is added after. The first shows
    // that the switch reaches existing components, the second that new ones take over the owner's
    // mode.
    auto* before = new TTestControl(&form);
    form.SetDesigning(true);
    auto* after = new TTestControl(&form);
    QVERIFY(form.IsDesigning());
    QVERIFY(before->IsDesigning());
    QVERIFY2(after->IsDesigning(), "a component added to a designed form is designed");
    form.SetDesigning(false);
    QVERIFY(!before->IsDesigning());
    QVERIFY(!after->IsDesigning());
}

void TstComponent::defaultChildrenFollowParentComponents() {
    TTestForm form;
    auto* panel = new TTestPanel(&form);
    // Never given a parent. It is expected among the form's children all the same, because the
    // form owns it and nothing else claims it.
    auto* data = new TTestDataSet(&form);
    auto* button = new TTestControl(&form);
    auto* field = new TTestField(&form);
    auto* label = new TTestControl(&form);
    panel->SetParentComponent(&form);
    button->SetParentComponent(panel);
    field->SetParentComponent(data);
    label->SetParentComponent(&form);
    // Lists children in order of creation. Button and field are owned by the form too, but are
    // left out because they are nested elsewhere.
    QCOMPARE(form.GetChildren(&form), (std::vector<TComponent*>{panel, data, label}));
    // The panel owns nothing itself; its children are found among the components of the root
    // passed in.
    QCOMPARE(panel->GetChildren(&form), (std::vector<TComponent*>{button}));
    QCOMPARE(data->GetChildren(&form), (std::vector<TComponent*>{field}));
    QVERIFY(button->GetChildren(&form).empty());
}

void TstComponent::registryFindsAndCreatesByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("created");
    QTest::newRow("registered by template") << "TTestPanel"
                                            << "TTestPanel";
    QTest::newRow("registered by meta-object") << "TTestDataSource"
                                               << "TTestDataSource";
    // The look-up ignores case, but the created object reports its class name in the declared
    // spelling.
    QTest::newRow("name in other case") << "ttestgrid"
                                        << "TTestGrid";
    QTest::newRow("unknown class") << "TTestNothing"
                                   << "";
    // Being the base of registered classes does not register a class.
    QTest::newRow("base class never registered") << "TComponent"
                                                 << "";
}

void TstComponent::registryFindsAndCreatesByName() {
    QFETCH(QString, name);
    QFETCH(QString, created);
    TTestForm form;
    // The form becomes the owner, so the created component is freed when the test returns. An
    // unknown name gives null and not an exception.
    TComponent* c = TClassRegistry::Create(name, &form);
    if (created.isEmpty()) {
        QCOMPARE(c, nullptr);
        QCOMPARE(TClassRegistry::Find(name), nullptr);
        return;
    }
    QVERIFY(c);
    QCOMPARE(c->ClassName(), created);
    QCOMPARE(c->Owner(), &form);
    QCOMPARE(TClassRegistry::Find(name), c->metaObject());
}

void TstComponent::registryRefusesUnusableClasses() {
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             RegisterClasses({&TNoConstructor::staticMetaObject}));
    // TTestFont is a plain QObject, not a component, so it has no place in the registry.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, RegisterClasses({&TTestFont::staticMetaObject}));
    // A refusal must leave no trace: the class may not be found by name afterwards.
    QCOMPARE(TClassRegistry::Find(QStringLiteral("TNoConstructor")), nullptr);
    QCOMPARE(TClassRegistry::Find(QStringLiteral("TTestFont")), nullptr);
}

void TstComponent::collectionReportsChanges() {
    TTestGrid grid;
    TTestColumns* cols = grid.Columns();
    QSignalSpy changed(cols, &TCollection::Changed);
    auto* first = static_cast<TTestColumn*>(cols->Add());
    QCOMPARE(cols->Count(), 1);
    QCOMPARE(first->Index(), 0);
    QCOMPARE(changed.count(), 1);
    first->SetFieldName(QStringLiteral("TAX_ITEM_NO"));
    QCOMPARE(changed.count(), 2);
    // A change to a single item names that item in the signal, while a batch of changes passes
    // null.
    QCOMPARE(changed.last().at(0).value<TCollectionItem*>(), first);

    changed.clear();
    // Until EndUpdate, the two Adds and the new width raise no signal; afterwards one signal
    // stands for all three.
    cols->BeginUpdate();
    cols->Add();
    cols->Add();
    first->SetWidth(10);
    QCOMPARE(changed.count(), 0);
    cols->EndUpdate();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).value<TCollectionItem*>(), nullptr);

    // Deletes the item directly and not through the collection. Of three items two remain, and the
    // last one moves from index 2 to 1.
    delete cols->Items(1);
    QCOMPARE(cols->Count(), 2);
    QCOMPARE(cols->Items(1)->Index(), 1);
    cols->Clear();
    QCOMPARE(cols->Count(), 0);
}

void TstComponent::collectionRefusesItemClassWithoutConstructor() {
    // The exception comes from the collection's constructor, before any item is added, so a wrong
    // item class shows up at once.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             std::make_unique<TCollection>(TNotAnItem::staticMetaObject));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             std::make_unique<TCollection>(TTestFont::staticMetaObject));
}

void TstComponent::bindMethodChecksParameters_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("notifyEvent"); // TNotifyEvent, else TEvent<TTestDataSet*>
    QTest::addColumn<bool>("accepted");
    QTest::newRow("notify event, QObject* handler") << "ButtonClick" << true << true;
    QTest::newRow("dataset event, TTestDataSet* handler") << "DataAfterOpen" << false << true;
    // Accepted because every dataset is a QObject: a handler may ask for a more general type than
    // the event passes.
    QTest::newRow("dataset event, QObject* handler") << "ButtonClick" << false << true;
    // Refused because the event may pass any QObject, which need not be a dataset.
    QTest::newRow("notify event, TTestDataSet* handler") << "DataAfterOpen" << true << false;
    QTest::newRow("notify event, int handler") << "TakesNumber" << true << false;
    QTest::newRow("notify event, two-parameter handler") << "NeedsTwo" << true << false;
}

void TstComponent::bindMethodChecksParameters() {
    QFETCH(QString, method);
    QFETCH(bool, notifyEvent);
    QFETCH(bool, accepted);
    TTestForm form;
    auto* data = new TTestDataSet(&form);
    data->SetName(QStringLiteral("CDS"));
    const QMetaObject* mo = form.metaObject();
    // Stays invalid if no method matches, so the check after the loop catches a misspelled name in
    // the rows.
    QMetaMethod m;
    for (int i = 0; i < mo->methodCount(); ++i)
        if (QString::fromLatin1(mo->method(i).name()) == method) m = mo->method(i);
    QVERIFY(m.isValid());
    TNotifyEvent notify;
    // The two event types are unrelated except for their base; the cast gives both branches the
    // common type TEventBase.
    TEventBase& event = notifyEvent ? static_cast<TEventBase&>(notify) : data->AfterOpen;
    bool threw = false;
    try {
        event.BindMethod(&form, m);
    } catch (const std::runtime_error&) {
        threw = true;
    }
    QCOMPARE(!threw, accepted);
    // A refused method must leave the event unassigned.
    QCOMPARE(event.Assigned(), accepted);
    if (!accepted) return;
    QCOMPARE(event.MethodName(), method);
    if (notifyEvent)
        notify(data);
    else
        data->AfterOpen(data);
    // Exactly one entry: the handler ran once, and neither creating nor binding logged anything.
    QCOMPARE(TTestLog::Entries().size(), 1);
    // The name set above ends the entry, which proves that the event's argument reached the
    // handler.
    QVERIFY(TTestLog::Entries().first().endsWith(QStringLiteral(" CDS")));
}

// Runs with a QCoreApplication and no window system, which is enough as the test controls are not
// widgets. The moc file is included below because classes with Q_OBJECT are defined in this source
// file.
QTEST_GUILESS_MAIN(TstComponent)
#include "tst_component.moc"
