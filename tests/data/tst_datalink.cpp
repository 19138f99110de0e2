// Data sources and data links: which hook fires when, suspended notifications, row
// windows, and what happens when a source or dataset goes away.

#include "DataTestKit.h"
#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include <QTest>

// Drives a small in-memory dataset through moves, edits and closes, and counts what reaches the
// links attached to its data source. Changes travel from the dataset to the source and from there
// to each link, so most tests attach a link, clear its counters, act, and compare counts. Two
// tests are table driven, with short scripts of operations as their rows. The rest cover suspended
// notifications, row windows, links bound to one field, and the deletion of a source or dataset
// while links are attached.
class TstDataLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hooksFireOnlyOnRealChange_data();
    void hooksFireOnlyOnRealChange();
    void readOnlyLinkNeverEdits();
    void disableControlsSuspendsUntilLastEnable();
    void stateChangeWhileDisabledIsReportedOnEnable();
    void closeReachesLinksWhileDisabled();
    void rowWindowFollowsCurrentRow_data();
    void rowWindowFollowsCurrentRow();
    void dataSetBufferIsLargestLinkWindow();
    void ownWriteDoesNotEchoBack();
    void fieldLinkFollowsItsField();
    void fieldLinkToMissingFieldFails();
    void sourceGoingAwayDetachesLinks();
    void dataSetGoingAwayDeactivatesSource();
    void dataSourceEvents();
};

// Each row: a script run on an open three-row dataset with the link attached, and
// the counts of ActiveChanged and EditingChanged it must cause.
void TstDataLink::hooksFireOnlyOnRealChange_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("editing");

    QTest::newRow("moves") << "Next Last First Prior" << 0 << 0;
    QTest::newRow("edit") << "Edit" << 0 << 1;
    // Editing goes on at Edit and off at Post, which makes two changes. The two value assignments
    // between them add none.
    QTest::newRow("edit, values, post") << "Edit Set(CODE=A) Set(NAME=B) Post" << 0 << 2;
    QTest::newRow("edit twice") << "Edit Edit" << 0 << 1;
    QTest::newRow("insert then cancel") << "Insert Cancel" << 0 << 2;
    // Three changes, not one: Edit turns editing on, Insert first posts the pending row, which
    // turns it off, and then the new row turns it on again.
    QTest::newRow("edit then insert: editing stays on") << "Edit Set(CODE=A) Insert" << 0 << 3;
    QTest::newRow("close") << "Close" << 1 << 0;
    // Closing while a row is being edited ends the edit as well, so editing changes twice, on and
    // off, and active changes once.
    QTest::newRow("close while editing") << "Edit Close" << 1 << 2;
    QTest::newRow("close and reopen") << "Close CreateDataSet" << 2 << 0;
    QTest::newRow("source disabled") << "Disable" << 1 << 0;
    // The second Disable changes nothing, so the two counts come from the first Disable and from
    // Enable.
    QTest::newRow("source disabled twice, enabled") << "Disable Disable Enable" << 2 << 0;
    QTest::newRow("refresh") << "Refresh" << 0 << 0;
}

void TstDataLink::hooksFireOnlyOnRealChange() {
    QFETCH(QString, script);
    QFETCH(int, active);
    QFETCH(int, editing);
    CategoryData d(3);
    CountingLink link;
    link.SetDataSource(d.ds);
    // Attaching to an open dataset is itself one active change. The counters are reset after
    // checking it, so the numbers in the table cover the script alone.
    QCOMPARE(link.active, 1);
    QVERIFY(link.Active());
    link.Reset();
    for (const QString& op : script.split(u' ')) {
        // Operations that close, reopen, refresh or switch the source are handled here, and
        // everything else goes one at a time to RunScript.
        if (op == QLatin1String("Close"))
            d.cds->Close();
        else if (op == QLatin1String("CreateDataSet"))
            d.cds->CreateDataSet();
        else if (op == QLatin1String("Disable"))
            d.ds->SetEnabled(false);
        else if (op == QLatin1String("Enable"))
            d.ds->SetEnabled(true);
        else if (op == QLatin1String("Refresh"))
            d.cds->Refresh();
        else
            RunScript(d, op);
    }
    QCOMPARE(link.active, active);
    QCOMPARE(link.editing, editing);
    // Whatever the script did, the link must end up agreeing with the dataset and source, so a
    // right count with a wrong final state still fails.
    QCOMPARE(link.Active(), d.cds->Active() && d.ds->Enabled());
    QCOMPARE(link.Editing(), d.cds->State() == dsEdit || d.cds->State() == dsInsert);
}

void TstDataLink::readOnlyLinkNeverEdits() {
    CategoryData d(2);
    CountingLink link;
    link.SetReadOnly(true);
    link.SetDataSource(d.ds);
    link.Reset();
    // A refused Edit returns false and must leave the dataset in browse state.
    QVERIFY(!link.Edit());
    QCOMPARE(d.cds->State(), dsBrowse);
    // Here the dataset is put into edit directly, not through the link. The read-only link must
    // still not count itself as editing.
    d.cds->Edit();
    QVERIFY(!link.Editing());
    QCOMPARE(link.editing, 0);
    // The dataset is still in edit, so lifting read-only turns the link's editing on at once and
    // reports it as one change.
    link.SetReadOnly(false);
    QVERIFY(link.Editing());
    QCOMPARE(link.editing, 1);
}

void TstDataLink::disableControlsSuspendsUntilLastEnable() {
    CategoryData d(5);
    CountingLink link;
    link.SetDataSource(d.ds);
    link.Reset();
    int dataChanges = 0;
    d.ds->OnDataChange = [&](QObject*) { ++dataChanges; };

    // Suspension is counted: after two calls, the first EnableControls must leave the controls
    // disabled, and only the second lets notifications through.
    d.cds->DisableControls();
    d.cds->DisableControls();
    QVERIFY(d.cds->ControlsDisabled());
    d.cds->Next();
    d.cds->Last();
    d.cds->Edit();
    d.code->SetAsString(QStringLiteral("X"));
    d.cds->Post();
    d.cds->EnableControls();
    QVERIFY(d.cds->ControlsDisabled());
    QCOMPARE(link.Notifications(), 0);
    QCOMPARE(dataChanges, 0);

    // The five operations made while suspended collapse into a single dataset notification on the
    // link and one OnDataChange on the source. The total of 1 shows that no scroll or edit is
    // replayed.
    d.cds->EnableControls();
    QVERIFY(!d.cds->ControlsDisabled());
    QCOMPARE(link.dataSet, 1);
    QCOMPARE(link.Notifications(), 1);
    QCOMPARE(dataChanges, 1);

    d.cds->EnableControls(); // one more than disabled: ignored
    QVERIFY(!d.cds->ControlsDisabled());
    QCOMPARE(link.Notifications(), 1);
    d.cds->Prior(); // and notifications flow again
    QCOMPARE(link.scrolled, 1);
}

void TstDataLink::stateChangeWhileDisabledIsReportedOnEnable() {
    CategoryData d(2);
    CountingLink link;
    link.SetDataSource(d.ds);
    link.Reset();
    d.cds->DisableControls();
    d.cds->Edit();
    // While suspended, the source and link keep the old state: the dataset is already in edit, but
    // the source still reports dsBrowse. The difference is picked up at EnableControls, which
    // reports one editing change and one dataset change.
    QVERIFY(!link.Editing());
    QCOMPARE(d.ds->State(), dsBrowse);
    d.cds->EnableControls();
    QVERIFY(link.Editing());
    QCOMPARE(d.ds->State(), dsEdit);
    QCOMPARE(link.editing, 1);
    QCOMPARE(link.dataSet, 1);

    // Entering and leaving edit while suspended is no change at all.
    link.Reset();
    // Returns the dataset to browse, and the reset after it discards the notifications this
    // caused, so the next part starts from a known state.
    d.cds->Cancel();
    link.Reset();
    d.cds->DisableControls();
    d.cds->Edit();
    d.cds->Cancel();
    d.cds->EnableControls();
    QCOMPARE(link.editing, 0);
    QCOMPARE(link.dataSet, 1);
}

void TstDataLink::closeReachesLinksWhileDisabled() {
    CategoryData d(2);
    CountingLink link;
    link.SetDataSource(d.ds);
    link.Reset();
    d.cds->DisableControls();
    d.cds->Close();
    QVERIFY(!link.Active());
    // The close is reported at once, without waiting for EnableControls. Enabling afterwards adds
    // nothing, so the total stays at 1.
    QCOMPARE(link.active, 1);
    d.cds->EnableControls();
    QCOMPARE(link.Notifications(), 1);
}

void TstDataLink::rowWindowFollowsCurrentRow_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("activeRecord");

    // Ten rows, a window of three.
    QTest::newRow("open") << "" << 0 << 0;
    QTest::newRow("within the window") << "Next Next" << 0 << 2;
    // In each row, firstRow plus activeRecord gives the current row. Moving to row 3 with a window
    // of three shifts the window from rows 0-2 to rows 1-3, so the active record is 2.
    QTest::newRow("one past the bottom scrolls one") << "MoveBy(3)" << 1 << 2;
    QTest::newRow("back up inside keeps the window") << "MoveBy(3) Prior" << 1 << 1;
    // Row 5 puts the window at rows 3-5. Going back four lands on row 1, above the window, which
    // then starts at row 1 with active record 0.
    QTest::newRow("above the top scrolls up") << "MoveBy(5) MoveBy(-4)" << 1 << 0;
    QTest::newRow("last: the bottom of the window") << "Last" << 7 << 2;
    QTest::newRow("first after last") << "Last First" << 0 << 0;
    // Last shows rows 7-9. Deleting row 9 leaves nine rows with row 8 current, so the window moves
    // to rows 6-8 and stays full.
    QTest::newRow("delete at the end pulls the window up") << "Last Delete" << 6 << 2;
    QTest::newRow("insert shows the new row") << "MoveBy(2) Insert" << 0 << 2;
}

void TstDataLink::rowWindowFollowsCurrentRow() {
    QFETCH(QString, script);
    QFETCH(int, firstRow);
    QFETCH(int, activeRecord);
    CategoryData d(10);
    CountingLink link;
    link.SetBufferCount(3);
    link.SetDataSource(d.ds);
    RunScript(d, script);
    QCOMPARE(link.FirstRow(), firstRow);
    QCOMPARE(link.ActiveRecord(), activeRecord);
    // With one link attached, the dataset's own window must match the link's.
    QCOMPARE(d.cds->TopRow(), firstRow);
    QCOMPARE(d.cds->ActiveRecord(), activeRecord);
}

void TstDataLink::dataSetBufferIsLargestLinkWindow() {
    CategoryData d(10);
    CountingLink small, big;
    small.SetBufferCount(2);
    big.SetBufferCount(5);
    small.SetDataSource(d.ds);
    QCOMPARE(d.cds->BufferCount(), 2);
    big.SetDataSource(d.ds);
    QCOMPARE(d.cds->BufferCount(), 5);
    // The size is worked out again when a link shrinks or leaves, not just when one is added: 4 is
    // still the larger of 4 and 2, and detaching big leaves 2.
    big.SetBufferCount(4);
    QCOMPARE(d.cds->BufferCount(), 4);
    big.SetDataSource(nullptr);
    QCOMPARE(d.cds->BufferCount(), 2);
    // With a window of two, moving to row 3 shows rows 2-3, so the first row is 2 and the active
    // record is 1.
    d.cds->MoveBy(3);
    QCOMPARE(small.FirstRow(), 2);
    QCOMPARE(small.ActiveRecord(), 1);
}

// A control writing its pending value when asked must not hear its own write back.
void TstDataLink::ownWriteDoesNotEchoBack() {
    CategoryData d(2);
    TFieldDataLink editor, other;
    int editorShown = 0, otherShown = 0, written = 0;
    editor.SetFieldName(QStringLiteral("CODE"));
    other.SetFieldName(QStringLiteral("CODE"));
    editor.OnDataChange = [&] { ++editorShown; };
    other.OnDataChange = [&] { ++otherShown; };
    // Post calls this to collect the pending value. The assignment inside raises a field change,
    // which must reach the other link but not this one.
    editor.OnUpdateData = [&] {
        ++written;
        editor.Field()->SetAsString(QStringLiteral("TYPED"));
    };
    editor.SetDataSource(d.ds);
    other.SetDataSource(d.ds);
    QVERIFY(editor.Edit());
    // Marks a value as pending; without it, Post would not call OnUpdateData. The counters are
    // cleared next, so that attaching and entering edit are left out of the counts below.
    editor.SetModified();
    editorShown = otherShown = 0;
    d.cds->Post();
    QCOMPARE(written, 1);
    QCOMPARE(d.Code(), QStringLiteral("TYPED"));
    QCOMPARE(otherShown, 2);  // the field change, then the posted row
    QCOMPARE(editorShown, 1); // only the posted row
    QVERIFY(!editor.Modified());

    // Not modified: nothing is asked of the control.
    d.cds->Edit();
    d.cds->Post();
    QCOMPARE(written, 1);
}

void TstDataLink::fieldLinkFollowsItsField() {
    CategoryData d(3);
    TFieldDataLink link;
    QStringList shown;
    int focus = 0, editing = 0, active = 0;
    link.SetFieldName(QStringLiteral("name")); // case ignored
    link.OnDataChange = [&] {
        shown << (link.Field() ? link.Field()->AsString() : QStringLiteral("<none>"));
    };
    link.OnFocusControl = [&] { ++focus; };
    link.OnEditingChange = [&] { ++editing; };
    link.OnActiveChange = [&] { ++active; };
    link.SetDataSource(d.ds);
    QCOMPARE(link.Field(), d.name);
    QCOMPARE(active, 1);
    d.cds->Next();
    // No Edit comes first, so this assignment itself puts the row into edit. That accounts for the
    // second "Name 2" in the list below and for the single editing change; the new code value adds
    // no entry of its own.
    d.code->SetAsString(QStringLiteral("OTHER")); // another field: not shown again
    d.name->SetAsString(QStringLiteral("Mine"));
    d.code->FocusControl();
    QCOMPARE(focus, 0);
    d.name->FocusControl();
    QCOMPARE(focus, 1);
    QCOMPARE(editing, 1);
    QCOMPARE(shown, (QStringList{"Name 1", "Name 2", "Name 2", "Mine"}));
    d.cds->Close();
    // Closing unbinds the field, so callbacks must be ready for a null Field(), as OnDataChange
    // above is. The active count of 2 is one for attaching and one for closing.
    QCOMPARE(link.Field(), nullptr);
    QCOMPARE(active, 2);
}

void TstDataLink::fieldLinkToMissingFieldFails() {
    CategoryData d(1);
    TFieldDataLink link;
    link.SetFieldName(QStringLiteral("NO_SUCH"));
    try {
        // The field name is looked up when the source is attached, not when it is set, so the
        // exception is expected from this call.
        link.SetDataSource(d.ds);
        QFAIL("binding to a missing field must fail");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.Message(),
                 DbMessage(DbConsts::SFieldNotFound, d.cds->Name(), QStringLiteral("NO_SUCH")));
    }
}

void TstDataLink::sourceGoingAwayDetachesLinks() {
    CategoryData d(2);
    CountingLink link;
    link.SetDataSource(d.ds);
    link.Reset();
    // The source is deleted while the link still points at it. The link must drop its pointer and
    // report one active change, and the helper's pointer is cleared so that it does not refer to a
    // freed object.
    delete d.ds;
    d.ds = nullptr;
    QCOMPARE(link.DataSource(), nullptr);
    QVERIFY(!link.Active());
    QCOMPARE(link.active, 1);
    d.cds->Next(); // nobody listens any more; nothing dangles
    QCOMPARE(link.Notifications(), 1);
}

void TstDataLink::dataSetGoingAwayDeactivatesSource() {
    CategoryData d(2);
    CountingLink link;
    link.SetDataSource(d.ds);
    int stateChanges = 0;
    d.ds->OnStateChange = [&](QObject*) { ++stateChanges; };
    link.Reset();
    // Deleting the dataset must act like a close for those attached: the source forgets it, goes
    // to dsInactive with one state change, and the link becomes inactive once.
    delete d.cds;
    d.cds = nullptr;
    QCOMPARE(d.ds->DataSet(), nullptr);
    QCOMPARE(d.ds->State(), dsInactive);
    QCOMPARE(stateChanges, 1);
    QVERIFY(!link.Active());
    QCOMPARE(link.active, 1);
}

void TstDataLink::dataSourceEvents() {
    CategoryData d(3);
    QStringList events;
    d.ds->OnStateChange = [&](QObject* sender) {
        QCOMPARE(sender, d.ds);
        events << QStringLiteral("state:%1").arg(d.ds->State());
    };
    d.ds->OnDataChange = [&](QObject*) { events << QStringLiteral("data"); };
    d.cds->Next();
    d.cds->Edit();
    d.code->SetAsString(QStringLiteral("X"));
    d.cds->Post();
    d.ds->SetEnabled(false);
    d.cds->Next(); // a disabled source passes nothing on
    d.ds->SetEnabled(false);
    // Next gives the first "data". Edit gives "state:2" and "data", the assignment gives "data",
    // and Post gives "state:1" and "data". Disabling the source gives "state:0" with no data
    // event, and the later Next and repeated disable add nothing.
    QCOMPARE(events,
             (QStringList{"data", "state:2", "data", "data", "state:1", "data", "state:0"}));
    // Both events must also be found by name, since stored forms bind their handlers that way.
    QVERIFY(d.ds->FindEvent(QStringLiteral("OnStateChange")));
    QVERIFY(d.ds->FindEvent(QStringLiteral("OnDataChange")));
}

QTEST_GUILESS_MAIN(TstDataLink)
#include "tst_datalink.moc"
