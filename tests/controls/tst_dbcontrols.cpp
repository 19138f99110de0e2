// The data-aware grid and edit on an in-memory client dataset: the grid mirrors the
// dataset's rows and current row and moves it on a click or an arrow key; the edits
// show the current row, start an edit on the first change, write on leaving, and take
// the focus when the dataset reports their field missing.

#include "platform/controls/Dialogs.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/controls/TForm.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "tests/DialogKit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// The tests act on the widgets with Qt key and mouse events, or on the dataset directly, and then
// check that the other side followed. A fresh form is built before each test, with three stored
// rows, a data source, a grid and two edits, and destroyed after it. Moves in the dataset reach
// the controls through the data source; typed text goes the other way, into the field when the
// edit is left and into the row when it is posted. Fields have to be attached before the dataset
// is created. Error boxes are recorded instead of shown, so tests can check their text or their
// absence.
TStringField* AddField(TComponent* Owner, TDataSet* DS, const char* Name, int Size, bool Required,
                       const QString& Label) {
    auto* f = new TStringField(Owner);
    f->SetFieldName(QString::fromLatin1(Name));
    f->SetSize(Size);
    f->SetRequired(Required);
    f->SetDisplayLabel(Label);
    f->SetDataSet(DS);
    return f;
}

// Types text the way a keyboard (or an input method committing a word) delivers it.
void Type(QWidget* W, const QString& Text) {
    // The character travels only in the event's text, with no key code, so Chinese text can be
    // typed as well as Latin.
    for (QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TstDBControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void gridShowsRowsAndTitles();
    void gridFollowsTheDataset_data();
    void gridFollowsTheDataset();
    void clickingARowMovesTheDataset();
    void arrowKeysMoveTheDataset();
    void gridNeverEditsAndIsNoTabStop();
    void editsShowTheCurrentRow();
    void typingStartsAnEditWithinTheFieldSize();
    void typingIntoAPaddedValuePushesOutBlanks();
    void leavingTheEditWritesWithoutPosting();
    void movingToAnotherRowPostsTheEdit();
    void missingRequiredFieldFocusesItsEdit();
    void escapeUndoesTheChange();
    void typingRightAfterAMoveEditsTheNewRow();
    void emptyDatasetShowsBlankEdits();

private:
    QTableView* View() const { return grid->View(); }
    // EditWidget() brings the edit up to date before handing it over, while Widget() does not.
    // Tests can therefore move the dataset and compare the text at once, without running the event
    // loop.
    QLineEdit* Line(TDBEdit* E) const { return E->EditWidget(); }
    void ClickRow(int Row);

    // The dataset, fields, source and controls are all created with this form as their owner, so
    // cleanup() deletes only the form. The other pointers are set anew by each init().
    TForm* form = nullptr;
    TClientDataSet* cds = nullptr;
    TDataSource* source = nullptr;
    TDBGrid* grid = nullptr;
    TDBEdit* codeEdit = nullptr;
    TDBEdit* nameEdit = nullptr;
    TField* code = nullptr;
    TField* name = nullptr;
    // Counts successful posts through AfterPost; a post that fails does not change it.
    int posts = 0;
    std::unique_ptr<TRecordedDialogs> dialogs;
};

void TstDBControls::init() {
    // The recorder is in place before the form and is removed after it, so a box raised while the
    // form is built or destroyed is caught too.
    dialogs = std::make_unique<TRecordedDialogs>();
    posts = 0;
    form = new TForm;
    form->SetClientWidth(600);
    form->SetClientHeight(300);
    cds = new TClientDataSet(form);
    cds->SetKeyField(QStringLiteral("TAX_ITEM_NO"));
    code = AddField(form, cds, "TAX_ITEM_NO", 10, true, QStringLiteral("稅類別代號"));
    name = AddField(form, cds, "TAX_ITEM_NAME", 30, false, QStringLiteral("稅類別名稱"));
    cds->CreateDataSet();
    cds->AppendRecord({QStringLiteral("A01"), QStringLiteral("應稅")});
    cds->AppendRecord({QStringLiteral("B02"), QStringLiteral("免稅")});
    cds->AppendRecord({QStringLiteral("C03"), QStringLiteral("零稅率")});
    // The appended rows become the dataset's original data, so a test starts with no pending
    // changes.
    cds->MergeChangeLog();
    // Appending leaves the last row current, while the tests expect to start on A01.
    cds->First();
    // Hooked up only after the rows are in, so posts counts nothing but what the test itself
    // causes.
    cds->AfterPost = [this](TDataSet*) { ++posts; };
    source = new TDataSource(form);
    source->SetDataSet(cds);

    grid = new TDBGrid(form);
    grid->SetBounds(0, 0, 281, 300);
    grid->SetParent(form);
    grid->SetAlign(TControl::alLeft);
    grid->SetTabStop(false);
    grid->SetReadOnly(true);
    for (const char* f : {"TAX_ITEM_NO", "TAX_ITEM_NAME"})
        grid->Columns()->Add()->SetFieldName(QString::fromLatin1(f));
    grid->SetDataSource(source);

    codeEdit = new TDBEdit(form);
    codeEdit->SetBounds(300, 10, 134, 23);
    codeEdit->SetParent(form);
    // With the grid out of the tab order, the two edits are the only stops and Tab passes between
    // them.
    codeEdit->SetTabOrder(0);
    codeEdit->SetDataSource(source);
    codeEdit->SetDataField(QStringLiteral("TAX_ITEM_NO"));
    nameEdit = new TDBEdit(form);
    nameEdit->SetBounds(300, 40, 233, 23);
    nameEdit->SetParent(form);
    nameEdit->SetTabOrder(1);
    nameEdit->SetDataSource(source);
    nameEdit->SetDataField(QStringLiteral("TAX_ITEM_NAME"));

    form->ShowForm();
    // Keyboard focus is only given in an active window, and many tests check hasFocus() or depend
    // on an edit losing it.
    QVERIFY(QTest::qWaitForWindowActive(form->Widget()));
}

// Qt Test calls this even after a failed test, so the next one never inherits a form.
void TstDBControls::cleanup() {
    delete form;
    form = nullptr;
    dialogs.reset();
}

void TstDBControls::ClickRow(int Row) {
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view itself. Row counts from 0, whereas RecNo() counts from 1.
    const QRect r = View()->visualRect(View()->model()->index(Row, 1));
    QVERIFY(r.isValid());
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
}

void TstDBControls::gridShowsRowsAndTitles() {
    QAbstractItemModel* m = View()->model();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->columnCount(), 2);
    // The columns were given only field names, so these titles come from the fields' display
    // labels.
    QCOMPARE(grid->ColumnTitles(),
             (QStringList{QStringLiteral("稅類別代號"), QStringLiteral("稅類別名稱")}));
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("稅類別代號"));
    QCOMPARE(m->index(2, 0).data().toString(), QStringLiteral("C03"));
    QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("免稅"));
    QCOMPARE(grid->CurrentGridRow(), 0);
    // A column's own title wins over the field's label.
    (*grid->Columns())[1]->Title()->SetCaption(QStringLiteral("Name"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

void TstDBControls::gridFollowsTheDataset_data() {
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("row");
    QTest::newRow("next") << "next" << 1;
    QTest::newRow("last") << "last" << 2;
    QTest::newRow("last then prior") << "lastprior" << 1;
    // The first row is current, so the blank row goes in before it at index 0 and the stored rows
    // move down, making four.
    QTest::newRow("insert shows the new row where it is") << "insert" << 0;
}

void TstDBControls::gridFollowsTheDataset() {
    QFETCH(QString, move);
    QFETCH(int, row);
    if (move == "next") cds->Next();
    if (move == "last") cds->Last();
    if (move == "lastprior") {
        cds->Last();
        cds->Prior();
    }
    if (move == "insert") {
        cds->Insert();
        QCOMPARE(View()->model()->rowCount(), 4);
        // The vertical header marks the row being inserted with an asterisk.
        QCOMPARE(View()->model()->headerData(row, Qt::Vertical).toString(), QStringLiteral("*"));
    }
    QCOMPARE(grid->CurrentGridRow(), row);
    // The selection must hold exactly the current row, with none left over from the row before.
    QCOMPARE(View()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(View()->selectionModel()->selectedRows().first().row(), row);
}

void TstDBControls::clickingARowMovesTheDataset() {
    // Grid row 2 is record 3; the dataset and both edits must follow the click.
    ClickRow(2);
    QCOMPARE(cds->RecNo(), 3);
    QCOMPARE(grid->CurrentGridRow(), 2);
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("C03"));
    QCOMPARE(Line(nameEdit)->text(), QStringLiteral("零稅率"));
    ClickRow(0);
    QCOMPARE(cds->RecNo(), 1);
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("A01"));
}

void TstDBControls::arrowKeysMoveTheDataset() {
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_Down);
    QCOMPARE(cds->RecNo(), 2);
    QTest::keyClick(View(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(cds->RecNo(), 3);
    QTest::keyClick(View(), Qt::Key_Down); // past the end: no new row
    QCOMPARE(cds->RecordCount(), 3);
    // Moving down from the last row sets Eof and leaves the record where it is, so the Up key that
    // follows goes from record 3 to 2.
    QVERIFY(cds->Eof());
    QTest::keyClick(View(), Qt::Key_Up);
    QCOMPARE(cds->RecNo(), 2);
    QCOMPARE(grid->CurrentGridRow(), 1);
}

void TstDBControls::gridNeverEditsAndIsNoTabStop() {
    const QRect r = View()->visualRect(View()->model()->index(1, 0));
    // A double click, F2 and plain typing are the usual ways to open a cell editor in a Qt view;
    // none of them may take the dataset out of browsing.
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::keyClick(View(), Qt::Key_F2);
    QTest::keyClicks(View(), QStringLiteral("x"));
    QCOMPARE(cds->State(), dsBrowse);
    QVERIFY(!(View()->model()->flags(View()->model()->index(1, 0)) & Qt::ItemIsEditable));
    QVERIFY(!(View()->focusPolicy() & Qt::TabFocus));
    // Tab order skips it: from the name edit the focus wraps to the code edit.
    Line(nameEdit)->setFocus();
    QTest::keyClick(Line(nameEdit), Qt::Key_Tab);
    QVERIFY(Line(codeEdit)->hasFocus());
}

void TstDBControls::editsShowTheCurrentRow() {
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("A01"));
    QCOMPARE(Line(nameEdit)->text(), QStringLiteral("應稅"));
    cds->Next();
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("B02"));
    QCOMPARE(Line(nameEdit)->text(), QStringLiteral("免稅"));
    // Text put into the edit by a change of row is not a change by the user.
    QVERIFY(!codeEdit->Modified());
}

void TstDBControls::typingStartsAnEditWithinTheFieldSize() {
    Line(codeEdit)->setFocus();
    // The cursor is placed after A01 so that typing adds to the value. The field holds 10
    // characters, so XYZ0123 fits into the 7 left and 456789 is refused.
    Line(codeEdit)->setCursorPosition(3);
    Type(Line(codeEdit), QStringLiteral("XYZ0123456789"));
    QCOMPARE(cds->State(), dsEdit);
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("A01XYZ0123"));
    QCOMPARE(Line(codeEdit)->cursorPosition(), 10);
    QVERIFY(codeEdit->Modified());
    // What was not taken is said beside the edit, not only beeped.
    QCOMPARE(QToolTip::text(), QStringLiteral("Not taken: 稅類別代號 holds no more."));
}

void TstDBControls::typingIntoAPaddedValuePushesOutBlanks() {
    // A fixed-length column's value comes back padded to its size.
    cds->Edit();
    // Three characters and seven blanks fill the field's size of 10, so by length alone nothing
    // more would fit.
    code->SetAsString(QStringLiteral("A01       "));
    cds->Post();
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("A01       "));
    QCOMPARE(Line(codeEdit)->cursorPosition(), 0); // shown from its start
    Line(codeEdit)->setFocus();
    // Taking the focus may select the text, and typing would then replace it instead of inserting.
    Line(codeEdit)->deselect();
    Line(codeEdit)->setCursorPosition(3);
    Type(Line(codeEdit), QStringLiteral("XY"));
    // Each typed character pushes out one blank at the end: 3 + 2 typed + 5 blanks is still 10.
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("A01XY     "));
    QCOMPARE(Line(codeEdit)->cursorPosition(), 5);
    Type(Line(codeEdit), QStringLiteral("123456"));
    // The five blanks left make room for 12345. The 6 finds none and is refused.
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("A01XY12345"));
    QCOMPARE(Line(codeEdit)->cursorPosition(), 10);
    QTest::keyClick(Line(codeEdit), Qt::Key_Tab);
    QCOMPARE(code->AsString(), QStringLiteral("A01XY12345"));

    // Typed at the very end, after the padding: it follows the visible text.
    cds->Edit();
    code->SetAsString(QStringLiteral("B2        "));
    Line(codeEdit)->setFocus();
    Line(codeEdit)->deselect();
    // The End key puts the cursor behind the eight blanks, at position 10, where a plain insert
    // would be refused.
    QTest::keyClick(Line(codeEdit), Qt::Key_End);
    Type(Line(codeEdit), QStringLiteral("C"));
    // The padding is dropped and the character joins the visible text, so the cursor lands at 3
    // and not at 10.
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("B2C"));
    QCOMPARE(Line(codeEdit)->cursorPosition(), 3);
    Type(Line(codeEdit), QStringLiteral(" D"));
    // The padding is gone by now, so a blank the user types counts as text and is kept.
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("B2C D"));
    // A value without padding that fills its size still refuses more.
    Type(Line(codeEdit), QStringLiteral("EFGHIJ"));
    // Five characters are there and five more fit, so the J is refused.
    QCOMPARE(Line(codeEdit)->text(), QStringLiteral("B2C DEFGHI"));
}

void TstDBControls::leavingTheEditWritesWithoutPosting() {
    Line(nameEdit)->setFocus();
    // Selecting everything makes the typed text replace the old value.
    Line(nameEdit)->selectAll();
    Type(Line(nameEdit), QStringLiteral("營業稅"));
    QCOMPARE(name->AsString(), QStringLiteral("應稅")); // not yet written
    QTest::keyClick(Line(nameEdit), Qt::Key_Tab);
    QVERIFY(Line(codeEdit)->hasFocus());
    QCOMPARE(name->AsString(), QStringLiteral("營業稅"));
    // Leaving the edit only copies the text into the field; the record stays in edit state until
    // something posts it.
    QCOMPARE(cds->State(), dsEdit);
    QCOMPARE(posts, 0);
}

void TstDBControls::movingToAnotherRowPostsTheEdit() {
    Line(nameEdit)->setFocus();
    Line(nameEdit)->selectAll();
    Type(Line(nameEdit), QStringLiteral("營業稅"));
    // One click has to do three things in order: write the typed text into the field, post the
    // record, then move to the clicked row.
    ClickRow(1);
    QCOMPARE(posts, 1);
    QCOMPARE(cds->State(), dsBrowse);
    QCOMPARE(cds->RecNo(), 2);
    // FieldValueAt() reads the row that was left by its index from 0, without moving the dataset
    // back.
    QCOMPARE(cds->FieldValueAt(0, name).toString(), QStringLiteral("營業稅"));
    QCOMPARE(View()->model()->index(0, 1).data().toString(), QStringLiteral("營業稅"));
    QCOMPARE(Line(nameEdit)->text(), QStringLiteral("免稅"));
    QVERIFY(dialogs->shown.empty());
}

void TstDBControls::missingRequiredFieldFocusesItsEdit() {
    // The new row has no code, which is a required field, so posting it must fail.
    cds->Insert();
    Line(nameEdit)->setFocus();
    Type(Line(nameEdit), QStringLiteral("新類別"));
    // The click asks for another row, which first tries to post the new one. The post fails, so
    // the move must not happen and the insert stays open.
    ClickRow(2);
    QCOMPARE(dialogs->shown.size(), size_t(1));
    QCOMPARE(dialogs->shown[0].Msg, QStringLiteral("Field '稅類別代號' must have a value"));
    QCOMPARE(dialogs->shown[0].Type, mtError);
    QCOMPARE(cds->State(), dsInsert);
    // Waited for, since the focus may arrive only after further event handling.
    QTRY_VERIFY(Line(codeEdit)->hasFocus());
    // The click may have selected row 2 in the view; the grid must show the dataset's actual row
    // again.
    QCOMPARE(grid->CurrentGridRow(), cds->CurrentRow());
    QCOMPARE(posts, 0);
}

void TstDBControls::escapeUndoesTheChange() {
    Line(nameEdit)->setFocus();
    Line(nameEdit)->selectAll();
    Type(Line(nameEdit), QStringLiteral("xyz"));
    QTest::keyClick(Line(nameEdit), Qt::Key_Escape);
    QCOMPARE(Line(nameEdit)->text(), QStringLiteral("應稅"));
    QVERIFY(!nameEdit->Modified());
    // Leaving the edit afterwards must write nothing, which shows that Escape dropped the pending
    // change and not just the visible text.
    QTest::keyClick(Line(nameEdit), Qt::Key_Tab);
    QCOMPARE(name->AsString(), QStringLiteral("應稅"));
}

// Typing that reaches the edit before the move's event is over (the edit shows the new
// row once per event-loop turn) still edits the new row's value.
void TstDBControls::typingRightAfterAMoveEditsTheNewRow() {
    auto* raw = qobject_cast<QLineEdit*>(nameEdit->Widget()); // not brought up to date
    raw->setFocus();
    // Lets outstanding updates finish, so the edit shows the first row when the move comes.
    QCoreApplication::processEvents();
    // No events are processed after this move, so the edit has not yet had its turn to show the
    // second row when the keys arrive.
    cds->Next();
    QTest::keyClick(raw, Qt::Key_End);
    Type(raw, QStringLiteral("品"));
    // Had the key gone into the outdated text, the result would be built on the first row's 應稅.
    QCOMPARE(raw->text(), QStringLiteral("免稅品"));
    QTest::keyClick(raw, Qt::Key_Tab);
    QCOMPARE(cds->RecNo(), 2);
    QCOMPARE(name->AsString(), QStringLiteral("免稅品"));
    // The row that was left keeps its value; the typed text went only to the second.
    QCOMPARE(cds->FieldValueAt(0, name).toString(), QStringLiteral("應稅"));
}

void TstDBControls::emptyDatasetShowsBlankEdits() {
    // Two different empty cases follow: a closed dataset, and then one that is open but has no
    // rows.
    cds->Close();
    QCOMPARE(Line(codeEdit)->text(), QString());
    QCOMPARE(View()->model()->rowCount(), 0);
    cds->CreateDataSet();
    QVERIFY(cds->IsEmpty());
    QCOMPARE(Line(codeEdit)->text(), QString());
    QCOMPARE(Line(nameEdit)->text(), QString());
    QCOMPARE(View()->model()->rowCount(), 0);
    // With no rows there is no current one, and the grid reports -1 instead of 0.
    QCOMPARE(grid->CurrentGridRow(), -1);
}

QTEST_MAIN(TstDBControls)
#include "tst_dbcontrols.moc"
