// The window's rows are the table's, at the edges where clerks meet: the open window and
// another clerk's SQL on the loopback server, one script per case. A script's steps are
// the user's (toolbar keys, "DBEditN=text", "tab", "grid:CODE", "ctrlz", "find:text"), the
// other clerk's ("sql:statement", committed at once), the answers to come
// ("answer:later" or "answer:enter" for conflicts, "reply:no" or "reply:yes" for message
// boxes, "whileasked:statement" for the other clerk to run while the next box is open), and
// checks, which start with "=":
//   =same            the rows shown, every column, in order, become the table's
//   =table:A|B,...   the table holds these codes, in order
//   =status:text     the status line comes to contain text
//   =asked:text      a message box contained text
//   =conflict:Case   the last conflict asked about was of this case (its code now after /)
//   =editing         the category is still being changed
//   =current:CODE    the category shown is CODE
// A clerk takes a moment between steps and reads a dialog before answering it: the
// window goes on taking other clerks' saves meanwhile, as it does.

#include "tests/app/AppTestKit.h"

#include "app/FindBar.h"
#include "platform/controls/TApplication.h"
#include "platform/data/TField.h"
#include "tests/firebird/FbTestSupport.h"

#include <QApplication>

using apptest::Perform;
using apptest::Row;
using apptest::TDialogRecorder;
using apptest::Type;
using ntaxtest::TestDatabase;

namespace {

// Sorted by code, the order in which the scripts list the codes. Codes such as 04, 08 and 10 are
// left free for inserts and renames, and the last column, PER_B, differs from the values the
// scripts write, such as 10 against 25 for category 12.
const std::vector<Row> kRows = {
    {"02", "免稅", "A02", "免稅批發", "10", "B02", "免稅零售", "15"},
    {"03", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
    {"05", "其他", "A05", "其他批發", "30", "B05", "其他零售", "35"},
    {"06", "特種", "A06", "特種批發", "20", "B06", "特種零售", "25"},
    {"09", "農產", "A09", "農產批發", "15", "B09", "農產零售", "10"},
    {"12", "勞務", "A12", "勞務批發", "40", "B12", "勞務零售", "10"},
};

// Long enough for a loaded machine; live updates show a change within about a second.
constexpr int kSeenWithinMs = 10000;
// A clerk's moment between two steps, and before answering a dialog.
constexpr int kMomentMs = 300;
// Longer than the step pause, so that another clerk's change has time to reach the window while a
// dialog is still open. It is spent in qWait, which keeps events running.
constexpr int kReadingMs = 1000;

// Every column of every row the window shows, in its order, trimmed.
std::vector<Row> ShownRows() {
    // Reads the dataset behind the grid by row and field number, so the result covers columns the
    // grid might not show.
    TClientDataSet* cds = FormMorvane->CDS_TaxItem;
    std::vector<Row> rows;
    for (int r = 0; r < cds->RowCount(); ++r) {
        Row row;
        for (int f = 0; f < cds->FieldCount(); ++f) {
            const QVariant v = cds->FieldValueAt(r, cds->Fields(f));
            // NULL becomes an empty string and padding is cut off, so that only real differences
            // from the table's trimmed rows count.
            row << (v.isNull() ? QString() : v.toString().trimmed());
        }
        rows.push_back(row);
    }
    return rows;
}

// Makes one string with a line per row, such as "02|免稅|A02|...", so a failed comparison prints
// both tables in full and also catches a wrong order.
QString Show(const std::vector<Row>& Rows) {
    QStringList out;
    for (const Row& r : Rows)
        out << r.join(u'|');
    return out.join(u'\n');
}

QString CaseName(TConflictCase Case) {
    // Indexed by the enum's number, so the names must follow the order of TConflictCase, and a
    // case added there needs its name here.
    static const char* names[] = {"Changed",         "Renamed",         "Gone",
                                  "DeletingChanged", "DeletingRenamed", "DeletingGone"};
    return QString::fromLatin1(names[int(Case)]);
}

} // namespace

// One test function runs all the scripts. Each data row gets its own database and window, which
// cleanup takes down, so a script can rename or delete what it likes without touching the next.
class TstPicture : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TestDatabase> FDb;

private Q_SLOTS:
    void initTestCase() {
        SKIP_WITHOUT_SERVER();
        RegisterFirebirdDriver();
        RegisterMorvaneClasses();
    }
    void cleanup() {
        // The window goes first because it works on the database, and the database goes before the
        // directory its file is in. The pointer is cleared because delete leaves it set.
        delete FormMorvane;
        FormMorvane = nullptr;
        FDb.reset();
        FDir.reset();
    }

    void windowShowsTheTable_data();
    void windowShowsTheTable();
};

void TstPicture::windowShowsTheTable_data() {
    QTest::addColumn<QStringList>("script");
    // The code becomes 06N here while PER_B goes from 25 to 33 elsewhere. The default answer must
    // leave a single row 06N, not 06 beside it, and the delete must then find that row under its
    // new code.
    QTest::newRow("1. a merged code change leaves one row, and deleting it deletes it")
        << QStringList{"grid:06",
                       "modify",
                       "DBEdit7=06N",
                       "tab",
                       "sql:UPDATE NTAX_ITEM SET PER_B = '33' WHERE TAX_ITEM_NO = '06'",
                       "answer:enter",
                       "save",
                       "=conflict:Changed",
                       "=table:02,03,05,06N,09,12",
                       "=same",
                       "grid:06N",
                       "delete",
                       "=table:02,03,05,09,12",
                       "=same"};
    // The answer "later" leaves the typed name pending. Discarding it must bring up PER_B 25, not
    // the 10 the window read when it opened.
    QTest::newRow("2. a change decided later and discarded shows the other clerk's values")
        << QStringList{"grid:12",
                       "modify",
                       "DBEdit8=我的名稱",
                       "sql:UPDATE NTAX_ITEM SET PER_B = '25' WHERE TAX_ITEM_NO = '12'",
                       "answer:later",
                       "save",
                       "modify",
                       "restore",
                       "=same"};
    // The first save reaches the table, so here it is the undo that meets the conflict. After
    // discarding, the typed name stays, because the table holds it, together with PER_B 25.
    QTest::newRow("2. a take-back decided later and discarded shows the table too")
        << QStringList{"grid:12",
                       "modify",
                       "DBEdit8=我的名稱",
                       "save",
                       "sql:UPDATE NTAX_ITEM SET PER_B = '25' WHERE TAX_ITEM_NO = '12'",
                       "answer:later",
                       "ctrlz",
                       "=conflict:Changed",
                       "modify",
                       "restore",
                       "=same"};
    // The search text occurs in the name of 03 while 02 has a half-typed name. Moving to the match
    // would end the edit, so the dataset must still be editing.
    QTest::newRow("3. the find bar does not save half-typed work") << QStringList{
        "grid:02", "modify", "DBEdit8=半", "find:零", "=editing", "=table:02,03,05,06,09,12"};
    // Code 02 moves from the first place to the last as 16A, and 04 has to land between 03 and 05,
    // so adding changed rows at the end would fail.
    QTest::newRow("4. another clerk's rename and insert keep the code order") << QStringList{
        "sql:UPDATE NTAX_ITEM SET TAX_ITEM_NO = '16A' WHERE TAX_ITEM_NO = '02'", "=same",
        "sql:INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NO_A, TAX_ITEM_NO_B) "
        "VALUES ('04', 'A04', 'B04')",
        "=same"};
    QTest::newRow("5. taking back a change of a category renamed since asks under its new code")
        << QStringList{"grid:09",
                       "modify",
                       "DBEdit8=我的名稱",
                       "save",
                       "sql:UPDATE NTAX_ITEM SET TAX_ITEM_NO = '09R' WHERE TAX_ITEM_NO = '09'",
                       "=same",
                       "answer:enter",
                       "ctrlz",
                       "=conflict:Renamed/09R",
                       "=table:02,03,05,06,09R,12",
                       "=same"};
    // The undo would need code 03 back, but a new category has it. The row in the table must stay
    // as the other clerk wrote it, and the status line gives its name.
    QTest::newRow("5. taking back a delete whose code was reused names the category using it")
        << QStringList{"grid:03",
                       "delete",
                       "sql:INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME, TAX_ITEM_NO_A, "
                       "TAX_ITEM_NO_B) VALUES ('03', '新零稅', 'A33', 'B33')",
                       "=same",
                       "ctrlz",
                       "=status:the code '03' is now used by the category '新零稅'",
                       "=same"};
    // The typed code is 05N but the table still has 05, so the other clerk's change can only be
    // matched through the stored code, not the one in the edit.
    QTest::newRow("6. a typed new code still hears of the category being changed")
        << QStringList{"grid:05",
                       "modify",
                       "DBEdit7=05N",
                       "tab",
                       "sql:UPDATE NTAX_ITEM SET PER_B = '44' WHERE TAX_ITEM_NO = '05'",
                       "=status:Another user has just changed the category you are editing",
                       "=editing"};
    QTest::newRow("6. the category being changed deleted elsewhere is called deleted")
        << QStringList{"grid:05",
                       "modify",
                       "DBEdit8=我的名稱",
                       "sql:DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '05'",
                       "=status:Another user has just deleted the category you are editing",
                       "answer:later",
                       "save",
                       "=conflict:Gone"};
    QTest::newRow("7. Ctrl+Z with nothing to take back says so")
        << QStringList{"ctrlz", "=status:Nothing to take back"};
    // The first save types code 02, which another row already has. The other clerk's statements
    // then aim at the same three categories, and one restore has to drop all that is waiting.
    QTest::newRow("8. discarding waiting changes shows what the table holds") << QStringList{
        "grid:03",
        "modify",
        "DBEdit7=02",
        "save",
        "grid:05",
        "delete",
        "grid:06",
        "modify",
        "DBEdit8=我的名稱",
        "save",
        "sql:DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '03'",
        "sql:UPDATE NTAX_ITEM SET TAX_ITEM_NO = '08' WHERE TAX_ITEM_NO = '05'",
        "sql:UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '他的名稱' WHERE TAX_ITEM_NO = '06'",
        "modify",
        "restore",
        "=same"};
    // Once 05 is gone, 06 stands where the clerk was pointing. The answer no must leave it, so the
    // table lacks only 05.
    QTest::newRow("9. a row that just took the place of a deleted one is not deleted unasked")
        << QStringList{"grid:05",
                       "sql:DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '05'",
                       "=same",
                       "reply:no",
                       "delete",
                       "=asked:is shown in its place. Delete it?",
                       "=table:02,03,06,09,12",
                       "=same"};
    QTest::newRow("9. a row another clerk just changed is not deleted unasked")
        << QStringList{"grid:06",
                       "sql:UPDATE NTAX_ITEM SET PER_A = '21' WHERE TAX_ITEM_NO = '06'",
                       "=same",
                       "reply:no",
                       "delete",
                       "=asked:was just changed by another user. Delete it?",
                       "=table:02,03,05,06,09,12"};
    // The clerk agrees, but 06 disappears while the box is open and 09 moves up. The yes was meant
    // for 06, so 09 must still be in the table.
    QTest::newRow("9. a delete asked about deletes nothing once the list changed meanwhile")
        << QStringList{"grid:06",
                       "sql:UPDATE NTAX_ITEM SET PER_A = '21' WHERE TAX_ITEM_NO = '06'",
                       "=same",
                       "reply:yes",
                       "whileasked:DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '06'",
                       "delete",
                       "=status:Nothing deleted",
                       "=table:02,03,05,09,12",
                       "=same"};
    // The row moves from second place to between 09 and 12, and the window has to follow it. The
    // =same step waits for the change to arrive, which =current does not do.
    QTest::newRow("4. the category shown, renamed by another clerk, stays shown under its new code")
        << QStringList{"grid:03",
                       "sql:UPDATE NTAX_ITEM SET TAX_ITEM_NO = '10' WHERE TAX_ITEM_NO = '03'",
                       "=same", "=current:10", "=status:saved by another user: 10"};
    QTest::newRow("10. saving with nothing changed says so and writes nothing") << QStringList{
        "grid:03", "modify", "save", "=status:Nothing was changed", "=table:02,03,05,06,09,12"};
}

void TstPicture::windowShowsTheTable() {
    QFETCH(QStringList, script);
    FDir = fbtest::ScratchDir();
    VERIFY_STEP(
        [&] { FDb = std::make_unique<TestDatabase>(fbtest::ServerParams(), kRows, FDir->path()); });
    TDialogRecorder dialogs;
    // Read by the handler at the time a conflict comes up, so an "answer:" step must stand before
    // the step that causes it. It holds for later conflicts too, until changed.
    TConflictAnswer next = TConflictAnswer::Later;
    QString lastCase;
    const TConflictDlgHandler previous = SetConflictDlgHandler([&](TConflictView& View) {
        ++dialogs.conflicts;
        QTest::qWait(kReadingMs);
        // Read after the wait, so that a change arriving while the dialog is open is reflected in
        // what =conflict compares. For a rename the new code is added, giving for example
        // "Renamed/09R".
        lastCase = CaseName(View.Conflict->Case());
        if (View.Conflict->Case() == TConflictCase::Renamed) lastCase += u'/' + View.TheirCode;
        // Anything but Later means pressing Enter, so the case's own default is returned, whatever
        // next holds.
        return next == TConflictAnswer::Later ? next : ChoicesFor(View.Conflict->Case()).Default;
    });
    // A failed check returns from the middle of the script, and the handler refers to local
    // variables, so it has to be taken out on each way out of the function.
    const auto restore = qScopeGuard([&] { SetConflictDlgHandler(previous); });
    OPEN_WINDOW();
    // The scripts change the table from outside at once; a change made before the window listens
    // might not be noticed.
    QTRY_VERIFY(FormMorvane->LiveUpdates());
    TFormMorvane* f = FormMorvane;
    for (const QString& step : script) {
        // Takes all that follows the first colon, later colons included: "=status:saved by another
        // user: 10" gives "saved by another user: 10". A step without a colon gives an empty
        // string.
        const QString arg = step.section(u':', 1);
        if (step.startsWith(QLatin1String("sql:"))) {
            VERIFY_STEP([&] { FDb->Execute(arg, {}); });
        } else if (step.startsWith(QLatin1String("answer:"))) {
            next = arg == QLatin1String("later") ? TConflictAnswer::Later
                                                 : TConflictAnswer::SaveMerged;
        } else if (step.startsWith(QLatin1String("reply:"))) {
            // These results are for message boxes; conflicts take theirs from next. A word other
            // than no or yes answers OK.
            dialogs.SetAnswer(arg == QLatin1String("no")    ? mrNo
                              : arg == QLatin1String("yes") ? mrYes
                                                            : mrOk);
        } else if (step.startsWith(QLatin1String("whileasked:"))) {
            // Once, for the next box shown.
            dialogs.WhileShown = [&, sql = std::make_shared<QString>(arg)] {
                if (sql->isEmpty()) return;
                // Emptied before the statement runs, because the wait below handles events and
                // could bring the callback round again. The string is shared, so copies of the
                // callback see it emptied too.
                const QString statement = std::exchange(*sql, QString());
                VERIFY_STEP([&] { FDb->Execute(statement, {}); });
                QTest::qWait(kReadingMs);
            };
        } else if (step == QLatin1String("ctrlz")) {
            // In a text edit Ctrl+Z would undo typing, so the grid gets the focus and the key to
            // reach the window's own take-back.
            f->DBGrid1->View()->setFocus();
            QTest::keyClick(f->DBGrid1->View(), Qt::Key_Z, Qt::ControlModifier);
        } else if (step == QLatin1String("tab")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else if (step.startsWith(QLatin1String("find:"))) {
            QTest::keyClick(f->Widget(), Qt::Key_F, Qt::ControlModifier);
            Type(f->FindBar()->Edit(), arg);
        } else if (step == QLatin1String("=same")) {
            // Both sides are read again on each try, so the comparison is with the table as it is
            // at that moment, and a slow live update passes as long as it arrives in time.
            QTRY_COMPARE_WITH_TIMEOUT(Show(ShownRows()), Show(FDb->TrimmedRows()), kSeenWithinMs);
        } else if (step.startsWith(QLatin1String("=table:"))) {
            QStringList codes;
            for (const Row& r : FDb->TrimmedRows())
                codes << r[0];
            // Compared once, without waiting: this reads the table itself, which a finished save
            // or delete has already reached.
            QCOMPARE(codes.join(u','), arg);
        } else if (step.startsWith(QLatin1String("=status:"))) {
            QTRY_VERIFY2_WITH_TIMEOUT(f->StatusText().contains(arg), qPrintable(f->StatusText()),
                                      kSeenWithinMs);
        } else if (step.startsWith(QLatin1String("=asked:"))) {
            // Looks through the messages of all boxes recorded in this script, not just the last.
            QVERIFY2(dialogs.Messages().join(u'\n').contains(arg),
                     qPrintable(dialogs.Messages().join(u'\n')));
        } else if (step.startsWith(QLatin1String("=conflict:"))) {
            QCOMPARE(lastCase, arg);
        } else if (step.startsWith(QLatin1String("=current:"))) {
            QCOMPARE(f->CDS_TaxItemTAX_ITEM_NO->AsString().trimmed(), arg);
        } else if (step == QLatin1String("=editing")) {
            QCOMPARE(f->CDS_TaxItem->State(), dsEdit);
        } else {
            Perform(step);
        }
        // Only actions are followed by a pause; checks run straight after one another, and those
        // that depend on live updates do their own waiting.
        if (!step.startsWith(u'=')) QTest::qWait(kMomentMs);
        // A check that fails inside a helper such as Perform returns from that helper alone, so
        // the loop has to ask. Stopping here keeps later steps from running on a wrong state and
        // names the step that failed.
        if (QTest::currentTestFailed()) {
            qWarning("at step %s; status: %s", qPrintable(step), qPrintable(f->StatusText()));
            return;
        }
    }
}

int main(int argc, char** argv) {
    // The application object has to exist before a case opens the window, since Qt widgets cannot
    // be created without one.
    TApplication app(argc, argv);
    TstPicture tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_picture.moc"
