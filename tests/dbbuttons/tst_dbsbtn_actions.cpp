// What a click of the data-aware button does: the dataset operation of each type,
// the confirmation question and its answers, the before-action veto, the
// after-action event and its error swallowing, buttons without a usable data source;
// and the auto-repeat of previous/next while the left mouse button is held.
//
// Message boxes are answered through the dialog handler. The repeat timer is driven
// by calling its handler, so no assertion depends on timing; one test lets the real
// timer run and only waits for its effect.

#include "ButtonTestKit.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <stdexcept>
#include <utility>

// QTest stores table cells by their meta type, so the state column of actionByType needs
// TDataSetState to be known to Qt's type system.
Q_DECLARE_METATYPE(TDataSetState)

namespace {

// Sends a real press and release to the widget, inside it at (5, 5). Qt drops mouse input to a
// disabled widget, so a test that wants to trigger a disabled button has to call Click() instead,
// as noUsableDataSource does.
void ClickOn(TControl* C) {
    QTest::mouseClick(C->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
}

// Puts CDS on row Row (1-based).
void GoTo(TButtonBench& B, int Row) {
    // First() makes the result independent of where the dataset stood. Row 3 then takes two Next()
    // calls (i = 1 and 2); a Row of 1 or less stays on the first row, and a Row beyond the last is
    // not checked.
    B.cds->First();
    for (int i = 1; i < Row; ++i)
        B.cds->Next();
}

} // namespace

// Each test builds its own TButtonBench, so rows, handlers and buttons do not carry over. What
// does outlive a test is global: DefaultDBButtonLanguage, which one test saves and restores, and
// the simulated mouse state, which is why the hold tests send a release even when the button can
// no longer hear it.
class TstDBSBtnActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest pairs a slot with its table by name: the slot ending in _data runs first and the test
    // then runs once per row. Renaming one without the other leaves the test without its data.
    void actionByType_data();
    void actionByType();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteAsksInTheButtonsLanguage_data();
    void deleteAsksInTheButtonsLanguage();
    void confirmDeleteOffDeletesAtOnce();
    void questionFromHandler_data();
    void questionFromHandler();
    void beforeActionVetoSkipsOperation();
    void customButtonOnlyFiresEvents();
    void noUsableDataSource_data();
    void noUsableDataSource();
    void failingAction_data();
    void failingAction();

    void repeatStartsOnlyForLeftPressOnRepeatTypes_data();
    void repeatStartsOnlyForLeftPressOnRepeatTypes();
    void heldNextRepeatsThenClicksOnceMoreOnRelease();
    void heldNextWithTheRealTimer();
    void repetitionPausesWhileOffTheButton();
    void failingTickStopsRepetitionAndReportsOnce();
    void failingReleaseClickStillFreesTimer();
    void holdingToTheLastRowStops();
    void holdEndsWithoutReleaseOnTheButton_data();
    void holdEndsWithoutReleaseOnTheButton();
    void nestedTickAndReleaseInsideADialog();
    void buttonFreedInsideItsOwnTick();
    void buttonFreedByItsOwnClick_data();
    void buttonFreedByItsOwnClick();
    void pressEndsWhenTheReleaseCannotArrive_data();
    void pressEndsWhenTheReleaseCannotArrive();
    void timerOutlivesATickWhoseDialogEndsTheHold_data();
    void timerOutlivesATickWhoseDialogEndsTheHold();
};

// The expectations assume five rows, R1 to R5, with the dataset on row 3 before the click. The
// rows column is the RecordCount after the click.
void TstDBSBtnActions::actionByType_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<bool>("editFirst"); // start editing row 3 with CODE "X3"
    QTest::addColumn<TDataSetState>("state");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("rows");
    QTest::newRow("first") << nbFirst << false << dsBrowse << 1 << "R1" << 5;
    QTest::newRow("prior") << nbPrior << false << dsBrowse << 2 << "R2" << 5;
    QTest::newRow("next") << nbNext << false << dsBrowse << 4 << "R4" << 5;
    QTest::newRow("last") << nbLast << false << dsBrowse << 5 << "R5" << 5;
    // The unposted row takes position 3 with an empty code, yet the count stays 5: a row being
    // inserted is not counted until it is posted. Append shows the same with position 6 of 5.
    QTest::newRow("insert: a new row before the current")
        << nbInsert << false << dsInsert << 3 << "" << 5;
    QTest::newRow("append: a new row at the end") << nbAppend << false << dsInsert << 6 << "" << 5;
    // With R3 gone the next row moves up, so the position is still 3 but the code there is R4, and
    // 4 rows remain.
    QTest::newRow("delete") << nbDelete << false << dsBrowse << 3 << "R4" << 4;
    QTest::newRow("edit") << nbEdit << false << dsEdit << 3 << "R3" << 5;
    // Post and cancel start from the same edit and both end in dsBrowse; only the code tells them
    // apart. Post keeps the typed X3, cancel brings back R3.
    QTest::newRow("post") << nbPost << true << dsBrowse << 3 << "X3" << 5;
    QTest::newRow("cancel") << nbCancel << true << dsBrowse << 3 << "R3" << 5;
    QTest::newRow("refresh keeps the row") << nbRefresh << false << dsBrowse << 3 << "R3" << 5;
}

void TstDBSBtnActions::actionByType() {
    QFETCH(TDBButtonType, type);
    QFETCH(bool, editFirst);
    QFETCH(TDataSetState, state);
    QFETCH(int, recNo);
    QFETCH(QString, code);
    QFETCH(int, rows);
    TButtonBench bench;
    TRecordedDialogs dialogs;
    TDBSpeedButton* b = bench.Button(type);
    // Without this the delete row would stop at its question; with it, the check for zero dialogs
    // holds for every type in the table.
    b->SetConfirmDelete(false);
    GoTo(bench, 3);
    // Writing the field puts the dataset into editing, which post and cancel need before they have
    // anything to act on.
    if (editFirst) bench.code->SetAsString(QStringLiteral("X3"));
    // Checked before the click, because a disabled button would ignore the mouse and the failure
    // would show up only later as a wrong state or row.
    QVERIFY(b->Enabled());
    ClickOn(b);
    QCOMPARE(dialogs.shown.size(), size_t(0));
    QCOMPARE(bench.cds->State(), state);
    QCOMPARE(bench.cds->RecNo(), recNo);
    QCOMPARE(bench.Code(), code);
    QCOMPARE(bench.cds->RecordCount(), rows);
}

void TstDBSBtnActions::deleteAsksFirst_data() {
    QTest::addColumn<TModalResult>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("OK deletes") << mrOk << true;
    QTest::newRow("Cancel (or closing the box) does nothing") << mrCancel << false;
}

// Runs the default confirmation of a delete button with one answer per row, and records both
// action events to show where the question stands in the sequence.
void TstDBSBtnActions::deleteAsksFirst() {
    QFETCH(TModalResult, answer);
    QFETCH(bool, deleted);
    TButtonBench bench;
    TRecordedDialogs dialogs(answer);
    TDBSpeedButton* del = bench.Button(nbDelete);
    QStringList events;
    del->OnBeforeAction = [&](QObject*, bool&) { events << "before"; };
    del->OnAfterAction = [&](QObject*, bool&) { events << "after"; };
    ClickOn(del);
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Msg, QStringLiteral("Delete record?"));
    QCOMPARE(dialogs.shown[0].Type, mtConfirmation);
    QCOMPARE(dialogs.shown[0].Buttons, TMsgDlgButtons(mbOK) | mbCancel);
    QCOMPARE(dialogs.shown[0].HelpCtx, 0);
    QCOMPARE(bench.cds->RecordCount(), deleted ? 4 : 5);
    // After Cancel neither event has fired, so the question is put before OnBeforeAction and a
    // refusal ends the click there, without an after-action call.
    QCOMPARE(events, deleted ? QStringList({"before", "after"}) : QStringList());
}

void TstDBSBtnActions::deleteAsksInTheButtonsLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("question");
    // The language travels as an int, so its enum needs no meta type declaration; the test casts
    // it back.
    QTest::newRow("English") << int(blUSEnglish) << "Delete record?";
    QTest::newRow("Hebrew") << int(blHebrew) << "למחוק את הרשומה?";
    QTest::newRow("Portuguese") << int(blPortugues) << "Excluir registro?";
    QTest::newRow("German") << int(blGerman) << "Datensatz löschen?";
    QTest::newRow("Spanish") << int(blSpanish) << "¿Borrar registro?";
    QTest::newRow("Traditional Chinese") << int(blTraditionalChinese) << "確定要刪除這筆記錄嗎？";
}

// The question is the button's language's; a handler sees it in that language too.
void TstDBSBtnActions::deleteAsksInTheButtonsLanguage() {
    QFETCH(int, language);
    QFETCH(QString, question);
    // The global default is saved here and put back right after SetLanguage, before any check can
    // leave the test early. Later tests thus see it unchanged, and the click below runs under the
    // old default, so the question has to come from the button's own language.
    const TDBButtonLanguage defaultLanguage = DefaultDBButtonLanguage;
    TButtonBench bench;
    TRecordedDialogs dialogs(mrOk);
    TDBSpeedButton* del = bench.Button(nbDelete);
    del->SetLanguage(TDBButtonLanguage(language));
    DefaultDBButtonLanguage = defaultLanguage;
    QString seen;
    // The handler only reads Question. Because it leaves the text alone, the box must show the
    // same string the handler saw.
    del->OnGetQuestion = [&](QObject*, QString& Question, TMsgDlgButtons&, int&) {
        seen = Question;
    };
    ClickOn(del);
    QCOMPARE(seen, question);
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Msg, question);
    QCOMPARE(bench.cds->RecordCount(), 4);
}

void TstDBSBtnActions::confirmDeleteOffDeletesAtOnce() {
    TButtonBench bench;
    TRecordedDialogs dialogs;
    TDBSpeedButton* del = bench.Button(nbDelete);
    del->SetConfirmDelete(false);
    ClickOn(del);
    QCOMPARE(dialogs.shown.size(), size_t(0));
    QCOMPARE(bench.cds->RecordCount(), 4);
    // The bench starts on row 1, so deleting R1 leaves R2 as the current row.
    QCOMPARE(bench.Code(), QStringLiteral("R2"));
}

void TstDBSBtnActions::questionFromHandler_data() {
    // The done column is read according to the type: for post it means the dataset is back in
    // dsBrowse, for delete that one of the five rows is gone.
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<QString>("question"); // what the handler sets
    QTest::addColumn<int>("buttons");      // what the handler sets; 0: leaves them
    QTest::addColumn<TModalResult>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("done");
    // Kept as an int because the buttons column is one, which also leaves 0 free to mean that the
    // handler does not touch the buttons.
    const int yesNo = int(TMsgDlgButtons(mbYes) | mbNo);
    QTest::newRow("post asks, Yes posts")
        << nbPost << "Save the category?" << yesNo << mrYes << true << true;
    QTest::newRow("post asks, No keeps editing")
        << nbPost << "Save the category?" << yesNo << mrNo << true << false;
    // The handler leaves the buttons alone here, so the box must offer the default pair, OK and
    // Cancel.
    QTest::newRow("post asks with OK and Cancel, OK posts")
        << nbPost << "Save?" << 0 << mrOk << true << true;
    // An empty question means no box at all. The prepared answer is mrCancel, so if a box did
    // appear the row would survive and the test would fail on the record count too.
    QTest::newRow("delete question cleared: deletes at once")
        << nbDelete << "" << 0 << mrCancel << false << true;
    QTest::newRow("delete with other buttons, Yes deletes")
        << nbDelete << "Delete it?" << yesNo << mrYes << true << true;
}

void TstDBSBtnActions::questionFromHandler() {
    QFETCH(TDBButtonType, type);
    QFETCH(QString, question);
    QFETCH(int, buttons);
    QFETCH(TModalResult, answer);
    QFETCH(bool, asked);
    QFETCH(bool, done);
    TButtonBench bench;
    TRecordedDialogs dialogs(answer);
    TDBSpeedButton* b = bench.Button(type);
    QString seenQuestion;
    b->OnGetQuestion = [&](QObject* Sender, QString& Question, TMsgDlgButtons& Buttons,
                           int& HelpCtx) {
        // On failure this macro returns from the lambda only; the test is marked as failed but the
        // click goes on.
        QCOMPARE(Sender, static_cast<QObject*>(b));
        seenQuestion = Question;
        Question = question;
        if (buttons) Buttons = TMsgDlgButtons(buttons);
        HelpCtx = 42;
    };
    // Starts an edit so that post has something to do. It also makes the refused case visible:
    // after No the dataset must still be in dsEdit.
    if (type == nbPost) bench.code->SetAsString(QStringLiteral("X1"));
    ClickOn(b);
    // Only delete brings a question of its own. Post passes an empty string to the handler, so it
    // asks nothing unless the handler fills it in.
    QCOMPARE(seenQuestion, type == nbDelete ? QStringLiteral("Delete record?") : QString());
    QCOMPARE(dialogs.shown.size(), size_t(asked ? 1 : 0));
    if (asked) {
        QCOMPARE(dialogs.shown[0].Msg, question);
        QCOMPARE(dialogs.shown[0].Buttons,
                 buttons ? TMsgDlgButtons(buttons) : TMsgDlgButtons(mbOK) | mbCancel);
        QCOMPARE(dialogs.shown[0].HelpCtx, 42);
    }
    if (type == nbPost) {
        QCOMPARE(bench.cds->State(), done ? dsBrowse : dsEdit);
    } else {
        QCOMPARE(bench.cds->RecordCount(), done ? 4 : 5);
    }
}

// Setting ActionIsDone to true in OnBeforeAction tells the button that the work is already done:
// Next() is skipped and the row stays 1, but OnAfterAction still fires, with Error false. The bool
// is formatted as 0 or 1, hence "before 0" and "after 0".
void TstDBSBtnActions::beforeActionVetoSkipsOperation() {
    TButtonBench bench;
    TDBSpeedButton* next = bench.Button(nbNext);
    QStringList events;
    next->OnBeforeAction = [&](QObject*, bool& ActionIsDone) {
        events << QStringLiteral("before %1").arg(ActionIsDone);
        ActionIsDone = true;
    };
    next->OnAfterAction = [&](QObject*, bool& Error) {
        events << QStringLiteral("after %1").arg(Error);
    };
    ClickOn(next);
    QCOMPARE(bench.cds->RecNo(), 1);
    QCOMPARE(events, QStringList({"before 0", "after 0"}));
}

void TstDBSBtnActions::customButtonOnlyFiresEvents() {
    TButtonBench bench;
    TDBSpeedButton* custom = bench.Button(nbCustom);
    // The mouse click needs an enabled button, so the reasons that could disable it are cleared
    // and the state is worked out again.
    custom->SetDisableReasons(TDBBDisableReasons{});
    custom->UpdateEnabledState();
    QStringList events;
    int scrolls = 0;
    // Hooked up only now, so that moves made while the bench was set up are not counted.
    bench.cds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    custom->OnClick = [&](QObject*) { events << "click"; };
    custom->OnBeforeAction = [&](QObject*, bool& ActionIsDone) {
        events << QStringLiteral("before %1").arg(ActionIsDone);
    };
    custom->OnAfterAction = [&](QObject*, bool& Error) {
        events << QStringLiteral("after %1").arg(Error);
    };
    ClickOn(custom);
    // A custom button has no dataset operation, so ActionIsDone is already true when
    // OnBeforeAction gets it: "before 1", where the next button reports "before 0". OnClick comes
    // ahead of both action events.
    QCOMPARE(events, QStringList({"click", "before 1", "after 0"}));
    QCOMPARE(scrolls, 0);
    QCOMPARE(bench.cds->State(), dsBrowse);
}

void TstDBSBtnActions::noUsableDataSource_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("no data source") << "none";
    QTest::newRow("dataset closed") << "closed";
    QTest::newRow("data source disabled") << "disabled";
}

void TstDBSBtnActions::noUsableDataSource() {
    QFETCH(QString, situation);
    TButtonBench bench;
    // The second argument is false only for "none", which gives a button without a data source.
    // The other two situations change the data source or dataset after the button exists, so the
    // button has to follow the change to be found disabled below.
    TDBSpeedButton* next = bench.Button(nbNext, situation != "none");
    if (situation == "closed") bench.cds->Close();
    if (situation == "disabled") bench.ds->SetEnabled(false);
    QVERIFY(!next->Enabled());
    QStringList events;
    next->OnBeforeAction = [&](QObject*, bool& ActionIsDone) {
        events << QStringLiteral("before %1").arg(ActionIsDone);
    };
    next->OnAfterAction = [&](QObject*, bool& Error) {
        events << QStringLiteral("after %1").arg(Error);
    };
    next->Click(); // as code (or a menu item) clicks a disabled button
    // Both events still fire, and Error is false: having nothing to act on does not count as a
    // failure.
    QCOMPARE(events, QStringList({"before 0", "after 0"}));
    // A closed dataset has no current row to compare, so the position is checked only where the
    // dataset is still open.
    if (situation != "closed") QCOMPARE(bench.cds->RecNo(), 1);
}

// In the errorBoxes column an empty list means the error was swallowed. afterCalls is 0 for
// handler "none" because nothing is there to record a call, not because of how the action went.
void TstDBSBtnActions::failingAction_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("handler"); // none, swallows, keeps
    QTest::addColumn<QStringList>("errorBoxes");
    QTest::addColumn<int>("afterCalls");
    const QStringList refused{"Field 'CODE' must have a value"};
    QTest::newRow("refused post, no handler: the error box") << "post"
                                                             << "none" << refused << 0;
    QTest::newRow("refused post, handler swallows: no box") << "post"
                                                            << "swallows" << QStringList() << 1;
    QTest::newRow("refused post, handler keeps the error: the box") << "post"
                                                                    << "keeps" << refused << 1;
    QTest::newRow("failing before-action, handler swallows") << "before"
                                                             << "swallows" << QStringList() << 1;
    QTest::newRow("failing before-action, no handler") << "before"
                                                       << "none" << QStringList{"Not now"} << 0;
}

// Makes the click fail in one of two places, in the dataset's Post or in OnBeforeAction. Either
// way OnAfterAction gets Error as true; setting it to false suppresses the error box, leaving it
// true lets the box appear.
void TstDBSBtnActions::failingAction() {
    QFETCH(QString, failure);
    QFETCH(QString, handler);
    QFETCH(QStringList, errorBoxes);
    QFETCH(int, afterCalls);
    TButtonBench bench;
    TRecordedDialogs dialogs;
    // The field is made required so that Post itself refuses the empty code and raises the error
    // that the first three rows expect.
    bench.code->SetRequired(true);
    TDBSpeedButton* post = bench.Button(nbPost);
    bench.code->SetAsString(QString()); // editing now, with the required code empty
    QVERIFY(post->Enabled());
    if (failure == "before")
        post->OnBeforeAction = [](QObject*, bool&) { throw std::runtime_error("Not now"); };
    std::vector<bool> seen;
    if (handler != "none")
        post->OnAfterAction = [&](QObject*, bool& Error) {
            seen.push_back(Error);
            if (handler == "swallows") Error = false;
        };
    ClickOn(post);
    QCOMPARE(dialogs.Messages(mtError), errorBoxes);
    QCOMPARE(int(seen.size()), afterCalls);
    for (bool e : seen)
        QVERIFY(e);
    // Swallowing the error hides only the message. The post did not happen, so the record is still
    // being edited in every row.
    QCOMPARE(bench.cds->State(), dsEdit);
}

// --- auto-repeat -------------------------------------------------------------------

void TstDBSBtnActions::repeatStartsOnlyForLeftPressOnRepeatTypes_data() {
    QTest::addColumn<TDBButtonType>("type");
    QTest::addColumn<Qt::MouseButton>("mouse");
    QTest::addColumn<bool>("repeats");
    QTest::newRow("next, left button") << nbNext << Qt::LeftButton << true;
    QTest::newRow("prior, left button") << nbPrior << Qt::LeftButton << true;
    QTest::newRow("next, right button") << nbNext << Qt::RightButton << false;
    QTest::newRow("first, left button") << nbFirst << Qt::LeftButton << false;
    QTest::newRow("custom, left button") << nbCustom << Qt::LeftButton << false;
}

void TstDBSBtnActions::repeatStartsOnlyForLeftPressOnRepeatTypes() {
    QFETCH(TDBButtonType, type);
    QFETCH(Qt::MouseButton, mouse);
    QFETCH(bool, repeats);
    TButtonBench bench;
    GoTo(bench, 3);
    TDBSpeedButton* b = bench.Button(type);
    // The press must reach the button for each type, custom included, so nothing may disable it;
    // otherwise a missing timer would prove nothing about the type or the mouse button.
    b->SetDisableReasons(TDBBDisableReasons{});
    b->UpdateEnabledState();
    QTest::mousePress(b->Widget(), mouse, {}, QPoint(5, 5));
    TTimer* timer = RepeatTimerOf(b);
    QCOMPARE(timer != nullptr, repeats);
    if (timer) {
        // 400 is the wait before the first tick; the first tick shortens it to 100, as the next
        // test checks.
        QCOMPARE(timer->Interval(), 400);
        QVERIFY(timer->Running());
    }
    QTest::mouseRelease(b->Widget(), mouse, {}, QPoint(5, 5));
    // Holds for every row: where no timer was created there is still none, and where one was, the
    // release has detached it from the button.
    QVERIFY(!RepeatTimerOf(b));
}

// Traces a full hold over 20 rows, enough to stay clear of the end. The press leaves row 1, three
// ticks reach rows 2, 3 and 4, and the release clicks once more to reach row 5. OnClick therefore
// runs four times, three for the ticks and one for the release.
void TstDBSBtnActions::heldNextRepeatsThenClicksOnceMoreOnRelease() {
    TButtonBench bench(20);
    TDBSpeedButton* next = bench.Button(nbNext);
    int clicks = 0;
    next->OnClick = [&](QObject*) { ++clicks; };
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(bench.cds->RecNo(), 1); // pressing alone does not move
    TTimer* timer = RepeatTimerOf(next);
    QVERIFY(timer);
    for (int tick = 1; tick <= 3; ++tick) {
        timer->OnTimer(timer);
        QCOMPARE(timer->Interval(), 100);
        QCOMPARE(bench.cds->RecNo(), 1 + tick);
    }
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(bench.cds->RecNo(), 5);
    QCOMPARE(clicks, 4);
    QVERIFY(!RepeatTimerOf(next));
}

void TstDBSBtnActions::heldNextWithTheRealTimer() {
    // With 50 rows the hold has plenty of room: on a slow machine more ticks than needed may run
    // before the wait notices row 4, and reaching the end would disable the button and end the
    // hold.
    TButtonBench bench(50);
    TDBSpeedButton* next = bench.Button(nbNext);
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY_WITH_TIMEOUT(bench.cds->RecNo() >= 4, 10000);
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // Read after the release, not before, because the release itself clicks and moves one more
    // row.
    const int released = bench.cds->RecNo();
    QVERIFY(!RepeatTimerOf(next));
    // 300 covers three repeat intervals of 100, so a timer that was still alive would show up as a
    // changed row.
    QTest::qWait(300); // no tick after the release
    QCOMPARE(bench.cds->RecNo(), released);
}

void TstDBSBtnActions::repetitionPausesWhileOffTheButton() {
    TButtonBench bench(20);
    TDBSpeedButton* prior = bench.Button(nbPrior);
    // Prior has nowhere to go on the first row, so the dataset moves to the last one, which leaves
    // the button free to take the press.
    bench.cds->Last();
    QWidget* w = prior->Widget();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
    TTimer* timer = RepeatTimerOf(prior);
    QVERIFY(timer);
    // repaint() paints at once, while update() would wait for the event loop, so anything the
    // button does on painting has taken effect before the timer is examined.
    w->repaint();
    QVERIFY(timer->Enabled());

    // x = 200 lies outside the button while the left button stays down. The timer is only paused
    // here, not freed: the same object must run again once the pointer is back at (6, 6).
    MoveHeld(w, QPoint(200, 5));
    w->repaint();
    QVERIFY(!timer->Enabled());
    QVERIFY(!timer->Running());

    MoveHeld(w, QPoint(6, 6));
    w->repaint();
    QVERIFY(timer->Enabled());
    QVERIFY(timer->Running());

    MoveHeld(w, QPoint(200, 5));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(200, 5));
    // Row 20 is where the hold began, so neither a tick nor the release has moved the dataset. The
    // timer is let go all the same.
    QCOMPARE(bench.cds->RecNo(), 20); // released off the button: no click
    QVERIFY(!RepeatTimerOf(prior));
}

// Uses the real timer. The first tick passes and moves to row 2; the second throws in
// OnBeforeAction, before its Next(), so the row stays 2 and one box appears. Repetition must stop
// there, or each further tick would raise another box.
void TstDBSBtnActions::failingTickStopsRepetitionAndReportsOnce() {
    TButtonBench bench(50);
    TRecordedDialogs dialogs;
    TDBSpeedButton* next = bench.Button(nbNext);
    int calls = 0;
    next->OnBeforeAction = [&](QObject*, bool&) {
        if (++calls >= 2) throw std::runtime_error("The server went away");
    };
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.Messages(mtError).size(), 1, 10000);
    QTRY_VERIFY(!RepeatTimerOf(next)); // freed once its handler returned
    QTest::qWait(300);                 // and nothing ticks any more
    QCOMPARE(dialogs.Messages(mtError), QStringList({"The server went away"}));
    QCOMPARE(calls, 2);
    QCOMPARE(bench.cds->RecNo(), 2);
    // The pointer leaves the button before the release, so no click follows. A click here would
    // call OnBeforeAction a third time and raise a second error.
    MoveHeld(next->Widget(), QPoint(200, 5));
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(200, 5));
    QCOMPARE(dialogs.Messages(mtError).size(), 1);
}

// Here the exception comes from the click made by the release, not from a tick. Letting go of the
// timer must not depend on that click succeeding, otherwise the button would go on repeating with
// the mouse already up.
void TstDBSBtnActions::failingReleaseClickStillFreesTimer() {
    TButtonBench bench;
    TRecordedDialogs dialogs;
    TDBSpeedButton* next = bench.Button(nbNext);
    next->OnBeforeAction = [](QObject*, bool&) { throw std::runtime_error("Refused"); };
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(RepeatTimerOf(next));
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(dialogs.Messages(mtError), QStringList({"Refused"}));
    QVERIFY(!RepeatTimerOf(next));
}

void TstDBSBtnActions::holdingToTheLastRowStops() {
    TButtonBench bench(3);
    TDBSpeedButton* next = bench.Button(nbNext);
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    TTimer* timer = RepeatTimerOf(next);
    QVERIFY(timer);
    timer->OnTimer(timer); // row 2
    timer->OnTimer(timer); // row 3
    QVERIFY(next->Enabled());
    timer->OnTimer(timer); // past the end: the end-of-data flag disables the button
    // The timer cannot be destroyed while its own handler runs, so its deletion is deferred; this
    // carries it out before the checks.
    ProcessDeferredDeletes();
    QVERIFY(!next->Enabled());
    QVERIFY(!RepeatTimerOf(next)); // a disabled button hears no release: the hold is over
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(bench.cds->RecNo(), 3);

    // A new hold starts afresh.
    bench.cds->First();
    // Back on row 1 the button is enabled again. The interval of 400 shows that the new hold
    // starts with the long first wait and does not inherit the 100 of the ended one.
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(RepeatTimerOf(next));
    QCOMPARE(RepeatTimerOf(next)->Interval(), 400);
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
}

void TstDBSBtnActions::holdEndsWithoutReleaseOnTheButton_data() {
    QTest::addColumn<QString>("situation");
    // Whether the button learns at once that the release cannot reach it; otherwise
    // the next tick finds the left button up.
    QTest::addColumn<bool>("endsAtOnce");
    QTest::newRow("parent disabled during the hold") << "parent disabled" << true;
    QTest::newRow("parent hidden during the hold") << "parent hidden" << true;
    QTest::newRow("released over another window") << "released elsewhere" << false;
    QTest::newRow("a modal dialog is open") << "modal dialog" << true;
}

// Compared with pressEndsWhenTheReleaseCannotArrive, this also covers the case in which the button
// gets no notice at all and only a later tick can find out that the hold is over.
void TstDBSBtnActions::holdEndsWithoutReleaseOnTheButton() {
    QFETCH(QString, situation);
    QFETCH(bool, endsAtOnce);
    TButtonBench bench(20);
    TDBSpeedButton* next = bench.Button(nbNext);
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // A QPointer turns null when its object is destroyed, so it can tell whether the timer itself
    // is gone, while RepeatTimerOf only tells whether the button still has one.
    QPointer<TTimer> timer = RepeatTimerOf(next);
    QVERIFY(timer);
    QWidget other;
    other.resize(50, 50);
    QDialog dialog;
    if (situation == "parent disabled") bench.panel->SetEnabled(false);
    if (situation == "parent hidden") bench.panel->Widget()->hide();
    if (situation == "released elsewhere") {
        // The release goes to another window (a dialog that took the mouse): the
        // button never hears it.
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::mouseRelease(&other, Qt::LeftButton, {}, QPoint(5, 5));
    }
    if (situation == "modal dialog") {
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    QCOMPARE(!timer, endsAtOnce);
    // Reached with a live timer only for "released elsewhere". This tick must end the hold instead
    // of clicking, which the unchanged row 1 confirms below.
    if (timer) timer->OnTimer(timer);
    ProcessDeferredDeletes();
    QVERIFY(!next->IsDrawnPressed());
    QCOMPARE(bench.cds->RecNo(), 1); // no click
    QVERIFY(!timer);                 // and no more repetition
    QVERIFY(!RepeatTimerOf(next));
    dialog.hide();
    bench.panel->SetEnabled(true);
    bench.panel->Widget()->show();
    // The panel is restored first, and the release lands off the button so it cannot click. It
    // closes the press, so the next row does not begin with the left button still down.
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(200, 5));
}

// Re-entrancy test: a tick runs inside a tick, and the release arrives inside both levels of work.
// The inner steps finish first: the nested tick moves to row 2, the release click to row 3, and
// only then does the outer tick move to row 4.
void TstDBSBtnActions::nestedTickAndReleaseInsideADialog() {
    TButtonBench bench(20);
    TRecordedDialogs dialogs;
    TDBSpeedButton* next = bench.Button(nbNext);
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QPointer<TTimer> timer = RepeatTimerOf(next);
    QVERIFY(timer);
    // Every next asks first. While the first tick's question is open, its event loop
    // runs a nested tick and then delivers the release.
    int asked = 0;
    bool aliveAfterRelease = false;
    bool runningAfterRelease = true;
    next->OnGetQuestion = [&](QObject*, QString& Question, TMsgDlgButtons&, int&) {
        Question = QStringLiteral("Move on?");
        // Only the first question nests. Without this guard the nested tick's own question would
        // start another tick, and so on without end.
        if (++asked != 1) return;
        timer->OnTimer(timer);
        QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
        aliveAfterRelease = !timer.isNull(); // its tick is still running further up
        runningAfterRelease = timer && timer->Running();
    };
    timer->OnTimer(timer);
    QVERIFY(aliveAfterRelease);
    QVERIFY(!runningAfterRelease);
    QCOMPARE(asked, 3); // outer tick, nested tick, release click
    QCOMPARE(bench.cds->RecNo(), 4);
    // The button has already let go of the timer, but the object still exists until deferred
    // deletions are processed; the two checks around that step tell these states apart.
    QVERIFY(!RepeatTimerOf(next));
    ProcessDeferredDeletes();
    QVERIFY(!timer);
    QTest::qWait(300); // nothing repeats
    QCOMPARE(bench.cds->RecNo(), 4);
}

void TstDBSBtnActions::buttonFreedInsideItsOwnTick() {
    TButtonBench bench(20);
    TDBSpeedButton* next = bench.Button(nbNext);
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QPointer<TTimer> timer = RepeatTimerOf(next);
    QVERIFY(timer);
    bool aliveAfterFree = false;
    // The after-action handler's message box runs an event loop in which the form,
    // and with it the button, goes away.
    next->OnAfterAction = [&](QObject* Sender, bool&) {
        // The handler belongs to the button: keep what it needs before freeing it.
        QPointer<TTimer> t = timer;
        // Bound to the test's variable before the delete, because the lambda's captures are
        // destroyed together with the button that holds the handler.
        bool& alive = aliveAfterFree;
        delete Sender;
        alive = !t.isNull(); // its tick is still running further up
    };
    timer->OnTimer(timer);
    QVERIFY(aliveAfterFree);
    // The move to row 2 comes before OnAfterAction, so freeing the button in that handler does not
    // undo it.
    QCOMPARE(bench.cds->RecNo(), 2);
    // The timer must outlive its button: it is stopped but still there when the tick returns, and
    // only the deferred deletion removes it.
    QVERIFY(timer);
    QVERIFY(!timer->Running());
    ProcessDeferredDeletes();
    QVERIFY(!timer);
    // The button no longer exists, so the panel receives the release that ends the simulated
    // press.
    QTest::mouseRelease(bench.panel->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
}

// A delete button freed at one step of its click, clicked one way or another: the
// click goes no further than the step that freed it (no later event, no deletion
// once the button is gone before it), a menu item still runs its own handler, and
// nothing touches the freed button or its widget.
void TstDBSBtnActions::buttonFreedByItsOwnClick_data() {
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("freedIn");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("deleted");
    const QStringList all{"click", "question", "before", "dataset", "after"};
    for (const QString via : {"menu item", "mouse", "code"}) {
        // Only a click through the menu item also runs the item's own handler, and it does so
        // last, whichever step freed the button.
        const QStringList own = via == "menu item" ? QStringList{"own"} : QStringList{};
        for (int step = 0; step < all.size(); ++step) {
            const QString freedIn = all[step];
            QTest::newRow(qPrintable(via + ", freed in " + freedIn))
                << via << freedIn << all.mid(0, step + 1) + own << (step >= 3);
        }
    }
}

void TstDBSBtnActions::buttonFreedByItsOwnClick() {
    QFETCH(QString, via);
    QFETCH(QString, freedIn);
    QFETCH(QStringList, events);
    QFETCH(bool, deleted);
    TButtonBench bench(5);
    TRecordedDialogs dialogs(mrOk);
    QPointer<TDBSpeedButton> button = bench.Button(nbDelete);
    // Owned by the bench's owner and not by the button, so the item survives the button and can be
    // clicked again at the end.
    auto* item = new TMenuItem(bench.owner.get());
    QStringList log;
    // Logs first and deletes last. The handlers set on the button hold copies of this lambda,
    // which die with the button, so nothing captured may be used after the delete. The "question"
    // step is only logged here; its delete is left to WhileShown, so that it happens while the box
    // is open and not before.
    const auto Step = [&, freedIn](const QString& Name) {
        log << Name;
        if (Name == freedIn && Name != "question") delete button.data();
    };
    button->OnClick = [Step](QObject*) { Step("click"); };
    button->OnGetQuestion = [Step](QObject*, QString&, TMsgDlgButtons&, int&) { Step("question"); };
    dialogs.WhileShown = [&] { // "question" frees it while the question is open
        if (freedIn == "question") delete button.data();
    };
    button->OnBeforeAction = [Step](QObject*, bool&) { Step("before"); };
    // This handler belongs to the dataset, so unlike the others it is not destroyed with the
    // button. It runs after the record has been removed but before the button's after-action
    // event.
    bench.cds->AfterDelete = [Step](TDataSet*) { Step("dataset"); };
    button->OnAfterAction = [Step](QObject*, bool&) { Step("after"); };
    item->OnClick = [&](QObject*) { log << "own"; };
    button->SetMenuItem(item);

    if (via == "menu item")
        item->Click();
    else if (via == "mouse")
        ClickOn(button);
    else
        button->Click();

    // Guards the test itself: if the chosen step had not been reached, the button would still
    // exist and the log would prove nothing.
    QVERIFY(!button);
    QCOMPARE(log, events);
    QCOMPARE(bench.cds->RecordCount(), deleted ? 4 : 5);
    // The item forgot the freed button: a later click runs its own handler only.
    log.clear();
    item->Click();
    QCOMPARE(log, QStringList{"own"});
}

// A press whose release can no longer reach the button ends at once: the button is
// drawn up again, its repetition stops, and nothing is clicked, also when the
// release comes later.
void TstDBSBtnActions::pressEndsWhenTheReleaseCannotArrive_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("button hidden") << "hidden";
    QTest::newRow("button disabled") << "disabled";
    QTest::newRow("parent hidden") << "parent hidden";
    QTest::newRow("parent disabled") << "parent disabled";
    QTest::newRow("modal dialog shown") << "modal dialog";
}

// The press is checked as ended right after the change, with no tick and no deferred deletion in
// between. That is stricter than holdEndsWithoutReleaseOnTheButton, which processes deferred
// deletions first.
void TstDBSBtnActions::pressEndsWhenTheReleaseCannotArrive() {
    QFETCH(QString, situation);
    TButtonBench bench(20);
    TDBSpeedButton* next = bench.Button(nbNext);
    int clicks = 0;
    next->OnClick = [&](QObject*) { ++clicks; };
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(next->IsDrawnPressed());
    QVERIFY(RepeatTimerOf(next));

    QDialog dialog;
    if (situation == "hidden") next->Hide();
    // Goes straight to the Qt widget, past the control's own SetEnabled, so the button must react
    // to the widget's change of state.
    if (situation == "disabled") next->Widget()->setEnabled(false);
    if (situation == "parent hidden") bench.panel->Widget()->hide();
    if (situation == "parent disabled") bench.panel->SetEnabled(false);
    if (situation == "modal dialog") {
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    QVERIFY(!next->IsDrawnPressed());
    QVERIFY(!RepeatTimerOf(next));

    // Undoes all situations without asking which one was applied, so that the button can receive
    // the mouse again.
    dialog.hide();
    next->Show();
    next->Widget()->setEnabled(true);
    bench.panel->Widget()->show();
    bench.panel->SetEnabled(true);
    // Becoming visible or enabled again must not revive the old press.
    QVERIFY(!next->IsDrawnPressed());
    // Sent inside the button on purpose: this position would click if the press were still
    // pending, so zero clicks and row 1 show that it was dropped.
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks, 0);
    QCOMPARE(bench.cds->RecNo(), 1);
}

// A tick's click asks a question whose event loop sees the hold end (the release, or
// the button disabled, or freed): the timer, whose handler is still running further
// up, lives until that handler has returned, and only the event loop frees it.
void TstDBSBtnActions::timerOutlivesATickWhoseDialogEndsTheHold_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("release") << "release";
    QTest::newRow("button disabled") << "disabled";
    QTest::newRow("button freed") << "freed";
}

void TstDBSBtnActions::timerOutlivesATickWhoseDialogEndsTheHold() {
    QFETCH(QString, ending);
    TButtonBench bench(20);
    TRecordedDialogs dialogs(mrOk);
    QPointer<TDBSpeedButton> next = bench.Button(nbNext);
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    QPointer<TTimer> timer = RepeatTimerOf(next);
    QVERIFY(timer);
    // Next has no question of its own; giving it one makes the tick open a box, and that box is
    // where the hold is ended.
    next->OnGetQuestion = [](QObject*, QString& Question, TMsgDlgButtons&, int&) {
        Question = QStringLiteral("Move on?");
    };
    bool aliveAfterDialog = false;
    bool asked = false;
    dialogs.WhileShown = [&] {
        // exchange returns the old value, so the first box goes on and later ones return at once.
        // Only the "release" ending opens a second box, and without this guard it would send a
        // further release from inside the first.
        if (std::exchange(asked, true)) return; // the release's own click asks again
        // Qt carries out a deleteLater once control is back in the event loop it was called from.
        // One called inside this nested loop could therefore destroy the timer while its tick is
        // still running further up, which aliveAfterDialog would reveal.
        InNestedEventLoop([&] {
            if (ending == "release")
                QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
            if (ending == "disabled") next->SetEnabled(false);
            if (ending == "freed") delete next.data();
        });
        aliveAfterDialog = !timer.isNull();
    };
    timer->OnTimer(timer);
    QVERIFY(aliveAfterDialog);
    QVERIFY(timer);
    // Alive but stopped: between the return of the handler and the deferred deletion no further
    // tick may come.
    QVERIFY(!timer->Running());
    ProcessDeferredDeletes();
    QVERIFY(!timer);
    // In the "freed" ending next is null by now, so there is no button left to ask.
    if (next) QVERIFY(!RepeatTimerOf(next));
    QTest::mouseRelease(bench.panel->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
}

// Supplies a main with a QApplication, which the widgets need. The class carries Q_OBJECT in a
// .cpp file, so its moc output has to be included here, after the class definition.
QTEST_MAIN(TstDBSBtnActions)
#include "tst_dbsbtn_actions.moc"
