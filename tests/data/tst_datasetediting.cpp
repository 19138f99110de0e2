// Insert, append, edit, post, cancel and delete: positions, required fields, size
// limits, events, and what moving away from an edit does.

#include "DataTestKit.h"
#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"
#include "tests/TestKit.h"
#include "tools/NtaxDatabase.h"

#include <QTest>

using testkit::errorOf;

// Drives a dataset through short operation scripts and compares its state, record number, row
// codes and events with the expected outcome. Qt Test calls a slot ending in _data first, then
// runs the slot of the same name once per table row, where QFETCH reads the columns by name and
// type. Each run builds its own CategoryData, so rows and tests share no dataset and may be
// reordered. The usual path is a start script to reach a position, the operation under test, then
// the checks. Refusals are caught as text by errorOf and compared with the message DbMessage
// builds.
class TstDataSetEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertAndAppendPositions_data();
    void insertAndAppendPositions();
    void cancelReturnsToWhereItWas_data();
    void cancelReturnsToWhereItWas();
    void deletePositions_data();
    void deletePositions();
    void deleteRefusals();
    void requiredFieldsInFieldOrder_data();
    void requiredFieldsInFieldOrder();
    void movingAwayPostsModifiedCancelsUnmodified_data();
    void movingAwayPostsModifiedCancelsUnmodified();
    void tooLongValueIsRefused_data();
    void tooLongValueIsRefused();
    void whatATextFieldTakes_data();
    void whatATextFieldTakes();
    void oneNoValueRule_data();
    void oneNoValueRule();
    void eventsAroundOperations_data();
    void eventsAroundOperations();
    void failingBeforeEventLeavesStateUnchanged();
    void readOnlyDataSetRefusesChanges();
    void settingAValueStartsEditing();
    void closingDiscardsPendingEdit();
    void removingAFieldClosesTheDataSet();
    void formGoingAwayRunsNoHandlers();
};

// Record numbers count from 1, and newRecNo must hold both while the row is being inserted and
// after it is posted. An empty start script leaves the dataset on its first row.
void TstDataSetEditing::insertAndAppendPositions_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("newRecNo");
    QTest::addColumn<QStringList>("after");

    // MoveBy(2) goes from R1 to R3, which is record 3. The new row takes number 3 and pushes R3 to
    // 4.
    QTest::newRow("insert before the current row")
        << 4 << "MoveBy(2)"
        << "Insert" << 3 << QStringList{"R1", "R2", "NEW", "R3", "R4"};
    QTest::newRow("insert on the first row") << 2 << ""
                                             << "Insert" << 1 << QStringList{"NEW", "R1", "R2"};
    // Insert goes before the current row even when that is the last one, so NEW becomes record 2
    // and R2 moves to 3. Getting behind the last row takes Append.
    QTest::newRow("insert on the last row") << 2 << "Last"
                                            << "Insert" << 2 << QStringList{"R1", "NEW", "R2"};
    QTest::newRow("insert into an empty dataset") << 0 << ""
                                                  << "Insert" << 1 << QStringList{"NEW"};
    // Append ignores the current row: from R1 of three rows the new one is record 4, that is rows
    // + 1.
    QTest::newRow("append from the first row")
        << 3 << ""
        << "Append" << 4 << QStringList{"R1", "R2", "R3", "NEW"};
    QTest::newRow("append to an empty dataset") << 0 << ""
                                                << "Append" << 1 << QStringList{"NEW"};
}

void TstDataSetEditing::insertAndAppendPositions() {
    QFETCH(int, rows);
    QFETCH(QString, start);
    QFETCH(QString, op);
    QFETCH(int, newRecNo);
    QFETCH(QStringList, after);
    CategoryData d(rows);
    RunScript(d, start);
    RunScript(d, op);
    QCOMPARE(d.cds->State(), dsInsert);
    QCOMPARE(d.cds->RecNo(), newRecNo);
    // RowCount includes the row still being inserted while RecordCount leaves it out: with 4 rows
    // they read 5 and 4 until Post.
    QCOMPARE(d.cds->RowCount(), rows + 1);
    QCOMPARE(d.cds->RecordCount(), rows);
    QVERIFY(d.code->IsNull());
    d.code->SetAsString(QStringLiteral("NEW"));
    d.cds->Post();
    QCOMPARE(d.cds->State(), dsBrowse);
    // Posting leaves the new row current under the number it had during the insert.
    QCOMPARE(d.cds->RecNo(), newRecNo);
    QCOMPARE(d.Codes(), after);
    // Both flags are down even when NEW is the first, the last or the sole row. Being on an outer
    // row is not the same as having Bof or Eof set.
    QVERIFY2(!d.cds->Bof() && !d.cds->Eof(), "a posted insert is a row with neighbours to move to");
}

// The start scripts cover both ends, the middle and no rows, because Cancel has to bring back the
// Bof and Eof flags as well as the row.
void TstDataSetEditing::cancelReturnsToWhereItWas_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("op");

    QTest::newRow("insert in the middle") << 4 << "MoveBy(2)"
                                          << "Insert";
    QTest::newRow("insert at bof") << 4 << ""
                                   << "Insert";
    QTest::newRow("append at eof") << 4 << "Last Next"
                                   << "Append";
    QTest::newRow("append from the middle") << 4 << "Next"
                                            << "Append";
    // With no rows there is no current record to return to. The test fixes no number for this
    // case; it compares RecNo with what was read before the insert.
    QTest::newRow("insert into empty") << 0 << ""
                                       << "Insert";
    // A typed value makes the insert a modified one, which moving away would post. An explicit
    // Cancel drops it all the same.
    QTest::newRow("insert with a typed value") << 3 << "Next"
                                               << "Insert Set(CODE=TYPED)";
}

void TstDataSetEditing::cancelReturnsToWhereItWas() {
    QFETCH(int, rows);
    QFETCH(QString, start);
    QFETCH(QString, op);
    CategoryData d(rows);
    RunScript(d, start);
    // The reference values are read after the start script and before the operation, so the
    // comparison is between the moments just before the insert and just after the cancel.
    const int recNo = d.cds->RecNo();
    const bool bof = d.cds->Bof(), eof = d.cds->Eof();
    const QStringList codes = d.Codes();
    RunScript(d, op);
    d.cds->Cancel();
    QCOMPARE(d.cds->State(), dsBrowse);
    QCOMPARE(d.cds->RecNo(), recNo);
    QCOMPARE(d.cds->Bof(), bof);
    QCOMPARE(d.cds->Eof(), eof);
    QCOMPARE(d.Codes(), codes);
    // A cancelled insert leaves no pending change behind. The zero also shows that the rows
    // CategoryData starts with do not count as changes.
    QCOMPARE(d.cds->ChangeCount(), 0);
}

// The current column is the code of the row the dataset stands on after the delete, or empty when
// no row is left.
void TstDataSetEditing::deletePositions_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");

    QTest::newRow("middle row: the next one follows") << 4 << "Next"
                                                      << "R3" << false << false;
    // R2 moves up into first place and Bof stays set, so code that tests Bof sees no jump away
    // from the start.
    QTest::newRow("first row at bof: the next one, bof kept") << 3 << ""
                                                              << "R2" << true << false;
    // Last alone would set Eof. Going back with Prior and forward with Next reaches R3 by an
    // ordinary move, so this case differs from the following one in the flag, not in the row.
    QTest::newRow("last row: the previous one") << 3 << "Last Prior Next"
                                                << "R2" << false << false;
    QTest::newRow("last row at eof: the previous one, eof kept") << 3 << "Last"
                                                                 << "R2" << false << true;
    QTest::newRow("only row: empty, both flags") << 1 << ""
                                                 << "" << true << true;
    // Delete works straight from an edit, with no Post or Cancel by the caller. The row goes
    // together with its unposted X, and R3 becomes current.
    QTest::newRow("row being edited") << 3 << "Next Edit Set(CODE=X)"
                                      << "R3" << false << false;
}

void TstDataSetEditing::deletePositions() {
    QFETCH(int, rows);
    QFETCH(QString, start);
    QFETCH(QString, current);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    CategoryData d(rows);
    RunScript(d, start);
    d.cds->Delete();
    QCOMPARE(d.cds->State(), dsBrowse);
    QCOMPARE(d.cds->RecordCount(), rows - 1);
    QCOMPARE(d.Code(), current);
    QCOMPARE(d.cds->Bof(), bof);
    QCOMPARE(d.cds->Eof(), eof);
}

// Covers the two situations in which Delete removes no stored row: there is none, or the current
// one has not been posted yet.
void TstDataSetEditing::deleteRefusals() {
    CategoryData empty(0);
    QCOMPARE(errorOf([&] { empty.cds->Delete(); }), DbMessage(DbConsts::SDataSetEmpty));

    // Deleting the row being inserted cancels the insert; nothing else goes.
    CategoryData d(2);
    EventLog log(d.cds);
    d.cds->Insert();
    d.cds->Delete();
    QCOMPARE(d.Codes(), (QStringList{"R1", "R2"}));
    // The insert was made in front of R1, so cancelling it makes R1 current again.
    QCOMPARE(d.Code(), QStringLiteral("R1"));
    // The event tells the two outcomes apart: a handler on AfterDelete must not run for a row that
    // was never stored.
    QVERIFY(log.events.contains(QStringLiteral("AfterCancel")));
    QVERIFY(!log.events.contains(QStringLiteral("AfterDelete")));
}

// The required check stops at the first field without a value, in field order. The rows fill the
// required codes step by step to show which one is named.
void TstDataSetEditing::requiredFieldsInFieldOrder_data() {
    QTest::addColumn<QString>("values");  // Set(...) operations on the new row
    QTest::addColumn<QString>("missing"); // field name reported, empty: posts

    // The name is optional, so filling it satisfies nothing: three required codes are still empty,
    // and the report names the first of them.
    QTest::newRow("all empty: the code first") << "Set(TAX_ITEM_NAME=x)"
                                               << "TAX_ITEM_NO";
    QTest::newRow("retail code empty, wholesale filled")
        << "Set(TAX_ITEM_NO=A1) Set(TAX_ITEM_NO_A=W1)"
        << "TAX_ITEM_NO_B";
    QTest::newRow("wholesale empty before retail") << "Set(TAX_ITEM_NO=A1)"
                                                   << "TAX_ITEM_NO_A";
    // Assigning an empty text is not the same as leaving the field alone, yet it must be reported
    // as missing too, even with the later codes filled.
    QTest::newRow("empty text counts as no value")
        << "Set(TAX_ITEM_NO=) Set(TAX_ITEM_NO_A=W1) Set(TAX_ITEM_NO_B=R1)"
        << "TAX_ITEM_NO";
    QTest::newRow("all required filled: posts")
        << "Set(TAX_ITEM_NO=A1) Set(TAX_ITEM_NO_A=W1) Set(TAX_ITEM_NO_B=R1)"
        << "";
}

// Swaps the two standard fields for the full column list, gives each field a link that records
// focus requests, then posts one new row and checks who was blamed.
void TstDataSetEditing::requiredFieldsInFieldOrder() {
    QFETCH(QString, values);
    QFETCH(QString, missing);
    CategoryData d;
    // Deleting a field of an open dataset closes it, so it is closed on purpose before the fields
    // go. From here on d.code and d.name must not be used; the test finds fields by name.
    d.cds->Close();
    for (TField* f : {static_cast<TField*>(d.code), static_cast<TField*>(d.name)})
        delete f;
    // Declared after d, so the links are destroyed before the dataset they are attached to. They
    // must last until Post, which asks for focus through them.
    std::vector<std::unique_ptr<TFieldDataLink>> edits;
    QStringList focused;
    // The order of this table becomes the field order, and with it the order in which missing
    // values are reported.
    for (const ntax::ColumnDef& def : ntax::kColumnDefs) {
        TStringField* f = d.AddField(QString::fromLatin1(def.name), def.size);
        f->SetRequired(def.required);
        f->SetDisplayLabel(QString::fromUtf8(def.label));
        auto link = std::make_unique<TFieldDataLink>();
        link->SetFieldName(f->FieldName());
        // The field pointer is captured by value because f ends with each pass of the loop, while
        // the callback runs later, during Post. The list is captured by reference to collect the
        // names from every link.
        link->OnFocusControl = [&focused, f] { focused << f->FieldName(); };
        edits.push_back(std::move(link));
    }
    d.cds->CreateDataSet();
    for (auto& e : edits)
        e->SetDataSource(d.ds);
    int posted = 0;
    d.cds->AfterPost = [&](TDataSet*) { ++posted; };

    d.cds->Insert();
    RunScript(d, values);
    const QString error = errorOf([&] { d.cds->Post(); });
    if (missing.isEmpty()) {
        QCOMPARE(error, QString());
        QCOMPARE(posted, 1);
        QCOMPARE(d.cds->RecordCount(), 1);
        QVERIFY(focused.isEmpty());
        return;
    }
    // The message shows the display label, whereas the focus list holds field names, so the label
    // is looked up from the expected name.
    QCOMPARE(error,
             DbMessage(DbConsts::SFieldRequired, d.cds->FieldByName(missing)->DisplayLabel()));
    // Exactly one request: a later field that is empty as well must not pull the focus away from
    // the first.
    QCOMPARE(focused, QStringList{missing});
    // A refused post keeps the insert open, so the typed values are still there to be completed.
    // Nothing is stored, counted as a change or announced by AfterPost.
    QCOMPARE(d.cds->State(), dsInsert);
    QCOMPARE(d.cds->RecordCount(), 0);
    QCOMPARE(posted, 0);
    QCOMPARE(d.cds->ChangeCount(), 0);
}

// Every case begins on R2 of three rows. The posts column says whether the move has to store the
// pending work; otherwise it has to cancel it.
void TstDataSetEditing::movingAwayPostsModifiedCancelsUnmodified_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("move");
    QTest::addColumn<bool>("posts");
    QTest::addColumn<QStringList>("codes");

    const QStringList unchanged{"R1", "R2", "R3"};
    QTest::newRow("modified edit, next") << "Edit Set(CODE=X)"
                                         << "Next" << true << QStringList{"R1", "X", "R3"};
    QTest::newRow("modified edit, first") << "Edit Set(CODE=X)"
                                          << "First" << true << QStringList{"R1", "X", "R3"};
    // Insert first posts X and then opens a new row. The added Cancel drops that row so the test
    // can end in dsBrowse; X is stored by then and stays.
    QTest::newRow("modified edit, insert")
        << "Edit Set(CODE=X)"
        << "Insert Cancel" << true << QStringList{"R1", "X", "R3"};
    QTest::newRow("unmodified edit, next") << "Edit"
                                           << "Next" << false << unchanged;
    QTest::newRow("unmodified edit, last") << "Edit"
                                           << "Last" << false << unchanged;
    // The new row goes in before R2, so posting it gives R1, N, R2, R3 before Prior moves on.
    QTest::newRow("modified insert, prior")
        << "Insert Set(CODE=N)"
        << "Prior" << true << QStringList{"R1", "N", "R2", "R3"};
    QTest::newRow("unmodified insert, next: the blank row goes") << "Insert"
                                                                 << "Next" << false << unchanged;
}

void TstDataSetEditing::movingAwayPostsModifiedCancelsUnmodified() {
    QFETCH(QString, edit);
    QFETCH(QString, move);
    QFETCH(bool, posts);
    QFETCH(QStringList, codes);
    CategoryData d(3);
    d.cds->Next();
    RunScript(d, edit);
    // Attached after the edit script, so the log holds what the move caused and not how the edit
    // began.
    EventLog log(d.cds);
    RunScript(d, move);
    QCOMPARE(d.cds->State(), dsBrowse);
    QCOMPARE(log.events.contains(QStringLiteral("AfterPost")), posts);
    // A cancel is expected when nothing was modified, or when the script asks for one itself. The
    // case with "Insert Cancel" therefore logs both AfterPost and AfterCancel.
    QCOMPARE(log.events.contains(QStringLiteral("AfterCancel")),
             !posts || move.contains(QLatin1String("Cancel")));
    QCOMPARE(d.Codes(), codes);
}

void TstDataSetEditing::tooLongValueIsRefused_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("ten latin characters") << "ABCDEFGHIJ" << true;
    QTest::newRow("eleven latin characters") << "ABCDEFGHIJK" << false;
    // At three UTF-8 bytes per character this is 30 bytes, yet it fits a limit of 10: the size
    // counts characters, not bytes.
    QTest::newRow("ten Chinese characters (30 bytes)") << "稅類別代號稅類別代號" << true;
    QTest::newRow("eleven Chinese characters") << "稅類別代號稅類別代號稅" << false;
    // Each of these takes two UTF-16 units, so QString::size() gives 20 for the ten characters.
    // Accepting them means the check counts code points.
    QTest::newRow("a character outside the basic plane counts once")
        << QString::fromUtf8("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉") << true;
}

void TstDataSetEditing::tooLongValueIsRefused() {
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    CategoryData d(2);
    d.code->SetDisplayLabel(QStringLiteral("稅類別代號"));
    const QString error = errorOf([&] { d.code->SetAsString(value); });
    if (accepted) {
        QCOMPARE(error, QString());
        QCOMPARE(d.code->AsString(), value);
        return;
    }
    // The numbers are the actual length and the limit. Both refused rows are 11 characters long; a
    // row of another length would need its own number here.
    QCOMPARE(error, DbMessage(DbConsts::SFieldValueTooLong, d.code->DisplayLabel(), 11, 10));
    // The assignment would normally start an edit. Still being in dsBrowse shows that a value that
    // is too long is refused without leaving one open.
    QCOMPARE(d.cds->State(), dsBrowse);
    QCOMPARE(d.Code(), QStringLiteral("R1"));
}

// The error column holds the message text before the field label is filled in; the test completes
// it with the label of the field it used.
void TstDataSetEditing::whatATextFieldTakes_data() {
    QTest::addColumn<bool>("code"); // the key field (else the name)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // what the field holds after a post
    QTest::addColumn<QString>("error");  // empty: accepted
    const QString control = DbConsts::SFieldControlCharacter;
    QTest::newRow("a tab in a code") << true << "0\t1" << QString() << control;
    // A tab is white space too, so trimming first would leave an empty code and a complaint about
    // a required value. Expecting this message fixes the order: control characters are checked
    // first.
    QTest::newRow("a code that is only a tab") << true << "\t" << QString() << control;
    QTest::newRow("a line feed in a name") << false << "a\nb" << QString() << control;
    QTest::newRow("a carriage return") << false << "a\r" << QString() << control;
    QTest::newRow("U+0001") << false << QStringLiteral("a\u0001") << QString() << control;
    QTest::newRow("escape") << false << QStringLiteral("\u001B[0m") << QString() << control;
    QTest::newRow("DEL") << false << QStringLiteral("a\u007F") << QString() << control;
    // Two blanks are cut from "  01", which is stored as "01". The full-width blank in the next
    // row is treated alike.
    QTest::newRow("a code's leading blanks go") << true << "  01"
                                                << "01" << QString();
    QTest::newRow("a code's leading full-width blanks go")
        << true << QStringLiteral("\u300001") << "01" << QString();
    // The trimming applies to the key field. In a name the leading blank is content and is stored
    // as typed.
    QTest::newRow("a name keeps its leading blanks") << false << " 名稱"
                                                     << " 名稱" << QString();
    // Trimming leaves nothing, and since the code is required the row is refused for a missing
    // value.
    QTest::newRow("a code of full-width spaces is no code")
        << true << QStringLiteral("\u3000\u3000") << QString() << DbConsts::SFieldRequired;
    QTest::newRow("a code of no-break spaces is no code")
        << true << QStringLiteral("\u00A0\u00A0") << QString() << DbConsts::SFieldRequired;
}

// A text field holds no control characters, counts any white space as blank, and holds
// a code without leading blanks, so " 01" and "01" are one code.
void TstDataSetEditing::whatATextFieldTakes() {
    QFETCH(bool, code);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, error);
    CategoryData d(2);
    d.code->SetRequired(true);
    d.code->SetDisplayLabel(QStringLiteral("稅類別代號"));
    d.name->SetDisplayLabel(QStringLiteral("稅類別名稱"));
    TStringField* field = code ? d.code : d.name;
    // The three steps share one guard because a refusal may come from the assignment or from the
    // post; the test checks the message, not which step raised it.
    const QString message = errorOf([&] {
        d.cds->Edit();
        field->SetAsString(typed);
        d.cds->Post();
    });
    if (error.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(field->AsString(), stored);
        return;
    }
    // The byte array from toUtf8() lives until the end of this expression, which is long enough
    // for DbMessage to read it. A pointer kept longer would dangle.
    QCOMPARE(message, DbMessage(error.toUtf8().constData(), field->DisplayLabel()));
    // A refusal can leave the edit open, so it is cancelled before checking that R1 is back and no
    // change was counted.
    d.cds->Cancel();
    QCOMPARE(d.Code(), QStringLiteral("R1"));
    QCOMPARE(d.cds->ChangeCount(), 0);
}

void TstDataSetEditing::oneNoValueRule_data() {
    QTest::addColumn<bool>("fixed"); // a fixed-length (CHAR) field, else of varying length
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored"); // else refused as required
    QTest::newRow("fixed: blanks, required") << true << true << "   " << false;
    QTest::newRow("fixed: full-width blanks, required")
        << true << true << QStringLiteral("\u3000") << false;
    QTest::newRow("fixed: blanks, optional: null") << true << false << "  " << true;
    // The same two blanks that are null in a fixed-length field satisfy Required here, because in
    // a field of varying length they are data.
    QTest::newRow("varying: blanks are content") << false << true << "  " << true;
    QTest::newRow("varying: empty, required") << false << true << "" << false;
}

// What is stored as null and what Required refuses are one rule: empty, or only white
// space in a fixed-length field, whose blanks are padding.
void TstDataSetEditing::oneNoValueRule() {
    QFETCH(bool, fixed);
    QFETCH(bool, required);
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    CategoryData d(2);
    d.name->SetFixedChar(fixed);
    d.name->SetRequired(required);
    const QString message = errorOf([&] {
        d.cds->Edit();
        d.name->SetAsString(typed);
        d.cds->Post();
    });
    // Being fixed is enough for this expectation because every fixed row in the table types
    // nothing but white space. A fixed row with real text, say "AB", would need a different one.
    QCOMPARE(d.name->IsNoValue(typed), fixed || typed.isEmpty());
    if (!stored) {
        QCOMPARE(message, DbMessage(DbConsts::SFieldRequired, d.name->DisplayLabel()));
        d.cds->Cancel();
        return;
    }
    QCOMPARE(message, QString());
    // Two blanks read back as null from the fixed field but not from the varying one, so storage
    // and IsNoValue must agree in both directions.
    QCOMPARE(d.name->IsNull(), d.name->IsNoValue(typed));
    QCOMPARE(d.name->IsBlank(), d.name->IsNoValue(typed));
}

// Event names are joined by blanks and compared as one text, so a missing, extra or reordered
// event fails the case.
void TstDataSetEditing::eventsAroundOperations_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("events");

    // The scroll events are nested: BeforeScroll follows BeforeInsert, and AfterInsert comes
    // before AfterScroll. Append and Delete nest theirs in the same way.
    QTest::newRow("insert") << ""
                            << "Insert"
                            << "BeforeInsert BeforeScroll AfterInsert AfterScroll";
    QTest::newRow("append") << ""
                            << "Append"
                            << "BeforeInsert BeforeScroll AfterInsert AfterScroll";
    QTest::newRow("edit") << ""
                          << "Edit"
                          << "BeforeEdit AfterEdit";
    QTest::newRow("post") << "Edit Set(CODE=X)"
                          << "Post"
                          << "BeforePost AfterPost";
    QTest::newRow("cancel") << "Edit"
                            << "Cancel"
                            << "BeforeCancel AfterCancel";
    QTest::newRow("delete") << ""
                            << "Delete"
                            << "BeforeDelete BeforeScroll AfterDelete AfterScroll";
    QTest::newRow("next") << ""
                          << "Next"
                          << "BeforeScroll AfterScroll";
    // The implied post is finished before the scroll begins, so a BeforeScroll handler already
    // sees the row as stored.
    QTest::newRow("next posts a modified edit first")
        << "Edit Set(CODE=X)"
        << "Next"
        << "BeforePost AfterPost BeforeScroll AfterScroll";
    QTest::newRow("insert cancels an unmodified edit first")
        << "Edit"
        << "Insert"
        << "BeforeCancel AfterCancel BeforeInsert BeforeScroll AfterInsert AfterScroll";
}

void TstDataSetEditing::eventsAroundOperations() {
    QFETCH(QString, start);
    QFETCH(QString, op);
    QFETCH(QString, events);
    CategoryData d(3);
    RunScript(d, start);
    // Attached after the start script, otherwise the events of preparing the edit would be in the
    // expected text too.
    EventLog log(d.cds);
    RunScript(d, op);
    QCOMPARE(log.Joined(), events);
}

// A Before event that throws stops the operation before anything changes.
void TstDataSetEditing::failingBeforeEventLeavesStateUnchanged() {
    CategoryData d(3);
    d.cds->BeforeScroll = [](TDataSet*) { throw std::runtime_error("not now"); };
    QCOMPARE(errorOf([&] { d.cds->Next(); }), QStringLiteral("not now"));
    QCOMPARE(d.cds->RecNo(), 1);
    QVERIFY(d.cds->Bof());
    // Removed so that the second half tests BeforePost alone.
    d.cds->BeforeScroll.Clear();

    d.cds->BeforePost = [](TDataSet*) { throw std::runtime_error("refused"); };
    d.cds->Edit();
    d.code->SetAsString(QStringLiteral("X"));
    QCOMPARE(errorOf([&] { d.cds->Post(); }), QStringLiteral("refused"));
    QCOMPARE(d.cds->State(), dsEdit);
    // The typed X is still pending and can be posted again or cancelled. The test may end in this
    // state, since tearing down the form does not run the BeforePost handler.
    QVERIFY(d.cds->Modified());
    QCOMPARE(d.cds->ChangeCount(), 0);
}

void TstDataSetEditing::readOnlyDataSetRefusesChanges() {
    CategoryData d(2);
    d.cds->SetReadOnly(true);
    QVERIFY(!d.cds->CanModify());
    const QString refused = DbMessage(DbConsts::SDataSetReadOnly);
    QCOMPARE(errorOf([&] { d.cds->Edit(); }), refused);
    QCOMPARE(errorOf([&] { d.cds->Insert(); }), refused);
    QCOMPARE(errorOf([&] { d.cds->Append(); }), refused);
    QCOMPARE(errorOf([&] { d.cds->Delete(); }), refused);
    // Assigning a value starts an edit by itself, so it has to meet the same refusal as an
    // explicit Edit.
    QCOMPARE(errorOf([&] { d.code->SetAsString(QStringLiteral("X")); }), refused);
    QCOMPARE(d.cds->State(), dsBrowse);
    QCOMPARE(d.Codes(), (QStringList{"R1", "R2"}));
}

void TstDataSetEditing::settingAValueStartsEditing() {
    CategoryData d(2);
    CountingLink link;
    link.SetDataSource(d.ds);
    // Clears what attaching the link may have counted, so the numbers below come from the
    // assignment and the post.
    link.Reset();
    d.name->SetAsString(QStringLiteral("Renamed"));
    QCOMPARE(d.cds->State(), dsEdit);
    QVERIFY(d.cds->Modified());
    QCOMPARE(link.editing, 1);
    QCOMPARE(link.lastField, d.name);
    d.cds->Post();
    QCOMPARE(d.name->AsString(), QStringLiteral("Renamed"));
    // One notification for entering the edit and one for leaving it through Post.
    QCOMPARE(link.editing, 2);
}

void TstDataSetEditing::closingDiscardsPendingEdit() {
    CategoryData d(2);
    EventLog log(d.cds);
    d.cds->Edit();
    d.code->SetAsString(QStringLiteral("X"));
    d.cds->Close();
    QCOMPARE(d.cds->State(), dsInactive);
    // No post or cancel event appears: closing drops the edit without going through either, so
    // handlers on those events cannot be relied on to notice the loss.
    QCOMPARE(log.Joined(), QStringLiteral("BeforeEdit AfterEdit BeforeClose AfterClose"));
    // A field of a closed dataset reads as null; neither the typed X nor the stored R1 shows
    // through.
    QVERIFY(d.code->IsNull());
}

void TstDataSetEditing::removingAFieldClosesTheDataSet() {
    CategoryData d(2);
    EventLog log(d.cds);
    delete d.name;
    // Cleared because the field is gone and later code must not follow the old pointer.
    d.name = nullptr;
    QVERIFY(!d.cds->Active());
    QCOMPARE(d.cds->FieldCount(), 1);
    QCOMPARE(d.code->Index(), 0);
    // Unlike the teardown of a whole form, removing a single field is an ordinary close, and its
    // handlers do run.
    QCOMPARE(log.Joined(), QStringLiteral("BeforeClose AfterClose"));
}

// The form deletes its components newest first: fields go before their open dataset.
// The form's handlers must not run on a form that is half gone.
void TstDataSetEditing::formGoingAwayRunsNoHandlers() {
    // Declared outside the block so it outlives the form: the handlers refer to it during
    // destruction and it is read afterwards.
    int handled = 0;
    {
        CategoryData d(2);
        // An open edit gives the teardown something to post or cancel, which is when a stray
        // handler would show.
        d.cds->Edit();
        // The list holds addresses so that the loop assigns to the dataset's own events rather
        // than to copies.
        for (TDataSetNotifyEvent* ev :
             {&d.cds->BeforeClose, &d.cds->AfterClose, &d.cds->BeforeCancel, &d.cds->AfterCancel,
              &d.cds->BeforePost, &d.cds->AfterPost})
            *ev = [&handled](TDataSet*) { ++handled; };
        d.ds->OnStateChange = [&handled](QObject*) { ++handled; };
    }
    QCOMPARE(handled, 0);
}

// Runs with QCoreApplication, so no display is needed and no widgets can be created here. The moc
// include below is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TstDataSetEditing)
#include "tst_datasetediting.moc"
