// The window at the keyboard, as a clerk uses it: the function keys the toolbar captions
// name, moving with Ctrl and in the grid, the find bar, and where the status panel says
// the current category is.

#include "app/FindBar.h"
#include "platform/controls/TApplication.h"
#include "platform/data/TField.h"
#include "tests/app/AppTestKit.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

using apptest::CodesAndNames;
using apptest::Line;
using apptest::Perform;
using apptest::Row;
using apptest::TDialogRecorder;
using apptest::TestDatabase;
using apptest::Type;

namespace {

// The searches rely on these values. AB3 and AC4 share a first letter, so "a" has two matches; 稅
// is in the first three names but not in 菸酒; 稅率 is in the third category alone. Check the find
// rows before changing a code or a name.
const std::vector<Row> kRows = {
    {"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"},
    {"02", "免稅", "A02", "免稅批發", "", "B02", "免稅零售", ""},
    {"AB3", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
    {"AC4", "菸酒", "A04", "菸酒批發", "", "B04", "菸酒零售", ""},
};

// Presses a key where the keyboard's input goes now.
void Press(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    // Looked up at each press, so a key follows the focus wherever the previous one moved it. With
    // no focused widget the window itself gets the key, so a window must be open.
    QWidget* target = QApplication::focusWidget();
    if (!target) target = FormMorvane->Widget();
    QTest::keyClick(target, Qt::Key(Key), Modifiers);
}

QString CurrentCode() {
    // Reads the dataset's field instead of the edit on screen, so it tells which record is
    // current. Trimmed because the stored code may be padded with blanks.
    return FormMorvane->CDS_TaxItemTAX_ITEM_NO->AsString().trimmed();
}

} // namespace

// Each data row builds its own database from kRows and opens the window on it, so deletions and
// renames do not carry over to the next row.
class TstKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        RegisterFirebirdDriver();
        RegisterMorvaneClasses();
    }
    // The window goes before the database it is connected to. This also runs when a check has
    // failed and returned early.
    void cleanup() {
        delete FormMorvane;
        FormMorvane = nullptr;
        db.reset();
    }
    void functionKeysDoWhatTheirButtonsDo_data();
    void functionKeysDoWhatTheirButtonsDo();
    void closeKeyClosesTheWindow();
    void keysThatStartAnEditPutTheKeyboardThere_data();
    void keysThatStartAnEditPutTheKeyboardThere();
    void movingWithoutTheMouse_data();
    void movingWithoutTheMouse();
    void findMovesToMatchingCategories_data();
    void findMovesToMatchingCategories();
    void findBarClosesAndGivesTheFocusBack();
    void findSeesWhatWasSavedSince();
    void positionFollowsTheCurrentCategory();

private:
    // A member and not a local, so that it outlives the window: a local would be destroyed on
    // return, before cleanup deletes the window.
    std::unique_ptr<TestDatabase> db;
};

void TstKeyboard::functionKeysDoWhatTheirButtonsDo_data() {
    // Each step is a string for Perform: a bare word such as "modify" is an action, and
    // "DBEdit8=改名" puts text into the named edit.
    QTest::addColumn<QStringList>("before"); // steps with the mouse first
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("state"); // the dataset's state after the key
    QTest::addColumn<QStringList>("database");
    const QStringList unchanged = {"01|應稅", "02|免稅", "AB3|零稅率", "AC4|菸酒"};
    // The table is unchanged because F5 only opens a new row in the window; nothing is written
    // before a save.
    QTest::newRow("F5 adds") << QStringList{} << int(Qt::Key_F5) << int(dsInsert) << unchanged;
    // "next" first moves from 01 to 02, so the key must delete the current category and not simply
    // the first.
    QTest::newRow("F6 deletes") << QStringList{"next"} << int(Qt::Key_F6) << int(dsBrowse)
                                << QStringList{"01|應稅", "AB3|零稅率", "AC4|菸酒"};
    QTest::newRow("F7 edits") << QStringList{} << int(Qt::Key_F7) << int(dsEdit) << unchanged;
    QTest::newRow("F8 saves") << QStringList{"modify", "DBEdit8=改名"} << int(Qt::Key_F8)
                              << int(dsBrowse)
                              << QStringList{"01|改名", "02|免稅", "AB3|零稅率", "AC4|菸酒"};
    QTest::newRow("F9 restores") << QStringList{"modify", "DBEdit8=改名"} << int(Qt::Key_F9)
                                 << int(dsBrowse) << unchanged;
    // A key whose button is disabled does nothing, as a click on it would.
    QTest::newRow("F8 while browsing: nothing")
        << QStringList{} << int(Qt::Key_F8) << int(dsBrowse) << unchanged;
    QTest::newRow("F6 while editing: nothing")
        << QStringList{"modify", "DBEdit8=改名"} << int(Qt::Key_F6) << int(dsEdit) << unchanged;
    QTest::newRow("F5 while editing: nothing")
        << QStringList{"modify"} << int(Qt::Key_F5) << int(dsEdit) << unchanged;
}

void TstKeyboard::functionKeysDoWhatTheirButtonsDo() {
    QFETCH(QStringList, before);
    QFETCH(int, key);
    QFETCH(int, state);
    QFETCH(QStringList, database);
    db = std::make_unique<TestDatabase>(kRows);
    // Created before the window opens, so that a message shown during opening is recorded too and
    // fails the check below.
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    for (const QString& step : before)
        Perform(step);
    Press(key);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(int(FormMorvane->CDS_TaxItem->State()), state);
    QCOMPARE(CodesAndNames(db->TrimmedRows()), database);
    // A row being added is in the window but not yet in the table. After F5 the window has 5 rows,
    // and 5 - 1 equals the 4 in the database; in the other states the counts must match directly.
    QCOMPARE(apptest::WindowRows().size() - (state == dsInsert ? 1 : 0), database.size());
}

void TstKeyboard::closeKeyClosesTheWindow() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    Press(Qt::Key_F3);
    // Waits instead of checking once, since closing may need the event loop. The form object must
    // still exist afterwards, as cleanup deletes it.
    QTRY_VERIFY(!FormMorvane->IsShowing());
    QVERIFY(dialogs.shown.empty());
}

void TstKeyboard::keysThatStartAnEditPutTheKeyboardThere_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("F5 from the list") << int(Qt::Key_F5);
    QTest::newRow("F7 from the list") << int(Qt::Key_F7);
}

// From the list, a key that starts adding or editing puts the keyboard in the code
// edit: what is typed next is not lost on the list.
void TstKeyboard::keysThatStartAnEditPutTheKeyboardThere() {
    QFETCH(int, key);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    // The focus is put on the list first; otherwise the code edit might have it already and the
    // check would prove nothing.
    f->DBGrid1->View()->setFocus();
    Press(key);
    QCOMPARE(QApplication::focusWidget(), Line(f->DBEdit7));
    // Typed into whatever has the focus, as a real keyboard would, and then looked for in the code
    // edit.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Z9"));
    // Contains, not equals: after F7 the edit starts out with the existing code 01, and this test
    // does not fix where in it the text lands.
    QVERIFY2(Line(f->DBEdit7)->text().contains(QLatin1String("Z9")),
             qPrintable(Line(f->DBEdit7)->text()));
}

// The starting rows keep the moves apart. From AB3, the first category is 01 but the prior one is
// 02; from 01, the last is AC4 but the next is 02. A key that moved by one row instead of to the
// end would therefore land on the wrong code.
void TstKeyboard::movingWithoutTheMouse_data() {
    QTest::addColumn<bool>("inGrid"); // the grid has the focus (else the code edit)
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("lands");
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Ctrl+PgDn to the last") << false << int(Qt::Key_PageDown) << ctrl << "01"
                                           << "AC4";
    QTest::newRow("Ctrl+PgUp to the first") << false << int(Qt::Key_PageUp) << ctrl << "AB3"
                                            << "01";
    QTest::newRow("Ctrl+End in the grid") << true << int(Qt::Key_End) << ctrl << "01"
                                          << "AC4";
    QTest::newRow("Ctrl+Home in the grid") << true << int(Qt::Key_Home) << ctrl << "AB3"
                                           << "01";
    QTest::newRow("Ctrl+Down to the next") << false << int(Qt::Key_Down) << ctrl << "01"
                                           << "02";
    QTest::newRow("Ctrl+Up to the prior") << false << int(Qt::Key_Up) << ctrl << "AB3"
                                          << "02";
    QTest::newRow("End in the grid to the last") << true << int(Qt::Key_End) << 0 << "01"
                                                 << "AC4";
    QTest::newRow("Home in the grid to the first") << true << int(Qt::Key_Home) << 0 << "AB3"
                                                   << "01";
    QTest::newRow("Down in the grid") << true << int(Qt::Key_Down) << 0 << "01"
                                      << "02";
}

void TstKeyboard::movingWithoutTheMouse() {
    QFETCH(bool, inGrid);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, from);
    QFETCH(QString, lands);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    Perform(QStringLiteral("grid:") + from);
    // The focus is set after the grid step, so that the step cannot leave it somewhere else before
    // the key is pressed.
    if (inGrid)
        f->DBGrid1->View()->setFocus();
    else
        Line(f->DBEdit7)->setFocus();
    Press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(CurrentCode(), lands);
    // Moving must not begin an edit, even when the key was pressed inside the code edit.
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
    if (inGrid) // the code column stays in sight
        QCOMPARE(f->DBGrid1->View()->horizontalScrollBar()->value(), 0);
}

void TstKeyboard::findMovesToMatchingCategories_data() {
    QTest::addColumn<QString>("typed");
    // Qt's key codes are positive, so the sign is free to carry Shift; the test takes the absolute
    // value before pressing.
    QTest::addColumn<QList<int>>("keys"); // then pressed in the bar (F3, Shift+F3 as -F3)
    QTest::addColumn<QString>("lands");
    QTest::addColumn<bool>("noMatch");
    using K = QList<int>;
    QTest::newRow("a code's start") << "02" << K{} << "02" << false;
    QTest::newRow("a code, letter case aside") << "ab" << K{} << "AB3" << false;
    QTest::newRow("a code, trailing blanks aside") << "02  " << K{} << "02" << false;
    QTest::newRow("within a name") << "稅率" << K{} << "AB3" << false;
    // Typing "a" alone lands on AB3, the first match from the top; Enter then goes on to AC4.
    QTest::newRow("Enter to the next match") << "a" << K{Qt::Key_Return} << "AC4" << false;
    // Typing leaves 01 current, since its name already matches. The three presses then go to 02,
    // to AB3 and round to 01 again, passing over AC4.
    QTest::newRow("F3 to the next, round to the first")
        << "稅" << K{Qt::Key_F3, Qt::Key_F3, Qt::Key_F3} << "01" << false;
    QTest::newRow("Shift+F3 to the previous, round to the last")
        << "稅" << K{-Qt::Key_F3} << "AB3" << false;
    // The current category stays at 01, and the bar must say that nothing was found.
    QTest::newRow("no match: nothing moves") << "zz" << K{} << "01" << true;
}

void TstKeyboard::findMovesToMatchingCategories() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, lands);
    QFETCH(bool, noMatch);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    Press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f->FindBar()->isVisible());
    // The keys that follow go to the focused widget, so they reach the bar only if Ctrl+F has
    // moved the focus there.
    QCOMPARE(QApplication::focusWidget(), f->FindBar()->Edit());
    Type(f->FindBar()->Edit(), typed);
    for (int key : keys)
        Press(std::abs(key), key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(CurrentCode(), lands);
    // The note must be empty when there is a match and filled when there is none; both directions
    // are checked.
    QCOMPARE(f->FindBar()->Note().isEmpty(), !noMatch);
    QVERIFY(f->IsShowing()); // F3 in the bar finds; it does not close the window
    QVERIFY(dialogs.shown.empty());
}

void TstKeyboard::findBarClosesAndGivesTheFocusBack() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    // A particular edit is focused first, so that Escape has to return to this one and not to some
    // default place.
    Line(f->DBEdit8)->setFocus();
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(f->FindBar()->Edit(), QStringLiteral("AC"));
    Press(Qt::Key_Escape);
    QVERIFY(!f->FindBar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), Line(f->DBEdit8));
    // The search moved to AC4, and closing the bar keeps that category current: Escape gives back
    // the focus, not the earlier row.
    QCOMPARE(Line(f->DBEdit8)->text().trimmed(), QStringLiteral("菸酒"));
    QVERIFY(f->IsShowing());
}

// The bar keeps what it read only while the rows stay as they were: a name saved since
// is found, the old one no more.
void TstKeyboard::findSeesWhatWasSavedSince() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(f->FindBar()->Edit(), QStringLiteral("免稅"));
    QCOMPARE(CurrentCode(), QStringLiteral("02"));
    Press(Qt::Key_Escape);
    // Ends on the first category, so that finding the new name has to move from 01 back to 02.
    for (const char* step : {"modify", "DBEdit8=新名字", "save", "first"})
        Perform(QString::fromUtf8(step));
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(f->FindBar()->Edit(), QStringLiteral("新名"));
    QCOMPARE(CurrentCode(), QStringLiteral("02"));
    Perform(QStringLiteral("first"));
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(f->FindBar()->Edit(), QStringLiteral("免稅"));
    // Category 02 still has 免稅 in its names 免稅批發 and 免稅零售. Expecting no match therefore also fixes
    // that the find does not look at those two columns.
    QCOMPARE(CurrentCode(), QStringLiteral("01"));
    QVERIFY(!f->FindBar()->Note().isEmpty());
    QVERIFY(dialogs.shown.empty());
}

void TstKeyboard::positionFollowsTheCurrentCategory() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    QCOMPARE(f->PositionText(), QStringLiteral("Row 1 of 4"));
    Perform(QStringLiteral("last"));
    QCOMPARE(f->PositionText(), QStringLiteral("Row 4 of 4"));
    Perform(QStringLiteral("delete"));
    // Deleting the last row makes the one before it current, and the total drops with it.
    QCOMPARE(f->PositionText(), QStringLiteral("Row 3 of 3"));
    Perform(QStringLiteral("new"));
    // The new row is counted before it is saved. It takes place 3, ahead of the row that was
    // current, instead of being appended as row 4.
    QCOMPARE(f->PositionText(), QStringLiteral("Row 3 of 4"));
}

int main(int argc, char** argv) {
    // The application object has to exist before a widget is created, so it comes before the tests
    // run.
    TApplication app(argc, argv);
    TstKeyboard tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_keyboard.moc"
