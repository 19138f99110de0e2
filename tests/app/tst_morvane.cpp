// The main window against a real embedded database: what it shows when it opens, how
// the grid and the edits work together, what reaches the database, and how start-up
// fails.

#include "AppTestKit.h"
#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include "app/AppIcon.h"
#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TSplitter.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TField.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

using apptest::Row;
using apptest::TDialogRecorder;
using apptest::TestDatabase;
using apptest::Type;

namespace {

// The array is out of code order on purpose of the checks: 03 comes first here, yet the grid must
// show 01, 02, 03. A Row holds code and name, then wholesale code, name and percentage, then the
// same three for retail. The exempt category 02 has no percentages, which gives the tests a row
// with empty fields.
const std::vector<Row> kRows = {
    {"03", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
    {"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"},
    {"02", "免稅", "A02", "免稅批發", "", "B02", "免稅零售", ""},
};

// Gives the inner line edit, so the tests set focus, select and type in the same widget the user
// does instead of setting field values directly.
QLineEdit* Line(TDBEdit* E) {
    return E->EditWidget();
}

} // namespace

// Each test builds its own database, opens the window on it and leaves both for cleanup() to take
// down. Tests therefore share no rows and can run alone or in another order. A slot ending in
// _data supplies the rows for the test of the same name.
class TstMorvane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void opensWithEveryCategoryInCodeOrder();
    void layoutAsStored();
    void windowShowsTheProgramsIcon();
    void clickingARowShowsItInTheEdits();
    void typedNameIsWrittenWhenAnotherRowIsClicked();
    void missingRequiredCodeIsReportedAndFocused_data();
    void missingRequiredCodeIsReportedAndFocused();
    void codeEmptiedToBlanksIsRefused_data();
    void codeEmptiedToBlanksIsRefused();
    void clearedNullableFieldStoresNull();
    void emptyTableOpensWithBlankEdits();
    void missingDatabaseEndsStartUp();
    void closingWhileEditingWritesNothing_data();
    void closingWhileEditingWritesNothing();
    void keysNoCaptionNamesDoNothing();
    void runShowsTheWindowAndCloseButtonEndsIt();

private:
    void ClickRow(int Row);
    // A member and not a local, so that it outlives the window even when a failed check returns
    // early from a test.
    std::unique_ptr<TestDatabase> db;
};

// Runs once before the first test, so the driver and the form's classes are registered before a
// window is opened.
void TstMorvane::initTestCase() {
    RegisterFirebirdDriver();
    RegisterMorvaneClasses();
}

// Runs after each test and each data row, also after a failure. The window goes first because its
// datasets work on the database that db holds. FormMorvane may already be null here, as after a
// failed start-up, and deleting null does nothing.
void TstMorvane::cleanup() {
    delete FormMorvane;
    FormMorvane = nullptr;
    db.reset();
}

// Row counts from 0 in the grid as shown, not in kRows. The click goes to the viewport, because
// that is the widget of an item view that receives mouse events. A failed check here returns from
// this helper only, and the calling test goes on.
void TstMorvane::ClickRow(int Row) {
    QTableView* v = FormMorvane->DBGrid1->View();
    const QRect r = v->visualRect(v->model()->index(Row, 0));
    QVERIFY2(r.isValid(), "row not on screen");
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

void TstMorvane::opensWithEveryCategoryInCodeOrder() {
    db = std::make_unique<TestDatabase>(kRows);
    // The recorder is set up before the window opens, so a dialog raised during opening is
    // recorded too.
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    QAbstractItemModel* m = f->DBGrid1->View()->model();
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->columnCount(), 2);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("稅類別代號"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("稅類別名稱"));
    const QStringList codes = {m->index(0, 0).data().toString(), m->index(1, 0).data().toString(),
                               m->index(2, 0).data().toString()};
    // The rows went in as 03, 01, 02, so this order can't come from the order of insertion.
    // Padded() takes the value and its column index, and the code column is ten characters wide.
    QCOMPARE(codes, (QStringList{ntaxtest::Padded("01", 0), ntaxtest::Padded("02", 0),
                                 ntaxtest::Padded("03", 0)}));
    QCOMPARE(m->index(2, 1).data().toString().trimmed(), QStringLiteral("零稅率"));
    QCOMPARE(f->DBGrid1->CurrentGridRow(), 0);
    // Code 01 stands second in kRows but first in the grid, so it is the row the edits show on
    // opening.
    const Row& first = kRows[1];
    // Listed by Row column, not by edit number: index 0 is the code in DBEdit7, index 5 the retail
    // code in DBEdit4. The loop relies on this to pair each edit with its value.
    const std::vector<TDBEdit*> edits = {f->DBEdit7, f->DBEdit8, f->DBEdit1, f->DBEdit2,
                                         f->DBEdit3, f->DBEdit4, f->DBEdit5, f->DBEdit6};
    // CHAR values show with their blanks, exactly the declared number of characters.
    for (size_t i = 0; i < edits.size(); ++i)
        QCOMPARE(Line(edits[i])->text(), ntaxtest::Padded(first[int(i)], int(i)));
    // Filling the edits from the record must not count as a change by the user.
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
    QVERIFY(f->CDS_TaxItem->Bof());
    QVERIFY(dialogs.shown.empty());
}

void TstMorvane::layoutAsStored() {
    db = std::make_unique<TestDatabase>(kRows);
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    QCOMPARE(f->Widget()->windowTitle(), QStringLiteral("稅籍類別設定"));
    QCOMPARE(f->Widget()->size(), QSize(767, 445));
    // The bounds fill the window exactly: heights 55 + 349 + 41 make 445, and widths 281 + 4 + 482
    // make 767. A change to one of them needs a matching change in its neighbours.
    QCOMPARE(f->Panel1->BoundsRect(), QRect(0, 0, 767, 55));
    QCOMPARE(f->Panel6->BoundsRect(), QRect(2, 2, 548, 47));
    QCOMPARE(f->DBGrid1->BoundsRect(), QRect(0, 55, 281, 349));
    QCOMPARE(f->Splitter1->BoundsRect(), QRect(281, 55, 4, 349));
    QCOMPARE(f->Panel3->BoundsRect(), QRect(285, 55, 482, 349));
    QCOMPARE(f->Panel2->BoundsRect(), QRect(0, 404, 767, 41));
    QCOMPARE(f->DBEdit5->Widget()->geometry(), QRect(218, 87, 205, 23));
    QCOMPARE(f->Label6->Caption(), QStringLiteral("%"));
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(f->Label1->FocusControl(), static_cast<TControl*>(f->DBEdit1));
    // The stored face does not exist here: a Ming face with Traditional Chinese stands in.
    const QFontInfo info(f->DBEdit8->Widget()->font());
    QVERIFY2(info.family().contains(QStringLiteral("Ming"), Qt::CaseInsensitive),
             qPrintable(info.family()));
    QCOMPARE(info.pixelSize(), 15);
    // The family name alone does not prove that the face can draw the captions, so one of their
    // characters is looked up in it.
    QVERIFY(QFontMetrics(f->DBEdit8->Widget()->font()).inFontUcs4(U'稅'));
    // Tab order: the edits in their stored order; the grid never takes the focus by Tab.
    QVERIFY(Line(f->DBEdit7)->hasFocus());
    for (TDBEdit* next :
         {f->DBEdit8, f->DBEdit1, f->DBEdit2, f->DBEdit3, f->DBEdit4, f->DBEdit5, f->DBEdit6}) {
        // Tab is sent to whatever has the focus now, so each step starts from where the last one
        // landed and a wrong stop fails at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next->Widget());
    }
    // Resizing keeps the toolbar and bottom panel heights; the detail panel takes the rest.
    f->Widget()->resize(900, 500);
    QCOMPARE(f->Panel1->Height(), 55);
    // At 900 x 500 the bottom panel starts at 500 - 41 = 459, which leaves 459 - 55 = 404 for the
    // middle. The detail panel gets 900 - 285 = 615 in width, while the grid keeps its 281.
    QCOMPARE(f->Panel2->BoundsRect(), QRect(0, 459, 900, 41));
    QCOMPARE(f->DBGrid1->BoundsRect(), QRect(0, 55, 281, 404));
    QCOMPARE(f->Panel3->BoundsRect(), QRect(285, 55, 615, 404));
}

void TstMorvane::clickingARowShowsItInTheEdits() {
    db = std::make_unique<TestDatabase>(kRows);
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    ClickRow(2);
    // RecNo counts from 1 and grid rows from 0, so row 2 is record 3.
    QCOMPARE(f->CDS_TaxItem->RecNo(), 3);
    QCOMPARE(Line(f->DBEdit7)->text().trimmed(), QStringLiteral("03"));
    QCOMPARE(Line(f->DBEdit5)->text().trimmed(), QStringLiteral("零稅率零售"));
    ClickRow(1);
    QCOMPARE(Line(f->DBEdit7)->text().trimmed(), QStringLiteral("02"));
    // Compared without trimming: a category with no percentage must show a truly empty edit, not a
    // run of blanks.
    QCOMPARE(Line(f->DBEdit3)->text(), QString());
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
}

void TstMorvane::typedNameIsWrittenWhenAnotherRowIsClicked() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    QLineEdit* name = Line(f->DBEdit8);
    name->setFocus();
    // The edit holds the name with its padding, so all of it is selected for the typed text to
    // replace.
    name->selectAll();
    Type(name, QStringLiteral("一般應稅"));
    // Typing alone moves the dataset from browsing to editing; no Edit() call is made here.
    QCOMPARE(f->CDS_TaxItem->State(), dsEdit);
    ClickRow(2);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
    // No change is left waiting in the dataset, so leaving the row did more than post locally. The
    // rows read from the database below confirm it.
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
    const std::vector<Row> rows = db->TrimmedRows();
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0][0], QStringLiteral("01"));
    QCOMPARE(rows[0][1], QStringLiteral("一般應稅"));
    // The untouched wholesale code and the name of the next row show that the update hit one
    // column of one row.
    QCOMPARE(rows[0][2], QStringLiteral("A01"));
    QCOMPARE(rows[1][1], QStringLiteral("免稅"));
}

void TstMorvane::missingRequiredCodeIsReportedAndFocused_data() {
    // An empty string means the field is never typed in, while a string of blanks is really typed.
    // The label column is the field's caption expected in the message, and edit is the component
    // that must get the focus.
    QTest::addColumn<QStringList>("typed"); // code, name, wholesale code, retail code
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("edit");
    QTest::newRow("no code, others filled")
        << QStringList{"", "新類別", "A09", "B09"} << QStringLiteral("稅類別代號")
        << QStringLiteral("DBEdit7");
    QTest::newRow("code and wholesale, no retail code")
        << QStringList{"09", "新類別", "A09", ""} << QStringLiteral("國稅局零售代號")
        << QStringLiteral("DBEdit4");
    // Both tax office codes are missing here, and only the wholesale one is reported: the check
    // names one field at a time.
    QTest::newRow("code only") << QStringList{"09", "", "", ""} << QStringLiteral("國稅局批發代號")
                               << QStringLiteral("DBEdit1");
    // Fixed-length text pads with blanks: a value of only blanks is no value.
    QTest::newRow("code of one blank") << QStringList{" ", "新類別", "A09", "B09"}
                                       << QStringLiteral("稅類別代號") << QStringLiteral("DBEdit7");
    QTest::newRow("wholesale code of blanks")
        << QStringList{"09", "新類別", "   ", "B09"} << QStringLiteral("國稅局批發代號")
        << QStringLiteral("DBEdit1");
    QTest::newRow("retail code of blanks")
        << QStringList{"09", "新類別", "A09", "  "} << QStringLiteral("國稅局零售代號")
        << QStringLiteral("DBEdit4");
}

void TstMorvane::codeEmptiedToBlanksIsRefused_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("label");
    QTest::newRow("code") << QStringLiteral("DBEdit7") << QStringLiteral("稅類別代號");
    QTest::newRow("wholesale code")
        << QStringLiteral("DBEdit1") << QStringLiteral("國稅局批發代號");
    QTest::newRow("retail code") << QStringLiteral("DBEdit4") << QStringLiteral("國稅局零售代號");
}

// Deleting the visible characters of a padded code leaves only the padding.
void TstMorvane::codeEmptiedToBlanksIsRefused() {
    QFETCH(QString, edit);
    QFETCH(QString, label);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    auto* e = qobject_cast<TDBEdit*>(f->FindComponent(edit));
    QLineEdit* line = Line(e);
    line->setFocus();
    // The text is copied before the deletion, because the cursor position and the number of key
    // presses are worked out from the original. For "01" with eight blanks the cursor goes to 2,
    // and two Backspaces leave just the eight blanks.
    const QString shown = line->text();
    QCOMPARE(shown.size(), 10); // the code as the CHAR(10) column gives it
    line->setCursorPosition(int(shown.trimmed().size()));
    for (int i = 0; i < int(shown.trimmed().size()); ++i)
        QTest::keyClick(line, Qt::Key_Backspace);
    QCOMPARE(line->text().trimmed(), QString());
    // Moving to another row is what makes the dataset try to post, and so what brings up the
    // refusal.
    ClickRow(2);
    QCOMPARE(dialogs.Messages(), QStringList{DbMessage(DbConsts::SFieldRequired, label)});
    QCOMPARE(f->CDS_TaxItem->State(), dsEdit);
    // Waits for the focus, which may arrive only after events have been processed.
    QTRY_COMPARE(QApplication::focusWidget(), e->Widget());
    // SQL comparison ignores trailing blanks in fixed-length text, so = '' also finds a code made
    // only of blanks.
    QCOMPARE(db->Count(QStringLiteral("TAX_ITEM_NO = '' OR TAX_ITEM_NO_A = '' OR "
                                      "TAX_ITEM_NO_B = ''"),
                       {}),
             0);
}

// A cleared name or percentage becomes null again, and the row stays editable: the
// next save still finds it (a null is located with IS NULL).
void TstMorvane::clearedNullableFieldStoresNull() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    for (TDBEdit* e : {f->DBEdit8, f->DBEdit3}) { // the name and the wholesale percentage
        Line(e)->setFocus();
        Line(e)->selectAll();
        // With everything selected, Delete takes the padding away as well, so the edit ends up
        // empty and not blank.
        QTest::keyClick(Line(e), Qt::Key_Delete);
    }
    // Leaving the row saves both cleared fields in one go.
    ClickRow(1);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(db->Count(QStringLiteral("TAX_ITEM_NO = '01' AND TAX_ITEM_NAME IS NULL AND "
                                      "PER_A IS NULL"),
                       {}),
             1);
    // The retail name of the same row, found by the nulls just written.
    ClickRow(0);
    // The second edit goes to a different field, so the nulls written before serve only to find
    // the row again. A comparison with = would match no row, since nothing equals null in SQL.
    Line(f->DBEdit5)->setFocus();
    Line(f->DBEdit5)->selectAll();
    Type(Line(f->DBEdit5), QStringLiteral("零售改"));
    ClickRow(1);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(db->Count(QStringLiteral("TAX_ITEM_NO = '01' AND TAX_ITEM_NAME IS NULL AND "
                                      "TAX_ITEM_NAME_B = ?"),
                       {QStringLiteral("零售改")}),
             1);
}

void TstMorvane::missingRequiredCodeIsReportedAndFocused() {
    QFETCH(QStringList, typed);
    QFETCH(QString, label);
    QFETCH(QString, edit);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    f->CDS_TaxItem->Insert(); // what the toolbar's new button does
    // In the order of the values in "typed": code, name, wholesale code, retail code.
    const std::vector<TDBEdit*> edits = {f->DBEdit7, f->DBEdit8, f->DBEdit1, f->DBEdit4};
    for (size_t i = 0; i < edits.size(); ++i) {
        // Skipping leaves the new record's field as Insert() made it, which tests a field the user
        // never touched.
        if (typed[int(i)].isEmpty()) continue;
        Line(edits[i])->setFocus();
        Type(Line(edits[i]), typed[int(i)]);
    }
    // Row 3 exists only because the unsaved record stands in the grid beside the three stored
    // ones. The click tries to leave that record and so to post it.
    ClickRow(3);
    QCOMPARE(dialogs.Messages(), QStringList{DbMessage(DbConsts::SFieldRequired, label)});
    QCOMPARE(dialogs.shown[0].Type, mtError);
    QCOMPARE(f->CDS_TaxItem->State(), dsInsert);
    auto* expected = qobject_cast<TDBEdit*>(f->FindComponent(edit));
    QTRY_COMPARE(QApplication::focusWidget(), expected->Widget());
    // The click landed on another row, but the refused post must leave the grid's highlight on the
    // record still being inserted.
    QCOMPARE(f->DBGrid1->CurrentGridRow(), f->CDS_TaxItem->CurrentRow());
    QCOMPARE(db->TrimmedRows().size(), size_t(3));
}

void TstMorvane::emptyTableOpensWithBlankEdits() {
    db = std::make_unique<TestDatabase>(std::vector<Row>{});
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    QVERIFY(f->IsShowing());
    QCOMPARE(f->DBGrid1->View()->model()->rowCount(), 0);
    for (TDBEdit* e : {f->DBEdit7, f->DBEdit8, f->DBEdit1, f->DBEdit2, f->DBEdit3, f->DBEdit4,
                       f->DBEdit5, f->DBEdit6})
        QCOMPARE(Line(e)->text(), QString());
    // With no records the cursor is at the start and at the end at once.
    QVERIFY(f->CDS_TaxItem->Bof() && f->CDS_TaxItem->Eof());
    QVERIFY(dialogs.shown.empty());
}

void TstMorvane::missingDatabaseEndsStartUp() {
    db = std::make_unique<TestDatabase>(kRows);
    // The database is made first and the connection then turned away from it, so the start-up
    // fails on opening a file that does not exist.
    db->PointAtMissingDatabase();
    TDialogRecorder dialogs;
    bool windowShown = false;
    // Anything shown would be seen once the event loop runs; there must be none.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Using |= keeps a single sighting, so a window that appears briefly and closes again
        // still fails the test.
        for (QWidget* w : QApplication::topLevelWidgets())
            windowShown |= w->isVisible();
    });
    // An interval of 0 fires each time the event loop has nothing else waiting, so the look at the
    // windows is repeated as long as events run.
    probe.start(0);
    const int status = RunMorvane(*Application);
    // Start-up may fail before an event loop has run, so events are processed here to let the
    // probe and anything queued have a turn.
    QCoreApplication::processEvents();
    probe.stop();
    QVERIFY(status != 0);
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Type, mtError);
    QVERIFY2(dialogs.shown[0].Msg.contains(QStringLiteral("missing.fdb")),
             qPrintable(dialogs.shown[0].Msg));
    QVERIFY(!FormMorvane);
    QVERIFY(!windowShown);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
}

void TstMorvane::closingWhileEditingWritesNothing_data() {
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("closeAnyway"); // the answer to the question before closing
    QTest::newRow("editing a category") << false << true;
    QTest::newRow("inserting a category") << true << true;
    QTest::newRow("editing, the user stays") << false << false;
}

// Closing while a category is being changed writes nothing, but not without a word: the
// window asks first, and staying keeps what was typed.
void TstMorvane::closingWhileEditingWritesNothing() {
    QFETCH(bool, inserting);
    QFETCH(bool, closeAnyway);
    db = std::make_unique<TestDatabase>(kRows);
    // The argument is the answer the recorder gives to a dialog: mrOk lets the window close,
    // mrCancel keeps it open.
    TDialogRecorder dialogs(closeAnyway ? mrOk : mrCancel);
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    int posts = 0;
    // The form's own handler is kept and called from the counting one, so posting behaves as it
    // does without the test.
    const auto afterPost = f->CDS_TaxItem->AfterPost.function();
    f->CDS_TaxItem->AfterPost = [&](TDataSet* D) {
        ++posts;
        afterPost(D);
    };
    if (inserting) {
        f->CDS_TaxItem->Insert();
        // These are the three required codes. With them filled in, a post would not be stopped by
        // the required check, so a count of zero is down to the closing itself.
        for (auto [e, t] : {std::pair{f->DBEdit7, "09"}, std::pair{f->DBEdit1, "A09"},
                            std::pair{f->DBEdit4, "B09"}}) {
            Line(e)->setFocus();
            Type(Line(e), QString::fromUtf8(t));
        }
    }
    Line(f->DBEdit8)->setFocus();
    Line(f->DBEdit8)->selectAll();
    Type(Line(f->DBEdit8), QStringLiteral("未存"));
    QVERIFY(f->CDS_TaxItem->State() == (inserting ? dsInsert : dsEdit));
    f->Widget()->close(); // the window's close box
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Type, mtWarning);
    QVERIFY2(dialogs.shown[0].Msg.contains(QLatin1String("has not been sent to the database")),
             qPrintable(dialogs.shown[0].Msg));
    QCOMPARE(f->IsShowing(), !closeAnyway);
    if (!closeAnyway) {
        QCOMPARE(Line(f->DBEdit8)->text(), QStringLiteral("未存"));
        QVERIFY(f->CDS_TaxItem->State() == dsEdit);
    }
    // Deleted here and not left to cleanup(), so that a post made while the form is torn down
    // would still be counted and seen in the rows below. Setting the pointer to null keeps
    // cleanup() from deleting it twice.
    delete FormMorvane;
    FormMorvane = nullptr;
    QCOMPARE(posts, 0);
    const std::vector<Row> rows = db->TrimmedRows();
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0][1], QStringLiteral("應稅"));
}

// The captions name F3 and F5 to F9 (tst_keyboard); the other function keys do nothing.
void TstMorvane::keysNoCaptionNamesDoNothing() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    // Tried from an edit and from the grid, because a key goes first to the focused widget and
    // Qt's item views give F2 a meaning of their own. The cast gives both list entries the same
    // type.
    for (QWidget* target : {f->DBEdit8->Widget(), static_cast<QWidget*>(f->DBGrid1->View())}) {
        target->setFocus();
        for (Qt::Key k :
             {Qt::Key_F1, Qt::Key_F2, Qt::Key_F4, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12})
            QTest::keyClick(target, k);
    }
    QVERIFY(f->IsShowing());
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
    QCOMPARE(f->CDS_TaxItem->RecNo(), 1);
    QCOMPARE(f->CDS_TaxItem->RecordCount(), 3);
    QVERIFY(dialogs.shown.empty());
    QCOMPARE(db->TrimmedRows().size(), size_t(3));
}

void TstMorvane::runShowsTheWindowAndCloseButtonEndsIt() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    bool shown = false;
    // Starts at -1 so that a count never taken differs from an empty grid.
    int rows = -1;
    // Queued before RunMorvane(), which returns only when the program ends. The lambda runs once
    // the event loop has started, looks at the open window and then closes it through the button's
    // handler.
    QTimer::singleShot(0, [&] {
        shown = FormMorvane && FormMorvane->IsShowing();
        if (!FormMorvane) return;
        rows = FormMorvane->DBGrid1->View()->model()->rowCount();
        FormMorvane->SpeedButtonNClick(nullptr);
    });
    QCOMPARE(RunMorvane(*Application), 0);
    QVERIFY(shown);
    QCOMPARE(rows, 3);
    QVERIFY(dialogs.shown.empty());
}

// The window carries the program's icon: the installed one, else the built-in pictures
// in both sizes the package installs.
void TstMorvane::windowShowsTheProgramsIcon() {
    const QIcon builtIn = MorvaneBuiltInIcon();
    QCOMPARE(builtIn.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(128, 128)}));
    // Done before the window opens, so that the icon is there for it to carry.
    InstallMorvaneIcon();
    db = std::make_unique<TestDatabase>(kRows);
    OPEN_WINDOW();
    const QIcon shown = FormMorvane->Widget()->windowIcon();
    QVERIFY(!shown.isNull());
    // Where the desktop theme has an icon of this name, its picture is unknown to the test and
    // only its presence is checked. Otherwise the pixels are compared, since QIcon has no equality
    // operator.
    if (QIcon::fromTheme(QStringLiteral("morvane")).isNull())
        QCOMPARE(shown.pixmap(48).toImage(), builtIn.pixmap(48).toImage());
}

int main(int argc, char** argv) {
    // The application object must exist before any widget is made, so it comes ahead of the test
    // object.
    TApplication app(argc, argv);
    TstMorvane tc;
    // qExec() returns the number of failed tests, so the process exits with 0 only when all pass.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_morvane.moc"
