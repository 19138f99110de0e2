// The speed button's state and lifecycle: the enabling rule for each disable reason
// and the combinations that matter, following the dataset live; RuntimeEnabled and
// Enabled set by code; OnEnabledChanged only on a real change; menu item mirroring
// and hand-back; removal notification; destruction; and reading and writing the
// stored form description (stored reasons, RuntimeEnabled, the glyph storing rule,
// events bound by name).

#include "ButtonTestKit.h"

#include "RuleTable.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/controls/ControlClasses.h"
#include "platform/controls/TForm.h"
#include "platform/data/DataClasses.h"

#include <QAction>
#include <QBuffer>
#include <QMetaEnum>
#include <QPointer>
#include <QTest>

#include <functional>
#include <map>
#include <stdexcept>

// QTest columns and QFETCH carry their values through QMetaType. Declaring the reason set here
// lets the tables of enablingRule and storedReasonsReadBack hold a whole set as one column.
Q_DECLARE_METATYPE(TDBBDisableReasons)

// The root of the stored descriptions read here; its invokable methods are the
// handlers the descriptions bind by name.
class TBenchForm : public TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBenchForm(TComponent* AOwner = nullptr) : TForm(AOwner) {}

    // Each handler appends one line, so the log gives the order of the calls as well as their
    // arguments. Opening the dataset already writes to it through BtnEnabledChanged, which is why
    // a test clears it just before the action it checks.
    QStringList log;
    // While true, BtnAfterAction turns Error back to false, which stands for a form that deals
    // with the failure itself.
    bool swallow = false;

    // The answers are fixed and easy to recognise, so eventsBoundByName can find the same text,
    // buttons and help context 7 in the recorded dialog. That shows the reference parameters carry
    // values back to the button.
    Q_INVOKABLE void BtnGetQuestion(QObject* Sender, QString& Question, TMsgDlgButtons& Buttons,
                                    int& HelpCtx) {
        log << QStringLiteral("GetQuestion %1").arg(qobject_cast<TComponent*>(Sender)->Name());
        Question = QStringLiteral("Really?");
        Buttons = TMsgDlgButtons(mbYes) | mbNo;
        HelpCtx = 7;
    }
    // The flag is logged as a number, so an action not yet done gives "BeforeAction 0". It is left
    // as it came, and the button goes on with its own action.
    Q_INVOKABLE void BtnBeforeAction(QObject*, bool& ActionIsDone) {
        log << QStringLiteral("BeforeAction %1").arg(ActionIsDone);
    }
    // Error is logged before it may be changed, so the log shows what the button passed in:
    // "AfterAction 1" for a failed action even when swallow then clears it.
    Q_INVOKABLE void BtnAfterAction(QObject*, bool& Error) {
        log << QStringLiteral("AfterAction %1").arg(Error);
        if (swallow) Error = false;
    }
    // The state is read from the sender during the call, so the logged value is the new one:
    // "EnabledChanged 0" means the button has just gone off.
    Q_INVOKABLE void BtnEnabledChanged(QObject* Sender) {
        log << QStringLiteral("EnabledChanged %1").arg(qobject_cast<TControl*>(Sender)->Enabled());
    }
};

namespace {

// A new QImage has undefined pixels until it is filled. ARGB32 is also the format writtenForm
// converts to before it compares glyphs.
QImage Solid(int W, int H, QColor C) {
    QImage img(W, H, QImage::Format_ARGB32);
    img.fill(C);
    return img;
}

// Encodes in memory, with the buffer writing straight into bytes. PNG is lossless, so
// storedGlyphIsKept can expect the exact colour back after the round trip.
QByteArray Png(const QImage& Image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return bytes;
}

// A form with one button (its property lines given) linked to DS on CDS, which is
// left closed: the test opens it with CreateDataSet.
QString FormText(const QString& ButtonLines) {
    return QStringLiteral("object BenchForm: TBenchForm\n"
                          "  object Btn: TDBSpeedButton\n") +
           ButtonLines +
           QStringLiteral("  end\n"
                          "  object CDS: TClientDataSet\n"
                          "    object CDSCODE: TStringField\n"
                          "      FieldName = 'CODE'\n"
                          "      Size = 10\n"
                          "    end\n"
                          "  end\n"
                          "  object DS: TDataSource\n"
                          "    DataSet = CDS\n"
                          "  end\n"
                          "end\n");
}

// A form read from FormText together with the two components the tests work on. The form is owned
// here; btn and cds are plain pointers found by name inside it and must not be used after it is
// gone.
struct TReadForm {
    std::unique_ptr<TBenchForm> form = std::make_unique<TBenchForm>();
    TDBSpeedButton* btn = nullptr;
    TClientDataSet* cds = nullptr;

    // The names looked up are the ones FormText writes. A failed lookup or a component of another
    // class leaves the pointer null, as qobject_cast does.
    explicit TReadForm(const QString& ButtonLines) {
        ReadComponent(form.get(), FormText(ButtonLines));
        btn = qobject_cast<TDBSpeedButton*>(form->FindComponent(QStringLiteral("Btn")));
        cds = qobject_cast<TClientDataSet*>(form->FindComponent(QStringLiteral("CDS")));
    }
    // The dataset must be created first, because FormText leaves it closed. Three rows get the
    // codes R1, R2 and R3. Appending leaves the cursor on the newest row, so First takes it back
    // to R1, where a Next button has somewhere to go.
    void OpenWithRows(int Rows) {
        cds->CreateDataSet();
        for (int i = 1; i <= Rows; ++i)
            cds->AppendRecord({QStringLiteral("R%1").arg(i)});
        cds->First();
    }
};

// The situation the dataset is put in for the enabling rule.
void Situate(TButtonBench& B, const QString& Situation) {
    // Three entries need little or nothing here because the caller has prepared them before
    // linking: "empty" by a bench of no rows, "no source" by a button left unlinked, "read-only"
    // by the flag on the dataset. For "read-only" the step to the second row keeps the first-row
    // reason out of the result.
    const std::map<QString, std::function<void()>> steps{
        {"first row", [&] { B.cds->First(); }},
        {"middle row",
         [&] {
             // First makes the result independent of where the cursor was. Two steps on from there
             // is row 3, which on a bench of five rows is at neither end.
             B.cds->First();
             B.cds->Next();
             B.cds->Next();
         }},
        {"last row", [&] { B.cds->Last(); }},
        {"editing",
         [&] {
             // Moves off the first row before editing, so that a button found disabled is off
             // because of the edit and not because of drBOF.
             B.cds->Next();
             B.cds->Edit();
         }},
        {"inserting",
         [&] {
             // Leaves the first row before inserting for the same reason as with editing.
             B.cds->Next();
             B.cds->Insert();
         }},
        {"closed", [&] { B.cds->Close(); }},
        {"empty", [] {}},
        {"no source", [] {}},
        {"read-only", [&] { B.cds->Next(); }},
    };
    // at throws std::out_of_range for a name not in the map, so a misspelt situation in a table
    // fails the test instead of quietly testing the starting position.
    steps.at(Situation)();
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, and Qt Test runs that slot
// once per row. Benches and forms are built inside the tests, so each row starts with new
// components. DefaultDBButtonLanguage is global and outlives a row, so tests that depend on it
// save, compare or reset it.
class TstDBSBtnState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void enablingRule_data();
    void enablingRule();
    void everyTypeInEveryState_data();
    void everyTypeInEveryState();
    void everyDisabledStateSaysWhy_data();
    void everyDisabledStateSaysWhy();
    void followsTheDatasetLive();
    void enabledSetByCode();
    void disablingADisabledButtonSwitchesAutomaticEnablingOff_data();
    void disablingADisabledButtonSwitchesAutomaticEnablingOff();
    void onEnabledChangedOnlyOnRealChange();
    void failingEnabledHandlerLeavesNoUpdatingState();
    void menuItemMirrorsEnabledState();
    void linkedMenuItemTakesTheButtonsStateAtOnce_data();
    void linkedMenuItemTakesTheButtonsStateAtOnce();
    void linkedMenuItemSaysWhyItIsDisabled_data();
    void linkedMenuItemSaysWhyItIsDisabled();
    void menuItemHandBackOnRelinkAndDestruction();
    void menuItemClickRunsButtonThenOwnHandler();
    void buttonsSharingAMenuItem_data();
    void buttonsSharingAMenuItem();
    void menuItemHandlerAcrossDesignModeChanges_data();
    void menuItemHandlerAcrossDesignModeChanges();
    void removalDropsReferences_data();
    void removalDropsReferences();
    void destructionReleasesLinkAndTimer();
    void loadingStoresReasonsAndLoadsDefaultGlyph();
    void storedRuntimeEnabledFalseKeepsButtonOff();
    void storedGlyphIsKept();
    void writtenForm_data();
    void writtenForm();
    void storedReasonsReadBack_data();
    void storedReasonsReadBack();
    void storedLanguagesReadBack_data();
    void storedLanguagesReadBack();
    void badButtonLineIsAReadError_data();
    void badButtonLineIsAReadError();
    void settersRefuseValuesOutsideTheEnumeration_data();
    void settersRefuseValuesOutsideTheEnumeration();
    void eventsBoundByName();
};

// Qt Test calls this once before the other slots. The reader needs the classes registered to
// create TDBSpeedButton, TClientDataSet, TStringField and TDataSource from the names in the stored
// text.
void TstDBSBtnState::initTestCase() {
    RegisterControlClasses();
    RegisterDataClasses();
    RegisterDBButtonClasses();
}

void TstDBSBtnState::enablingRule_data() {
    QTest::addColumn<TDBBDisableReasons>("reasons");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("enabled");
    // A typed empty set: the stream operator for test data needs the exact type of the column,
    // which a bare pair of braces would not give.
    const TDBBDisableReasons none{};
    QTest::newRow("no data source: disabled") << none << "no source" << false;
    QTest::newRow("closed dataset: disabled") << none << "closed" << false;
    // With no reasons set, an open dataset is enough. Neither the edit here nor the lack of rows
    // in the next row may disable the button by itself.
    QTest::newRow("no reasons, editing: enabled") << none << "editing" << true;
    QTest::newRow("no reasons, empty: enabled") << none << "empty" << true;
    QTest::newRow("drBOF on the first row") << ReasonSet(drBOF) << "first row" << false;
    QTest::newRow("drBOF in the middle") << ReasonSet(drBOF) << "middle row" << true;
    // An empty dataset is at its beginning and at its end at once, so drBOF here and drEOF below
    // both disable the button without drEmpty being set.
    QTest::newRow("drBOF on an empty dataset") << ReasonSet(drBOF) << "empty" << false;
    QTest::newRow("drEOF on the last row") << ReasonSet(drEOF) << "last row" << false;
    QTest::newRow("drEOF in the middle") << ReasonSet(drEOF) << "middle row" << true;
    QTest::newRow("drEOF on an empty dataset") << ReasonSet(drEOF) << "empty" << false;
    QTest::newRow("drEmpty on an empty dataset") << ReasonSet(drEmpty) << "empty" << false;
    // Checked at both ends of a filled dataset, to show that drEmpty depends on there being no
    // rows and not on the cursor standing at an end.
    QTest::newRow("drEmpty on the first of several rows")
        << ReasonSet(drEmpty) << "first row" << true;
    QTest::newRow("drEmpty on the last of several rows")
        << ReasonSet(drEmpty) << "last row" << true;
    QTest::newRow("drReadonly, read-only dataset") << ReasonSet(drReadonly) << "read-only" << false;
    QTest::newRow("drReadonly, writable dataset") << ReasonSet(drReadonly) << "middle row" << true;
    QTest::newRow("drNotEditing while browsing")
        << ReasonSet(drNotEditing) << "middle row" << false;
    QTest::newRow("drNotEditing while editing") << ReasonSet(drNotEditing) << "editing" << true;
    QTest::newRow("drNotEditing while inserting") << ReasonSet(drNotEditing) << "inserting" << true;
    QTest::newRow("drEditing while editing") << ReasonSet(drEditing) << "editing" << false;
    QTest::newRow("drEditing while inserting") << ReasonSet(drEditing) << "inserting" << false;
    QTest::newRow("drEditing while browsing") << ReasonSet(drEditing) << "middle row" << true;
    // Several reasons work as an "or": in the middle none of the three holds and the button is on.
    // In the next row drEditing alone holds, since the edit is on the second row of five, and that
    // one is enough to turn it off.
    QTest::newRow("first-button reasons in the middle")
        << ReasonSet({drBOF, drEditing, drEmpty}) << "middle row" << true;
    QTest::newRow("first-button reasons while editing")
        << ReasonSet({drBOF, drEditing, drEmpty}) << "editing" << false;
    // The dataset is being browsed, so drEditing does not hold and drReadonly alone has to disable
    // the button.
    QTest::newRow("insert-button reasons, read-only")
        << ReasonSet({drReadonly, drEditing}) << "read-only" << false;
    QTest::newRow("save-button reasons while inserting")
        << ReasonSet(drNotEditing) << "inserting" << true;
}

void TstDBSBtnState::enablingRule() {
    QFETCH(TDBBDisableReasons, reasons);
    QFETCH(QString, situation);
    QFETCH(bool, enabled);
    TButtonBench bench(situation == "empty" ? 0 : 5);
    if (situation == "read-only") bench.cds->SetReadOnly(true); // no notification: before linking
    // A custom button starts with no reasons of its own, so the set given next is the whole rule
    // under test.
    TDBSpeedButton* b = bench.Button(nbCustom, situation != "no source");
    b->SetDisableReasons(reasons);
    // Situate does nothing for "empty" and "no source", so the test asks for the new set to be
    // applied and does not count on a dataset event to do it.
    b->UpdateEnabledState();
    Situate(bench, situation);
    QCOMPARE(b->Enabled(), enabled);
    QCOMPARE(b->Widget()->isEnabled(), enabled);
    // Being disabled by the data must not be taken for being disabled by code. If RuntimeEnabled
    // went false here, the button would no longer follow the dataset.
    QVERIFY(b->RuntimeEnabled());
}

// The rule as the toolbar's user knows it, for every type with its own reasons on a
// live button, written out here rather than taken from the kit:
//  - nothing is on without an open dataset;
//  - First and Prior are off at the first row, Next and Last at the last, all four
//    on an empty dataset;
//  - New (insert, append) is off on a read-only dataset; Delete and Edit also, and on
//    an empty one;
//  - Save and Cancel are on only while a row is edited or inserted, when every other
//    type's button is off (moving, new, delete, edit, refresh);
//  - a custom button has no reasons: on whenever the dataset is open.
void TstDBSBtnState::everyTypeInEveryState_data() {
    // The expected state is part of the table and not worked out in the test, so a change to a
    // type's default reasons shows up as a failure in the matching column.
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("enabled");
    // One column per type, in the order above: + on, - off.
    // clang-format off
    const std::vector<std::pair<const char*, const char*>> rule{
        //               Cu Fi Pr Ne La In Ap De Ed Po Ca Re
        {"closed",      "-  -  -  -  -  -  -  -  -  -  -  -"},
        {"empty",       "+  -  -  -  -  +  +  -  -  -  -  +"},
        {"first row",   "+  -  -  +  +  +  +  +  +  -  -  +"},
        {"middle row",  "+  +  +  +  +  +  +  +  +  -  -  +"},
        {"last row",    "+  +  +  -  -  +  +  +  +  -  -  +"},
        {"editing",     "+  -  -  -  -  -  -  -  -  +  +  -"},
        {"inserting",   "+  -  -  -  -  -  -  -  -  +  +  -"},
        {"read-only",   "+  +  +  +  +  -  -  -  -  -  -  +"},
    };
    // clang-format on
    for (const auto& [situation, marks] : rule)
        ForEachMark(marks,
                    [&, situation = situation](TDBButtonType type, const char* name, bool on) {
                        // Each mark becomes one test row, 8 situations by 12 types making 96. The
                        // expected state is part of the row's name, so a failure report can be
                        // read without looking up the grid.
                        QTest::addRow("%s is %s: %s", name, on ? "on" : "off", situation)
                            << type << QString::fromLatin1(situation) << on;
                    });
}

// Unlike enablingRule, this leaves each type the disable reasons it starts with, so it covers
// those defaults and the rule applied to them together.
void TstDBSBtnState::everyTypeInEveryState() {
    QFETCH(TDBButtonType, type);
    QFETCH(QString, situation);
    QFETCH(bool, enabled);
    // Five rows give "middle row" a third row with neighbours on both sides. None at all is how
    // the empty dataset is made.
    TButtonBench bench(situation == "empty" ? 0 : 5);
    if (situation == "read-only") bench.cds->SetReadOnly(true); // no notification: before linking
    TDBSpeedButton* b = bench.Button(type);
    Situate(bench, situation);
    // The button's own property and the Qt widget behind it are both compared, because a state
    // kept in one and not passed to the other would still let the user click.
    QCOMPARE(b->Enabled(), enabled);
    QCOMPARE(b->Widget()->isEnabled(), enabled);
    QVERIFY(b->RuntimeEnabled());
    // A disabled button says why (a closed dataset included); an enabled one gives no
    // reason.
    QCOMPARE(b->DisabledHint().isEmpty(), enabled);
}

// Whatever keeps a button off, its tool tip says why after its hint: code's word
// first, then a missing data source or dataset, a dataset not open, then the disable
// reasons that hold. The button's own hint (its short part) is kept, the reason added.
void TstDBSBtnState::everyDisabledStateSaysWhy_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<QString>("ownHint"); // empty: the type's default hint
    QTest::addColumn<QString>("situation");
    // The complete text expected, with the separator included: a colon and a space in the European
    // languages, a full-width colon without a space in Chinese.
    QTest::addColumn<QString>("why");
    QTest::newRow("no data source") << nbNext << blUSEnglish << ""
                                    << "no source"
                                    << "Next: no data source is linked";
    QTest::newRow("no data source, in Chinese") << nbNext << blTraditionalChinese << ""
                                                << "no source"
                                                << "次筆：未連結資料來源";
    // A linked data source that has no dataset gives the same reason as no data source at all.
    QTest::newRow("a data source without a dataset") << nbNext << blGerman << ""
                                                     << "no dataset"
                                                     << "Vor: keine Datenquelle verbunden";
    QTest::newRow("closed dataset") << nbNext << blUSEnglish << ""
                                    << "closed"
                                    << "Next: the data is not open";
    QTest::newRow("closed dataset, in Chinese") << nbInsert << blTraditionalChinese << ""
                                                << "closed"
                                                << "新增：資料尚未開啟";
    // The dataset itself stays open here. Disabling the data source in between is enough for the
    // button to report the data as not open.
    QTest::newRow("data source disabled") << nbNext << blSpanish << ""
                                          << "source disabled"
                                          << "Siguiente: los datos no están abiertos";
    QTest::newRow("disabled by code") << nbNext << blUSEnglish << ""
                                      << "by code"
                                      << "Next: disabled by the program";
    QTest::newRow("disabled by code, in Chinese") << nbEdit << blTraditionalChinese << ""
                                                  << "by code"
                                                  << "修改：已由程式停用";
    // Two causes hold at once, the first row and code's word. The expected text names code, which
    // comes first in the order given above.
    QTest::newRow("disabled by code where the data had disabled it")
        << nbFirst << blUSEnglish << ""
        << "by code on the first row"
        << "First: disabled by the program";
    // An empty table also counts as its own first and last row. The reason expected is the missing
    // records, not the position, for First and for Last alike.
    QTest::newRow("empty table, first") << nbFirst << blUSEnglish << ""
                                        << "empty"
                                        << "First: there are no records";
    QTest::newRow("empty table, last, in Chinese") << nbLast << blTraditionalChinese << ""
                                                   << "empty"
                                                   << "末筆：沒有任何記錄";
    // A custom button has no default hint, so the reason stands alone without a name and colon
    // before it. Although drBOF is the reason set, the text speaks of missing records, because
    // that is why the beginning has been reached.
    QTest::newRow("empty table, a button told only about drBOF") << nbCustom << blUSEnglish << ""
                                                                 << "empty, drBOF only"
                                                                 << "there are no records";
    // The part of the hint before the bar is kept and the part after it is dropped: "Go on|To the
    // next" gives "Go on: at the last record".
    QTest::newRow("own hint kept, the reason added") << nbNext << blUSEnglish << "Go on|To the next"
                                                     << "last row"
                                                     << "Go on: at the last record";
    QTest::newRow("the window's hint kept, in Chinese")
        << nbFirst << blTraditionalChinese << "首筆記錄"
        << "first row"
        << "首筆記錄：已是第一筆記錄";
    QTest::newRow("own hint kept when code disabled it")
        << nbDelete << blTraditionalChinese << "刪除記錄"
        << "by code"
        << "刪除記錄：已由程式停用";
}

void TstDBSBtnState::everyDisabledStateSaysWhy() {
    QFETCH(TDBButtonType, type);
    QFETCH(TDBButtonLanguage, language);
    QFETCH(QString, ownHint);
    QFETCH(QString, situation);
    QFETCH(QString, why);
    // The default language is global. It is saved before SetLanguage and put back straight after
    // it, so this row's language does not carry over to buttons created later.
    const TDBButtonLanguage defaultLanguage = DefaultDBButtonLanguage;
    // The prefix test covers both "empty" and "empty, drBOF only".
    TButtonBench bench(situation.startsWith(u"empty") ? 0 : 5);
    // For "no dataset" the button also starts unlinked; its step below then links it to a data
    // source that has no dataset.
    TDBSpeedButton* b = bench.Button(type, situation != "no source" && situation != "no dataset");
    b->SetLanguage(language);
    DefaultDBButtonLanguage = defaultLanguage;
    if (!ownHint.isEmpty()) b->SetHint(ownHint);
    // The item is linked before the situation is brought about, so its reason has to arrive
    // through the button's updates and not just at linking.
    auto* item = new TMenuItem(bench.owner.get());
    b->SetMenuItem(item);
    // The steps run on a button that is already linked and showing, so each one tests a change of
    // state and not a starting state.
    const std::map<QString, std::function<void()>> steps{
        {"no source", [] {}},
        {"no dataset",
         [&] {
             auto* empty = new TDataSource(bench.owner.get());
             b->SetDataSource(empty);
         }},
        {"closed", [&] { bench.cds->Close(); }},
        {"source disabled", [&] { bench.ds->SetEnabled(false); }},
        {"by code",
         [&] {
             // Off the first row the types used here are enabled, which the check confirms. What
             // disables the button afterwards can then be nothing but code.
             bench.cds->Next();
             QVERIFY(b->Enabled());
             b->SetEnabled(false);
         }},
        {"by code on the first row",
         [&] {
             // The opposite case: the button is already off because of the data, so
             // SetEnabled(false) does not change what is seen, yet the reason must become code's.
             QVERIFY(!b->Enabled());
             b->SetEnabled(false);
         }},
        {"empty", [] {}},
        {"empty, drBOF only",
         [&] {
             // Replaces the empty set of the custom button. The update is called directly because
             // no dataset event follows in this situation.
             b->SetDisableReasons(ReasonSet(drBOF));
             b->UpdateEnabledState();
         }},
        {"last row", [&] { bench.cds->Last(); }},
        {"first row", [&] { bench.cds->First(); }},
    };
    steps.at(situation)();
    QVERIFY(!b->Enabled());
    QCOMPARE(b->DisabledHint(), why);
    QCOMPARE(b->Widget()->toolTip(), why);
    // The item follows the data, not code: it gives the data's reasons as the button does.
    if (b->RuntimeEnabled()) QCOMPARE(item->DisabledReason(), why);
    // Enabled again, the reason is gone and the hint shows as before.
    const std::map<QString, std::function<void()>> undo{
        {"no source", [&] { b->SetDataSource(bench.ds); }},
        {"no dataset", [&] { b->SetDataSource(bench.ds); }},
        {"source disabled", [&] { bench.ds->SetEnabled(true); }},
        {"by code",
         [&] {
             // Moving first does not enable the button, since code still holds it off.
             // SetEnabled(true) then finds a row where the data allows it.
             bench.cds->Next();
             b->SetEnabled(true);
         }},
        {"by code on the first row",
         [&] {
             // The move matters here: on the first row SetEnabled(true) would be followed at once
             // by the data turning the First button off again.
             bench.cds->Next();
             b->SetEnabled(true);
         }},
        {"last row", [&] { bench.cds->Prior(); }},
        {"first row", [&] { bench.cds->Next(); }},
    };
    if (!undo.count(situation)) return; // a closed or empty dataset: nothing to move to
    undo.at(situation)();
    QVERIFY(b->Enabled());
    QCOMPARE(b->DisabledHint(), QString());
    // The plain hint is checked with ShowHint on, whereas the reason above was expected without
    // this test switching it on. Just the part before the bar is a tool tip, so "Go on|To the
    // next" shows as "Go on".
    b->SetShowHint(true);
    QCOMPARE(b->Widget()->toolTip(), b->Hint().section(u'|', 0, 0));
}

void TstDBSBtnState::followsTheDatasetLive() {
    TButtonBench bench(3);
    // Created without a data source, so that linking can be tested as a step of its own.
    TDBSpeedButton* next = bench.Button(nbNext, false);
    QVERIFY(!next->Enabled()); // no data source yet
    next->SetDataSource(bench.ds);
    QVERIFY(next->Enabled()); // computed at once
    // The steps build on each other, with the expected state after each. On three rows: R2 is on,
    // R3 is off, R2 is on again, the edit turns it off through drEditing, Cancel turns it on,
    // Close turns it off. Creating the dataset anew opens it without rows, which keeps Next off.
    const std::vector<std::pair<std::function<void()>, bool>> steps{
        {[&] { bench.cds->Next(); }, true},           {[&] { bench.cds->Last(); }, false},
        {[&] { bench.cds->Prior(); }, true},          {[&] { bench.cds->Edit(); }, false},
        {[&] { bench.cds->Cancel(); }, true},         {[&] { bench.cds->Close(); }, false},
        {[&] { bench.cds->CreateDataSet(); }, false}, // empty now
    };
    // Counts from zero, so "step 1" in a failure message is the move to the last row.
    int step = 0;
    for (const auto& [act, enabled] : steps) {
        act();
        QVERIFY2(next->Enabled() == enabled, qPrintable(QStringLiteral("step %1").arg(step)));
        ++step;
    }
}

void TstDBSBtnState::enabledSetByCode() {
    TButtonBench bench;
    TDBSpeedButton* first = bench.Button(nbFirst);
    // The First button is off on row 1, so the test moves to row 2 to begin with an enabled
    // button.
    bench.cds->Next();
    QVERIFY(first->Enabled());
    int changes = 0;
    first->OnEnabledChanged = [&](QObject*) { ++changes; };

    // The button is on at this point, so this is a visible change made by code. RuntimeEnabled
    // going false records that it was code and stops the automatic enabling.
    first->SetEnabled(false);
    QVERIFY(!first->RuntimeEnabled());
    // Three dataset changes after which the rule would have the First button on. It must ignore
    // them.
    bench.cds->Next();
    bench.cds->Edit();
    bench.cds->Cancel();
    QVERIFY(!first->Enabled()); // stays off through dataset changes
    // Turning the button off by code does not call OnEnabledChanged, so the counter has not moved
    // although the state has.
    QCOMPARE(changes, 0);

    bench.cds->First();
    first->SetEnabled(true); // re-evaluated at once: on the first row it is off again
    QVERIFY(first->RuntimeEnabled());
    QVERIFY(!first->Enabled());
    // One call is expected even though the button was off before and is off afterwards: enabling
    // it by code and the data turning it off again do not cancel out to no call.
    QCOMPARE(changes, 1);

    // Automatic enabling is back, so an ordinary move turns the button on and gives the second
    // call.
    bench.cds->Next();
    QVERIFY(first->Enabled());
    QCOMPARE(changes, 2);
}

// Code's word counts even when the data had already disabled the button: the button
// stays off through the next dataset change that would otherwise enable it.
void TstDBSBtnState::disablingADisabledButtonSwitchesAutomaticEnablingOff_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("situation");
    // Each move is matched to its button: leaving row 1 frees First, leaving the last row frees
    // Next, starting an edit frees Post and ending one frees Insert. A button left on automatic
    // enabling would therefore come on and fail the test.
    QTest::addColumn<QString>("move"); // would enable the button under automatic enabling
    QTest::newRow("First on the first row, then Next") << nbFirst << "first row"
                                                       << "next";
    QTest::newRow("Next on the last row, then Prior") << nbNext << "last row"
                                                      << "prior";
    QTest::newRow("Post while browsing, then Edit") << nbPost << "middle row"
                                                    << "edit";
    QTest::newRow("Insert while editing, then Cancel") << nbInsert << "editing"
                                                       << "cancel";
}

void TstDBSBtnState::disablingADisabledButtonSwitchesAutomaticEnablingOff() {
    QFETCH(TDBButtonType, type);
    QFETCH(QString, situation);
    QFETCH(QString, move);
    TButtonBench bench;
    TDBSpeedButton* b = bench.Button(type);
    Situate(bench, situation);
    // Makes sure the starting point is right: with an enabled button the test would repeat
    // enabledSetByCode.
    QVERIFY(!b->Enabled()); // off by its data
    int changes = 0;
    b->OnEnabledChanged = [&](QObject*) { ++changes; };
    // Enabled is already false, so a setter that returned early on an unchanged value would miss
    // the call. RuntimeEnabled must go false all the same.
    b->SetEnabled(false);
    QVERIFY(!b->RuntimeEnabled());
    const std::map<QString, std::function<void()>> moves{
        {"next", [&] { bench.cds->Next(); }},
        {"prior", [&] { bench.cds->Prior(); }},
        {"edit", [&] { bench.cds->Edit(); }},
        {"cancel", [&] { bench.cds->Cancel(); }},
    };
    moves.at(move)();
    QVERIFY(!b->Enabled());
    QVERIFY(!b->Widget()->isEnabled());
    // The button was off before and stayed off through the move, so there was no change to report.
    QCOMPARE(changes, 0);
    // Enabled again by code: automatic enabling is back, and after the move the data
    // allows the button.
    b->SetEnabled(true);
    QVERIFY(b->RuntimeEnabled());
    QVERIFY(b->Enabled());
}

void TstDBSBtnState::onEnabledChangedOnlyOnRealChange() {
    TButtonBench bench;
    TDBSpeedButton* first = bench.Button(nbFirst);
    QVERIFY(!first->Enabled());
    std::vector<std::pair<QObject*, bool>> calls;
    // The state is read inside the handler, so the test also shows that Enabled already has its
    // new value when the event is raised.
    first->OnEnabledChanged = [&](QObject* Sender) { calls.push_back({Sender, first->Enabled()}); };
    // The numbers are running totals, not calls per step. Between the first and the last row the
    // First button stays on, so Last and a direct UpdateEnabledState add nothing. The edit turns
    // it off through drEditing, Cancel turns it on, and returning to the first row turns it off,
    // which makes four. Close finds it off already.
    const std::vector<std::pair<std::function<void()>, size_t>> steps{
        {[&] { bench.cds->Prior(); }, 0}, // still on the first row
        {[&] { bench.cds->Next(); }, 1}, // enabled
        {[&] { bench.cds->Next(); }, 1}, // still enabled
        {[&] { bench.cds->Last(); }, 1},   {[&] { first->UpdateEnabledState(); }, 1},
        {[&] { bench.cds->Edit(); }, 2}, // disabled
        {[&] { bench.cds->Cancel(); }, 3}, // enabled
        {[&] { bench.cds->First(); }, 4}, // disabled
        {[&] { bench.cds->Close(); }, 4}, // still disabled
    };
    int step = 0;
    for (const auto& [act, count] : steps) {
        act();
        // The count is checked after each step, so a surplus call is reported at the step that
        // caused it and not at the end.
        QVERIFY2(calls.size() == count,
                 qPrintable(QStringLiteral("step %1: %2 calls").arg(step).arg(calls.size())));
        ++step;
    }
    // The first call came from leaving row 1 and so reports enabled; the second came from the edit
    // and reports disabled.
    QCOMPARE(calls[0].first, static_cast<QObject*>(first));
    QCOMPARE(calls[0].second, true);
    QCOMPARE(calls[1].second, false);
}

void TstDBSBtnState::failingEnabledHandlerLeavesNoUpdatingState() {
    TButtonBench bench;
    TDBSpeedButton* first = bench.Button(nbFirst);
    first->OnEnabledChanged = [](QObject*) { throw std::runtime_error("Handler failed"); };
    // The handler's exception travels through the button's update and out of the dataset's Next to
    // the caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, bench.cds->Next());
    // The new state was in place before the handler ran, so its failure does not undo it.
    QVERIFY(first->Enabled());
    // Removed so that later state changes do not throw again and hide what the rest of the test
    // checks.
    first->OnEnabledChanged.Clear();
    // Code that disables the button afterwards still switches automatic enabling off.
    first->SetEnabled(false);
    // Had the failed update left the button marked as still updating, the call above would have
    // counted as part of that update, and RuntimeEnabled would have stayed true.
    QVERIFY(!first->RuntimeEnabled());
    // The First button would be on here under automatic enabling, so this tells whether code's
    // word really holds.
    bench.cds->Next();
    QVERIFY(!first->Enabled());
}

void TstDBSBtnState::menuItemMirrorsEnabledState() {
    TButtonBench bench;
    auto* item = new TMenuItem(bench.owner.get());
    TDBSpeedButton* first = bench.Button(nbFirst);
    first->SetMenuItem(item);
    // Starts from the first row, where button and item are off, so both directions are seen: on
    // with the move away, off with the move back.
    bench.cds->Next();
    QVERIFY(item->Enabled());
    bench.cds->First();
    QVERIFY(!item->Enabled());
    // With automatic enabling off the item follows no dataset change either.
    bench.cds->Next();
    // Done while the item is on. Code's word turns the button off but leaves the item as it is.
    first->SetEnabled(false);
    QVERIFY(!first->RuntimeEnabled());
    // On the first row the item would go off if it still followed the data, so finding it on below
    // shows that it does not.
    bench.cds->First();
    QVERIFY(item->Enabled());
    // Switching automatic enabling back on recomputes at once and passes the result to the item,
    // with no dataset event needed.
    first->SetEnabled(true);
    QVERIFY(!item->Enabled());
}

// Found by the kit's fuzz target: an item linked to a disabled button stayed
// enabled, and a click on it ran the action, until the next dataset change.
void TstDBSBtnState::linkedMenuItemTakesTheButtonsStateAtOnce_data() {
    // In both rows the item starts in the state opposite to the button's, so linking has to change
    // it. With equal states the test would pass even if linking did nothing.
    QTest::addColumn<bool>("onFirstRow");
    QTest::addColumn<bool>("itemEnabledBefore");
    QTest::newRow("disabled button, enabled item") << true << true;
    QTest::newRow("enabled button, disabled item") << false << false;
}

void TstDBSBtnState::linkedMenuItemTakesTheButtonsStateAtOnce() {
    QFETCH(bool, onFirstRow);
    QFETCH(bool, itemEnabledBefore);
    TButtonBench bench;
    auto* item = new TMenuItem(bench.owner.get());
    item->SetEnabled(itemEnabledBefore);
    // The row is chosen before the button exists, so no dataset event comes between linking and
    // the checks that follow.
    if (!onFirstRow) bench.cds->Next();
    TDBSpeedButton* first = bench.Button(nbFirst);
    QCOMPARE(first->Enabled(), !onFirstRow);
    // From here to the comparison nothing touches the dataset. Linking alone must bring the item
    // into line.
    first->SetMenuItem(item);
    QCOMPARE(item->Enabled(), !onFirstRow);
    int clicks = 0;
    first->OnClick = [&](QObject*) { ++clicks; };
    item->Click();
    QCOMPARE(clicks, onFirstRow ? 0 : 1); // a disabled item clicks nothing
}

// The item a button keeps in step gives the reason the button gives as its tool tip,
// where a menu shows it (status tip, tool tip); it follows the data and the button's
// language, and shows its own hint again when the button enables it or lets it go.
void TstDBSBtnState::linkedMenuItemSaysWhyItIsDisabled_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<QString>("situation");
    // The hint in the button's language with its separator. The wording after it is left open here
    // and has only to be there; everyDisabledStateSaysWhy checks the full texts.
    QTest::addColumn<QString>("reasonStart"); // empty: enabled, no reason
    QTest::newRow("Save while browsing") << nbPost << blUSEnglish << "middle row"
                                         << "Save: ";
    QTest::newRow("First on the first row") << nbFirst << blUSEnglish << "first row"
                                            << "First: ";
    QTest::newRow("Delete while editing") << nbDelete << blUSEnglish << "editing"
                                          << "Delete: ";
    QTest::newRow("New on a read-only dataset") << nbInsert << blUSEnglish << "read-only"
                                                << "New: ";
    QTest::newRow("Save while browsing, in German") << nbPost << blGerman << "middle row"
                                                    << "Sichern: ";
    QTest::newRow("Next in the middle: enabled") << nbNext << blUSEnglish << "middle row"
                                                 << "";
}

void TstDBSBtnState::linkedMenuItemSaysWhyItIsDisabled() {
    QFETCH(TDBButtonType, type);
    QFETCH(TDBButtonLanguage, language);
    QFETCH(QString, situation);
    QFETCH(QString, reasonStart);
    TButtonBench bench;
    if (situation == "read-only") bench.cds->SetReadOnly(true); // no notification: before linking
    auto* item = new TMenuItem(bench.owner.get());
    const QString ownHint = QStringLiteral("The item's own hint");
    // The item gets a hint of its own before it is linked, so the test can tell whether a reason
    // shown over it is taken away cleanly.
    item->SetHint(ownHint);
    TDBSpeedButton* b = bench.Button(type);
    b->SetLanguage(language);
    b->SetMenuItem(item);
    Situate(bench, situation);
    // A menu may show either tip of the QAction, so both must carry the same text.
    const auto tipsSay = [&](const QString& Tip) {
        return item->Action()->statusTip() == Tip && item->Action()->toolTip() == Tip;
    };
    QCOMPARE(b->Enabled(), reasonStart.isEmpty());
    QCOMPARE(item->Enabled(), b->Enabled());
    // Holds for both kinds of row: the two texts are equal when disabled and both empty when
    // enabled.
    QCOMPARE(item->DisabledReason(), b->DisabledHint());
    if (reasonStart.isEmpty()) {
        QVERIFY(item->DisabledReason().isEmpty());
        QVERIFY(tipsSay(ownHint));
    } else {
        QVERIFY2(item->DisabledReason().startsWith(reasonStart),
                 qPrintable(item->DisabledReason()));
        // The text must be longer than its opening, otherwise the hint and separator with no
        // reason after them would pass.
        QVERIFY(item->DisabledReason().size() > reasonStart.size());
        QCOMPARE(b->Widget()->toolTip(), item->DisabledReason()); // as the button says it
        // In the button's new language at once.
        const QString before = item->DisabledReason();
        // Spanish is used by none of the rows, so the text is sure to need changing. No dataset
        // event follows, so the language change itself has to pass the new reason to the item.
        b->SetLanguage(blSpanish);
        QVERIFY(item->DisabledReason() != before);
        QCOMPARE(item->DisabledReason(), b->DisabledHint());
        QVERIFY(tipsSay(item->DisabledReason()));
        QVERIFY(tipsSay(item->DisabledReason()));
    }
    // The item gives up the button's reason with the button.
    b->SetMenuItem(nullptr);
    QVERIFY(item->DisabledReason().isEmpty());
    QVERIFY(tipsSay(ownHint));
    // The reason is shown in place of the hint without overwriting the property, which is why the
    // original text is still there to return to.
    QCOMPARE(item->Hint(), ownHint);
}

void TstDBSBtnState::menuItemHandBackOnRelinkAndDestruction() {
    TButtonBench bench;
    auto* a = new TMenuItem(bench.owner.get());
    auto* b = new TMenuItem(bench.owner.get());
    QStringList log;
    // Every handler logs its own name, so the log tells who ran and in what order.
    a->OnClick = [&](QObject*) { log << "A"; };
    b->OnClick = [&](QObject*) { log << "B"; };
    TDBSpeedButton* next = bench.Button(nbNext);
    next->OnClick = [&](QObject*) { log << "button"; };

    // Linking puts the button in front of the item's own handler: one click runs the button first
    // and then "A".
    next->SetMenuItem(a);
    a->Click();
    QCOMPARE(log, QStringList({"button", "A"}));

    log.clear();
    // Linking another item must release the first one completely. Afterwards a runs its own
    // handler alone, while b runs the button and then its own.
    next->SetMenuItem(b);
    a->Click();
    QCOMPARE(log, QStringList({"A"})); // its own handler is back
    log.clear();
    b->Click();
    QCOMPARE(log, QStringList({"button", "B"}));

    log.clear();
    // The destructor has to give the handler back. If b still led to the button, the next click
    // would call into a freed object.
    delete next;
    b->Click();
    QCOMPARE(log, QStringList({"B"}));

    // Unlinking with none gives the handler back too.
    TDBSpeedButton* prior = bench.Button(nbPrior);
    // Item a has been linked and released once already, so this also shows that its handler
    // survives being taken over a second time.
    prior->SetMenuItem(a);
    prior->SetMenuItem(nullptr);
    log.clear();
    a->Click();
    QCOMPARE(log, QStringList({"A"}));
}

void TstDBSBtnState::menuItemClickRunsButtonThenOwnHandler() {
    TButtonBench bench;
    auto* item = new TMenuItem(bench.owner.get());
    QStringList log;
    // The item's own handler must still get the item as Sender, although the click now passes
    // through the button first.
    item->OnClick = [&](QObject* Sender) {
        log << (Sender == item ? "item" : "item from someone else");
    };
    TDBSpeedButton* next = bench.Button(nbNext);
    next->OnBeforeAction = [&](QObject*, bool&) { log << "before"; };
    // The current code is logged to show that the move is already done when OnAfterAction runs.
    next->OnAfterAction = [&](QObject*, bool&) {
        log << QStringLiteral("after at %1").arg(bench.Code());
    };
    next->SetMenuItem(item);
    item->Action()->trigger(); // as the menu does
    // The click moves the dataset from R1 to R2 between the two button events, and the item's own
    // handler runs last, so it sees the new row.
    QCOMPARE(log, QStringList({"before", "after at R2", "item"}));
}

// Buttons A, B and C link one menu item in that order, then leave it one by one (freed
// or unlinked). After each step a click on the item runs the buttons still linked,
// the last linked first, then the item's own handler.
void TstDBSBtnState::buttonsSharingAMenuItem_data() {
    // The number of steps also decides how many buttons are made: two steps use A and B, three add
    // C. Each linked button is removed by one of the steps.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("two, freed in link order") << QStringList{"free A", "free B"};
    QTest::newRow("two, freed last linked first") << QStringList{"free B", "free A"};
    QTest::newRow("three, the middle one first") << QStringList{"free B", "free A", "free C"};
    QTest::newRow("three, in link order") << QStringList{"free A", "free B", "free C"};
    QTest::newRow("unlinked in link order") << QStringList{"unlink A", "unlink B", "unlink C"};
    QTest::newRow("unlinked and freed mixed") << QStringList{"unlink A", "free C", "free B"};
}

void TstDBSBtnState::buttonsSharingAMenuItem() {
    QFETCH(QStringList, steps);
    TButtonBench bench(20);
    auto* item = new TMenuItem(bench.owner.get());
    QStringList log;
    item->OnClick = [&](QObject* Sender) {
        // A failed QCOMPARE returns from this lambda, so "own" would then be missing from the log
        // as well.
        QCOMPARE(Sender, item);
        log << "own";
    };
    // QPointer turns null when its button is deleted, so the loop at the end can tell the freed
    // buttons from the unlinked ones.
    std::map<QString, QPointer<TDBSpeedButton>> buttons;
    // The expected order of the click. Each new button goes to the front because the last one
    // linked runs first.
    QStringList linked; // last linked first
    for (const QString name : {"A", "B", "C"}) {
        // Rows of two steps stop after B. A third button would stay linked with no step to remove
        // it.
        if (name == "C" && steps.size() < 3) break;
        TDBSpeedButton* b = bench.Button(nbCustom);
        // name is captured by value, since the loop variable is gone by the time the item is
        // clicked.
        b->OnClick = [&log, name](QObject*) { log << name; };
        b->SetMenuItem(item);
        buttons[name] = b;
        linked.prepend(name);
    }
    for (const QString& step : steps) {
        // Takes what follows the first space, so "free B" gives "B".
        const QString name = step.section(u' ', 1);
        if (step.startsWith("free"))
            delete buttons.at(name).data();
        else
            buttons.at(name)->SetMenuItem(nullptr);
        linked.removeOne(name);
        log.clear();
        item->Click();
        // With A, B and C linked the order is C, B, A. After "free B" it must be C, A and then
        // "own": removing one from the middle must neither break the chain nor bring the removed
        // one back.
        QCOMPARE(log, linked + QStringList{"own"});
    }
    // Unlinked buttons must have dropped their reference to the item. Freed ones are skipped
    // because their pointer is null.
    for (const auto& [name, b] : buttons)
        if (b) QCOMPARE(b->MenuItem(), nullptr);
}

void TstDBSBtnState::menuItemHandlerAcrossDesignModeChanges_data() {
    QTest::addColumn<bool>("designingWhenLinked");
    QTest::addColumn<QString>("ending"); // what ends the link after design mode flipped
    // Two starting modes by three endings give six rows. In each one the mode at linking differs
    // from the mode when the link ends.
    for (bool designing : {false, true}) {
        const char* when = designing ? "linked in design mode, design mode off"
                                     : "linked at run time, design mode on";
        for (const char* ending : {"unlinked", "relinked", "button freed"})
            QTest::addRow("%s, %s", when, ending) << designing << QString::fromLatin1(ending);
    }
}

void TstDBSBtnState::menuItemHandlerAcrossDesignModeChanges() {
    QFETCH(bool, designingWhenLinked);
    QFETCH(QString, ending);
    TButtonBench bench;
    auto* a = new TMenuItem(bench.owner.get());
    auto* b = new TMenuItem(bench.owner.get());
    QStringList log;
    a->OnClick = [&](QObject*) { log << "A"; };
    b->OnClick = [&](QObject*) { log << "B"; };
    TDBSpeedButton* next = bench.Button(nbNext);
    next->OnClick = [&](QObject*) { log << "button"; };
    // Set before linking, because the mode at that moment decides whether the item's click is
    // taken over.
    next->SetDesigning(designingWhenLinked);
    next->SetMenuItem(a);
    // The mode is flipped while the link exists. Ending the link must undo what was done when it
    // was made, and not go by the mode of the moment.
    next->SetDesigning(!designingWhenLinked);
    if (ending == "unlinked") next->SetMenuItem(nullptr);
    if (ending == "relinked") next->SetMenuItem(b);
    if (ending == "button freed") delete next;

    a->Click(); // its own handler, nothing of the button's
    QCOMPARE(log, QStringList({"A"}));
    if (ending == "relinked") {
        // Linked now in the current mode: taken over at run time only.
        log.clear();
        b->Click();
        // The new link is made in the flipped mode. A button first linked in design mode is now at
        // run time and takes b over, giving "button" and then "B". In the other case it is now in
        // design mode and b keeps just its own handler.
        QCOMPARE(log, designingWhenLinked ? QStringList({"button", "B"}) : QStringList({"B"}));
        next->SetMenuItem(nullptr);
        log.clear();
        b->Click();
        QCOMPARE(log, QStringList({"B"}));
    }
}

void TstDBSBtnState::removalDropsReferences_data() {
    QTest::addColumn<QString>("removed");
    QTest::newRow("data source") << "source";
    QTest::newRow("menu item of the same form") << "item";
    QTest::newRow("menu item owned elsewhere") << "foreign item";
}

void TstDBSBtnState::removalDropsReferences() {
    QFETCH(QString, removed);
    TButtonBench bench;
    // A second owner outside the bench, so that one row removes an item that does not belong to
    // the button's form.
    TComponent elsewhere;
    auto* item = new TMenuItem(removed == "foreign item" ? &elsewhere : bench.owner.get());
    TDBSpeedButton* next = bench.Button(nbNext);
    next->SetMenuItem(item);
    // Makes sure the button is on beforehand, so that finding it off later is an effect of the
    // removal.
    QVERIFY(next->Enabled());
    if (removed == "source") {
        // The button must drop its pointer when it is told of the removal, and go off for lack of
        // data.
        delete bench.ds;
        QCOMPARE(next->DataSource(), nullptr);
        QVERIFY(!next->Enabled());
        // The menu link is not touched by the loss of the data source, so the item goes off
        // together with the button.
        QCOMPARE(next->MenuItem(), item);
        QVERIFY(!item->Enabled());
    } else {
        delete item;
        QCOMPARE(next->MenuItem(), nullptr);
        // The other way round, losing the item must leave the data source linked and the button
        // working.
        QCOMPARE(next->DataSource(), bench.ds);
        bench.cds->Last(); // recomputing no longer touches the item
        QVERIFY(!next->Enabled());
    }
}

void TstDBSBtnState::destructionReleasesLinkAndTimer() {
    TButtonBench bench;
    TDBSpeedButton* next = bench.Button(nbNext);
    QCOMPARE(bench.ds->DataLinks().size(), size_t(1));
    // A press with no release keeps the button held, so its repeat timer exists and is still there
    // when the button is deleted.
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // QPointer goes null when the timer is destroyed, which lets the test see whether the button
    // took it along.
    QPointer<TTimer> timer = RepeatTimerOf(next);
    QVERIFY(timer);
    int enabledChanges = 0;
    // Attached before the deletion, so a late call during or after destruction would be counted.
    next->OnEnabledChanged = [&](QObject*) { ++enabledChanges; };
    delete next;
    QVERIFY(!timer);
    // The link has to remove itself from the data source; otherwise the next move would notify an
    // object that no longer exists.
    QVERIFY(bench.ds->DataLinks().empty());
    bench.cds->Last(); // nothing reaches the freed button
    QCOMPARE(enabledChanges, 0);
}

void TstDBSBtnState::loadingStoresReasonsAndLoadsDefaultGlyph() {
    TReadForm f(QStringLiteral("    DataButtonType = nbNext\n"
                               "    DisableReasons = [drEOF]\n"
                               "    DataSource = DS\n"));
    QCOMPARE(f.btn->DataButtonType(), nbNext);
    QCOMPARE(f.btn->DisableReasons(), ReasonSet(drEOF)); // stored reasons replace the defaults
    QVERIFY(f.btn->Hint().isEmpty());                    // loading leaves the hint alone
    QVERIFY(!f.btn->Glyph()->Empty());
    // These numbers describe the glyph loaded for the type: an image 20 pixels wide divided into 2
    // glyphs. Having it does not count as customised, so GlyphCustomized stays false.
    QCOMPARE(f.btn->Glyph()->Width(), 20);
    QCOMPARE(f.btn->NumGlyphs(), 2);
    QVERIFY(!f.btn->GlyphCustomized());
    QVERIFY(!f.btn->Enabled()); // the dataset is not open yet
    QVERIFY(f.btn->RuntimeEnabled());
    f.OpenWithRows(3);
    // On the first of three rows drEOF does not hold, so opening the dataset is enough to turn the
    // button on.
    QVERIFY(f.btn->Enabled());
    f.cds->Edit(); // drEditing is not among the stored reasons
    QVERIFY(f.btn->Enabled());
    f.cds->Cancel();
    // The one stored reason does hold on the last row and turns the button off.
    f.cds->Last();
    QVERIFY(!f.btn->Enabled());

    // Without stored reasons the type's defaults apply.
    TReadForm g(QStringLiteral("    DataButtonType = nbNext\n"));
    QCOMPARE(g.btn->DisableReasons(), ReasonSet({drEOF, drEditing, drEmpty}));
}

void TstDBSBtnState::storedRuntimeEnabledFalseKeepsButtonOff() {
    TReadForm f(QStringLiteral("    DataButtonType = nbNext\n"
                               "    DataSource = DS\n"
                               "    RuntimeEnabled = False\n"));
    QVERIFY(!f.btn->RuntimeEnabled());
    f.OpenWithRows(3);
    // The button is on the first of three rows, where automatic enabling would have turned it on.
    // The stored False must survive loading and opening the dataset.
    QVERIFY(!f.btn->Enabled());
    f.cds->Next();
    QVERIFY(!f.btn->Enabled());
    // One call from code undoes the stored value: RuntimeEnabled is true again and the current row
    // allows the button.
    f.btn->SetEnabled(true);
    QVERIFY(f.btn->RuntimeEnabled());
    QVERIFY(f.btn->Enabled());
}

void TstDBSBtnState::storedGlyphIsKept() {
    // Red and 8 pixels wide, so that it can be told from a glyph loaded for the type.
    const QByteArray png = Png(Solid(8, 8, Qt::red));
    // The image is written as the hex digits of its PNG bytes between braces, after the line that
    // sets the type. The type must not put its default glyph in place of the stored one.
    TReadForm f(QStringLiteral("    DataButtonType = nbFirst\n"
                               "    Glyph.Data = {%1}\n")
                    .arg(QString::fromLatin1(png.toHex())));
    QCOMPARE(f.btn->Glyph()->Width(), 8);
    QCOMPARE(f.btn->Glyph()->Image().pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(f.btn->GlyphCustomized());
}

void TstDBSBtnState::writtenForm_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<bool>("ownGlyph");
    QTest::addColumn<bool>("glyphStored");
    // A glyph that comes from the type need not be stored, since reading the type brings it back.
    // The other two rows have an image that would be lost if it were left out.
    QTest::newRow("default glyph of a next button: not stored") << nbNext << false << false;
    QTest::newRow("own glyph of a next button: stored") << nbNext << true << true;
    QTest::newRow("custom button with a glyph: stored") << nbCustom << true << true;
}

void TstDBSBtnState::writtenForm() {
    QFETCH(TDBButtonType, type);
    QFETCH(bool, ownGlyph);
    QFETCH(bool, glyphStored);
    TBenchForm form;
    auto* b = new TDBSpeedButton(&form);
    b->SetName(QStringLiteral("Btn"));
    b->SetParent(&form);
    // The type is set before the own glyph, so the image assigned below is the last one given to
    // the button.
    b->SetDataButtonType(type);
    if (ownGlyph) b->Glyph()->SetImage(Solid(8, 8, Qt::blue));
    const QString text = WriteComponent(&form);
    QCOMPARE(text.contains(QStringLiteral("Glyph.Data")), glyphStored);
    // RuntimeEnabled is written even when it has its usual value True, unlike the language, which
    // leaves no line in this case.
    QVERIFY2(text.contains(QStringLiteral("RuntimeEnabled = True")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Language")), qPrintable(text));
    if (type != nbCustom)
        QVERIFY2(text.contains(QStringLiteral("DataButtonType = nbNext")), qPrintable(text));

    // Read back: the same glyph, or the default one again.
    TBenchForm copy;
    // Read into a second form, so that what is compared has gone through the text and nothing
    // else.
    ReadComponent(&copy, text);
    auto* c = qobject_cast<TDBSpeedButton*>(copy.FindComponent(QStringLiteral("Btn")));
    QVERIFY(c);
    QCOMPARE(c->DataButtonType(), type);
    QCOMPARE(c->DisableReasons(), b->DisableReasons());
    // QImage compares formats as well as pixels, so both sides are converted to the same one. The
    // comparison then depends on the picture and not on how it was loaded.
    QCOMPARE(c->Glyph()->Image().convertToFormat(QImage::Format_ARGB32),
             b->Glyph()->Image().convertToFormat(QImage::Format_ARGB32));
    // The distinction must survive as well, or a button with a default glyph would start storing
    // it the next time it is written.
    QCOMPARE(c->GlyphCustomized(), b->GlyphCustomized());
}

void TstDBSBtnState::storedReasonsReadBack_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<TDBBDisableReasons>("reasons");
    // An empty set is the hard case for a type that has defaults: if it were left out as nothing
    // to store, reading would bring the defaults back. The row for the post button repeats this
    // with another type.
    QTest::newRow("next, no reasons") << nbNext << TDBBDisableReasons{};
    QTest::newRow("next, fewer than its defaults") << nbNext << ReasonSet(drEOF);
    QTest::newRow("next, its defaults") << nbNext << ReasonSet({drEOF, drEditing, drEmpty});
    QTest::newRow("next, more than its defaults")
        << nbNext << ReasonSet({drEOF, drEditing, drEmpty, drReadonly});
    QTest::newRow("post, no reasons") << nbPost << TDBBDisableReasons{};
    // For a custom button the empty set is the default itself, so no line is expected.
    QTest::newRow("custom, no reasons") << nbCustom << TDBBDisableReasons{};
    QTest::newRow("custom, some reasons") << nbCustom << ReasonSet({drBOF, drNotEditing});
}

void TstDBSBtnState::storedReasonsReadBack() {
    QFETCH(TDBButtonType, type);
    QFETCH(TDBBDisableReasons, reasons);
    TBenchForm form;
    auto* b = new TDBSpeedButton(&form);
    b->SetName(QStringLiteral("Btn"));
    b->SetParent(&form);
    b->SetDataButtonType(type);
    // Set after the type, so that the set under test is the last one given to the button.
    b->SetDisableReasons(reasons);
    const QString text = WriteComponent(&form);
    // Stored exactly when the set differs from what the type starts with.
    QCOMPARE(text.contains(QStringLiteral("DisableReasons")),
             reasons != DBButtonDefaultDisableReasons[type]);

    TBenchForm copy;
    ReadComponent(&copy, text);
    auto* c = qobject_cast<TDBSpeedButton*>(copy.FindComponent(QStringLiteral("Btn")));
    QVERIFY(c);
    QCOMPARE(c->DataButtonType(), type);
    QCOMPARE(c->DisableReasons(), reasons);
}

// A form stored with any of the five languages that came before Traditional Chinese
// reads back as it was stored, by name or by ordinal, and is written again the same.
void TstDBSBtnState::storedLanguagesReadBack_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<TDBButtonLanguage>("language");
    QTest::addColumn<QString>("hint");
    const QMetaEnum e = QMetaEnum::fromType<TDBButtonLanguage>();
    // Indexed by the ordinal of the language, so the order must follow the enumeration from 0 to
    // 4.
    const QStringList hints{"Next", "הבאה", "Próximo", "Vor", "Siguiente"};
    const TDBButtonLanguage old[] = {blUSEnglish, blHebrew, blPortugues, blGerman, blSpanish};
    for (TDBButtonLanguage l : old) {
        const QString name = QString::fromLatin1(e.valueToKey(l));
        // Each language gives two rows with the same expected result: German, for example, is read
        // from "Language = blGerman" and from "Language = 3", both with the hint "Vor".
        QTest::addRow("%s by name", qPrintable(name))
            << QStringLiteral("Language = %1").arg(name) << l << hints[int(l)];
        QTest::addRow("%s by ordinal", qPrintable(name))
            << QStringLiteral("Language = %1").arg(int(l)) << l << hints[int(l)];
    }
    QTest::newRow("Traditional Chinese by name")
        << "Language = blTraditionalChinese" << blTraditionalChinese << "次筆";
}

void TstDBSBtnState::storedLanguagesReadBack() {
    QFETCH(QString, line);
    QFETCH(TDBButtonLanguage, language);
    QFETCH(QString, hint);
    // Starts from a known default, so the result does not depend on the tests that ran before.
    DefaultDBButtonLanguage = blUSEnglish;
    // The hint comes first in the text, ahead of the type and the language. Neither may replace it
    // when its line is read.
    TReadForm f(QStringLiteral("    Hint = '%1'\n"
                               "    DataButtonType = nbNext\n"
                               "    %2\n"
                               "    DataSource = DS\n")
                    .arg(hint, line));
    QCOMPARE(f.btn->Language(), language);
    QCOMPARE(f.btn->Hint(), hint);
    QCOMPARE(f.btn->DataButtonType(), nbNext);
    const QString text = WriteComponent(f.form.get());
    const QString name =
        QString::fromLatin1(QMetaEnum::fromType<TDBButtonLanguage>().valueToKey(language));
    // English is the stored default: no line for it.
    QVERIFY2(text.contains(QStringLiteral("Language = ") + name) == (language != blUSEnglish),
             qPrintable(text));
    // Reset before the second read, so the language of the copy has to come from the text. For
    // English there is no line, and the default supplies it.
    DefaultDBButtonLanguage = blUSEnglish;
    TBenchForm again;
    ReadComponent(&again, text);
    auto* c = qobject_cast<TDBSpeedButton*>(again.FindComponent(QStringLiteral("Btn")));
    QVERIFY(c);
    QCOMPARE(c->Language(), language);
    QCOMPARE(c->Hint(), hint);
    // Writing the copy must give the same text, character for character, so that repeated saving
    // does not alter a form.
    QCOMPARE(WriteComponent(&again), text);
    DefaultDBButtonLanguage = blUSEnglish;
}

void TstDBSBtnState::badButtonLineIsAReadError_data() {
    QTest::addColumn<QString>("line");
    // The twelve types have the ordinals 0 to 11, so 12 is the first invalid one, and 15 is the
    // largest value four bits can hold. For the languages, 0 to 5, the same two cases are 6 and 7.
    QTest::newRow("type one past the last") << "DataButtonType = 12";
    QTest::newRow("type at the top of its bit width") << "DataButtonType = 15";
    QTest::newRow("language one past the last") << "Language = 6";
    QTest::newRow("language at the top of its bit width") << "Language = 7";
    // Only the words True and False stand for a Boolean. Neither a number nor the right word in
    // quotes is converted.
    QTest::newRow("RuntimeEnabled misspelt") << "RuntimeEnabled = Flase";
    QTest::newRow("RuntimeEnabled as a number") << "RuntimeEnabled = 1";
    QTest::newRow("RuntimeEnabled as a string") << "RuntimeEnabled = 'True'";
}

void TstDBSBtnState::badButtonLineIsAReadError() {
    QFETCH(QString, line);
    const TDBButtonLanguage defaultLanguage = DefaultDBButtonLanguage;
    TBenchForm form;
    // Line 3 sets the type; the bad line is line 4.
    const QString text =
        FormText(QStringLiteral("    DataButtonType = nbNext\n    %1\n").arg(line));
    try {
        // The third argument names the source of the text, which the error must give back along
        // with the line.
        ReadComponent(&form, text, QStringLiteral("Bench.form"));
        // Reached only if nothing was thrown. Without it, a reader that accepted the bad line
        // would go on to the checks below.
        QFAIL("the description was read");
    } catch (const EReadError& e) {
        QCOMPARE(e.Source(), QStringLiteral("Bench.form"));
        QCOMPARE(e.Line(), 4);
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Bench.form line 4: ")),
                 e.what());
    }
    QCOMPARE(form.ComponentCount(), 0);
    QCOMPARE(DefaultDBButtonLanguage, defaultLanguage); // later buttons are not affected
}

void TstDBSBtnState::settersRefuseValuesOutsideTheEnumeration_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("value");
    // Values on either side of the valid range. The casts in the test make such enumeration
    // values, as calling code could.
    QTest::newRow("type 12") << "type" << 12;
    QTest::newRow("type -1") << "type" << -1;
    QTest::newRow("language 6") << "language" << 6;
    QTest::newRow("language -1") << "language" << -1;
}

void TstDBSBtnState::settersRefuseValuesOutsideTheEnumeration() {
    QFETCH(QString, property);
    QFETCH(int, value);
    const TDBButtonLanguage defaultLanguage = DefaultDBButtonLanguage;
    TButtonBench bench;
    TDBSpeedButton* b = bench.Button(nbNext);
    // Kept for comparison, since both a new type and a new language could bring another default
    // hint.
    const QString hint = b->Hint();
    if (property == "type")
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, b->SetDataButtonType(TDBButtonType(value)));
    else
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, b->SetLanguage(TDBButtonLanguage(value)));
    // A refused value must leave everything as it was, so the range has to be checked before
    // anything is assigned. That includes the global default language, which is compared last.
    QCOMPARE(b->DataButtonType(), nbNext);
    QCOMPARE(b->Language(), defaultLanguage);
    QCOMPARE(b->Hint(), hint);
    QCOMPARE(b->DisableReasons(), ReasonSet({drEOF, drEditing, drEmpty}));
    QCOMPARE(DefaultDBButtonLanguage, defaultLanguage);
}

void TstDBSBtnState::eventsBoundByName() {
    // Answers the confirmation with mrYes, so the action goes ahead, and keeps what was shown for
    // the checks below.
    TRecordedDialogs dialogs(mrYes);
    TReadForm f(QStringLiteral("    DataButtonType = nbNext\n"
                               "    DataSource = DS\n"
                               "    OnGetQuestion = BtnGetQuestion\n"
                               "    OnBeforeAction = BtnBeforeAction\n"
                               "    OnAfterAction = BtnAfterAction\n"
                               "    OnEnabledChanged = BtnEnabledChanged\n"));
    f.OpenWithRows(3);
    QVERIFY(f.btn->Enabled());
    // Opening the dataset turned the button on, and BtnEnabledChanged logged that.
    f.form->log.clear();
    QTest::mouseClick(f.btn->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // The order matters as much as the values: the question comes first, then the event before the
    // action, then the one after it, with no error reported.
    QCOMPARE(f.form->log, QStringList({"GetQuestion Btn", "BeforeAction 0", "AfterAction 0"}));
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Msg, QStringLiteral("Really?"));
    QCOMPARE(dialogs.shown[0].Buttons, TMsgDlgButtons(mbYes) | mbNo);
    QCOMPARE(dialogs.shown[0].HelpCtx, 7);
    // The click moved from row 1 to row 2, so the action itself ran between the two events.
    QCOMPARE(f.cds->RecNo(), 2);
    f.form->log.clear();
    f.cds->Last();
    QCOMPARE(f.form->log, QStringList({"EnabledChanged 0"}));
    // Returns to a row that has a next one before the failing move is set up.
    f.cds->First();

    // The handler's answer through a reference parameter reaches the button: it
    // swallows a refused move past an edit that cannot be posted.
    f.form->swallow = true;
    f.form->log.clear();
    // A required field that is cleared during an edit makes the post fail, and a move has to post
    // the edit first. That gives the button an action that is certain to fail.
    f.cds->FieldByName(QStringLiteral("CODE"))->SetRequired(true);
    f.cds->Edit();
    f.cds->FieldByName(QStringLiteral("CODE"))->Clear();
    // The defaults of a Next button include drEditing, which would turn it off during the edit, so
    // the click would not get as far as the move.
    f.btn->SetDisableReasons(TDBBDisableReasons{});
    f.btn->UpdateEnabledState();
    // Recomputing may have logged a change of state, which does not belong to the click.
    f.form->log.clear();
    QTest::mouseClick(f.btn->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // The 1 is what the button passed in. The handler sets the flag to false after logging it.
    QCOMPARE(f.form->log, QStringList({"GetQuestion Btn", "BeforeAction 0", "AfterAction 1"}));
    // Because the flag came back false, no error message is shown.
    QCOMPARE(dialogs.Messages(mtError), QStringList());
    // Swallowing the error silences the message but does not make the move succeed: the dataset is
    // still in the same unposted edit.
    QCOMPARE(f.cds->State(), dsEdit);
}

// Supplies main and the application object that widgets need, then runs the slots. The classes
// with Q_OBJECT are defined in a source file and not in a header, so the moc output has to be
// included after them.
QTEST_MAIN(TstDBSBtnState)
#include "tst_dbsbtn_state.moc"
