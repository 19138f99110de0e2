// The window at the edges of working together and of typing: what the status line says
// happened, a category another user is saving at this moment, rows left stale by another
// user's delete, text a column cannot hold as typed, and the questions whose Enter must
// keep the user's work.

#include "tests/app/AppTestKit.h"

#include "platform/controls/TApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTimer>

using apptest::Click;
using apptest::CodesAndNames;
using apptest::Line;
using apptest::Perform;
using apptest::Row;
using apptest::TDialogRecorder;
using apptest::TestDatabase;
using apptest::Type;
using apptest::WindowRows;

namespace {

const std::vector<Row> kRows = {
    {"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"},
    {"02", "免稅", "A02", "免稅批發", "", "B02", "免稅零售", ""},
    {"03", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
};

void Steps(const QStringList& Steps) {
    for (const QString& step : Steps) {
        Perform(step);
        if (QTest::currentTestFailed()) return;
    }
}

// Pastes Text into the edit as Ctrl+V does, replacing what it shows.
void Paste(TDBEdit* Edit, const QString& Text) {
    QLineEdit* line = Line(Edit);
    line->setFocus();
    line->selectAll();
    QGuiApplication::clipboard()->setText(Text);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class TstEdges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        RegisterFirebirdDriver();
        RegisterMorvaneClasses();
    }
    void cleanup() {
        delete FormMorvane;
        FormMorvane = nullptr;
        db.reset();
    }
    void statusLineTellsWhatHappened_data();
    void statusLineTellsWhatHappened();
    void renamedCategoryIsFoundByWhatIdentifiesIt_data();
    void renamedCategoryIsFoundByWhatIdentifiesIt();
    void categoryBeingSavedElsewhereIsNotAConflict();
    void savedChangesAreTakenBack_data();
    void savedChangesAreTakenBack();
    void ctrlZInAnEdit_data();
    void ctrlZInAnEdit();
    void staleRowLeavesAfterASaveOfItsCode();
    void editHoldsWhatTheColumnHolds_data();
    void editHoldsWhatTheColumnHolds();
    void controlCharactersAreRefusedNamingTheField();
    void questionsThatLoseWorkKeepItOnEnter_data();
    void questionsThatLoseWorkKeepItOnEnter();

private:
    std::unique_ptr<TestDatabase> db;
};

void TstEdges::statusLineTellsWhatHappened_data() {
    QTest::addColumn<QString>("other"); // another user's change first
    QTest::addColumn<QStringList>("otherValues");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<TConflictAnswer>("answer");
    QTest::addColumn<QString>("status"); // what the status line says ("Saved" + time: prefix)
    const QString setName = "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ?";
    const QStringList editName = {"modify", "DBEdit8=我的名稱", "save"};
    QTest::newRow("own change written")
        << QString() << QStringList{} << editName << TConflictAnswer::Later << "Saved ";
    QTest::newRow("the other user's version taken")
        << setName << QStringList{"他的名稱", "01"} << editName << TConflictAnswer::TakeTheirs
        << "took the other user's version of category '01'";
    QTest::newRow("deleting what another user deleted")
        << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ?" << QStringList{"01"}
        << QStringList{"delete"} << TConflictAnswer::Later
        << "category '01' had been deleted by another user";
    QTest::newRow("a deletion kept as another user left it")
        << setName << QStringList{"他的名稱", "01"} << QStringList{"delete"}
        << TConflictAnswer::TakeTheirs << "category '01' kept as another user left it";
}

// "Saved" only when something of this user's was written; otherwise what happened.
void TstEdges::statusLineTellsWhatHappened() {
    QFETCH(QString, other);
    QFETCH(QStringList, otherValues);
    QFETCH(QStringList, steps);
    QFETCH(TConflictAnswer, answer);
    QFETCH(QString, status);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    if (!other.isEmpty()) QCOMPARE(db->Execute(other, otherValues), 1);
    const TConflictDlgHandler previous =
        SetConflictDlgHandler([answer](TConflictView&) { return answer; });
    Steps(steps);
    SetConflictDlgHandler(previous);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QVERIFY2(FormMorvane->StatusText().startsWith(status), qPrintable(FormMorvane->StatusText()));
    QCOMPARE(FormMorvane->CDS_TaxItem->ChangeCount(), 0);
    // The grid shows what the table holds.
    QCOMPARE(WindowRows(), CodesAndNames(db->TrimmedRows()));
}

void TstEdges::renamedCategoryIsFoundByWhatIdentifiesIt_data() {
    QTest::addColumn<QStringList>("others"); // statements another user commits, in order
    QTest::addColumn<QString>("theirCode");  // the code the dialog names as the new one
    QTest::addColumn<QString>("expect");     // exactly one row meets it afterwards
    QTest::newRow("renamed, and its name changed too")
        << QStringList{"UPDATE NTAX_ITEM SET TAX_ITEM_NO = '01X', TAX_ITEM_NAME = '他的' WHERE "
                       "TAX_ITEM_NO = '01'"}
        << "01X"
        << "TAX_ITEM_NO = '01X' AND TAX_ITEM_NAME = '我的名稱' AND PER_A = '05'";
    QTest::newRow("renamed, and its old code given to a new category")
        << QStringList{"UPDATE NTAX_ITEM SET TAX_ITEM_NO = '01R' WHERE TAX_ITEM_NO = '01'",
                       "INSERT INTO NTAX_ITEM VALUES ('01', '新類別', 'A99', '新批發', '07', "
                       "'B99', "
                       "'新零售', '08')"}
        << "01R"
        << "TAX_ITEM_NO = '01R' AND TAX_ITEM_NAME = '我的名稱' AND TAX_ITEM_NO_A = 'A01'";
}

// A category another user renamed is found under its new code even when more than
// the code changed, and never mistaken for a new category that took its old code:
// Enter merges into the category itself, and the stranger stays as it is.
void TstEdges::renamedCategoryIsFoundByWhatIdentifiesIt() {
    QFETCH(QStringList, others);
    QFETCH(QString, theirCode);
    QFETCH(QString, expect);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    for (const QString& sql : others)
        QCOMPARE(db->Execute(sql, {}), 1);
    std::vector<std::pair<TConflictCase, QString>> seen; // the case and the code now
    const TConflictDlgHandler previous = SetConflictDlgHandler([&](TConflictView& View) {
        seen.emplace_back(View.Conflict->Case(), View.TheirCode);
        return ChoicesFor(View.Conflict->Case()).Default;
    });
    Steps({"modify", "DBEdit8=我的名稱", "save"});
    SetConflictDlgHandler(previous);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(int(seen[0].first), int(TConflictCase::Renamed));
    QCOMPARE(seen[0].second, theirCode);
    QCOMPARE(db->Count(expect, {}), 1);
    QCOMPARE(int(db->TrimmedRows().size()), 3 + int(others.size()) - 1);
    if (others.size() > 1) // the new category keeps what it was given
        QCOMPARE(db->Count(QStringLiteral("TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = '新類別'"), {}),
                 1);
}

void TstEdges::savedChangesAreTakenBack_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("other"); // another user's change after the steps
    QTest::addColumn<int>("takeBacks"); // Ctrl+Z presses
    QTest::addColumn<QStringList>("database");
    QTest::addColumn<int>("asked"); // conflict dialogs, each answered with Enter
    QTest::addColumn<int>("pending");
    const QStringList start = {"01|應稅", "02|免稅", "03|零稅率"};
    QTest::newRow("a change") << QStringList{"modify", "DBEdit8=我的名稱", "save"} << QString() << 1
                              << start << 0 << 0;
    QTest::newRow("a deletion") << QStringList{"next", "delete"} << QString() << 1 << start << 0
                                << 0;
    QTest::newRow("a new category")
        << QStringList{"new", "DBEdit7=04", "DBEdit8=新的", "DBEdit1=A4", "DBEdit4=B4", "save"}
        << QString() << 1 << start << 0 << 0;
    QTest::newRow("two saves, newest first")
        << QStringList{"modify", "DBEdit8=我的名稱", "save", "next", "delete"} << QString() << 2
        << start << 0 << 0;
    QTest::newRow("only the newest of two")
        << QStringList{"modify", "DBEdit8=我的名稱", "save", "next", "delete"} << QString() << 1
        << QStringList{"01|我的名稱", "02|免稅", "03|零稅率"} << 0 << 0;
    // Another user changed the category since: asked, merged by Enter (their field kept).
    QTest::newRow("changed by another user since")
        << QStringList{"modify", "DBEdit8=我的名稱", "save"}
        << "UPDATE NTAX_ITEM SET PER_A = '33' WHERE TAX_ITEM_NO = '01'" << 1 << start << 1 << 0;
    // Deleted since: asked; Enter keeps the take-back waiting, nothing is written.
    QTest::newRow("deleted by another user since")
        << QStringList{"modify", "DBEdit8=我的名稱", "save"}
        << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '01'" << 1
        << QStringList{"02|免稅", "03|零稅率"} << 1 << 1;
}

// Ctrl+Z takes back this user's saves, newest first, written as any save is: a change
// another user made since is asked about, never overwritten unseen.
void TstEdges::savedChangesAreTakenBack() {
    QFETCH(QStringList, steps);
    QFETCH(QString, other);
    QFETCH(int, takeBacks);
    QFETCH(QStringList, database);
    QFETCH(int, asked);
    QFETCH(int, pending);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    Steps(steps);
    if (!other.isEmpty()) QCOMPARE(db->Execute(other, {}), 1);
    std::vector<QString> read; // the name as read, in each dialog
    const TConflictDlgHandler previous = SetConflictDlgHandler([&](TConflictView& View) {
        read.push_back(View.Read.value(1).trimmed());
        return ChoicesFor(View.Conflict->Case()).Default;
    });
    f->DBGrid1->View()->setFocus();
    for (int i = 0; i < takeBacks; ++i)
        QTest::keyClick(f->DBGrid1->View(), Qt::Key_Z, Qt::ControlModifier);
    SetConflictDlgHandler(previous);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(CodesAndNames(db->TrimmedRows()), database);
    QCOMPARE(int(read.size()), asked);
    if (asked) // "as read" is the category as this user saved it
        QCOMPARE(read[0], QStringLiteral("我的名稱"));
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), pending);
    if (other.startsWith(QLatin1String("UPDATE"))) // their field is kept
        QCOMPARE(db->Count(QStringLiteral("TAX_ITEM_NO = '01' AND PER_A = '33'"), {}), 1);
    if (asked == 0) {
        QVERIFY2(f->StatusText().startsWith(QLatin1String("Taken back: ")),
                 qPrintable(f->StatusText()));
        if (database.first() == QLatin1String("01|應稅")) // every column back as it was
            QCOMPARE(db->TrimmedRows()[0],
                     (Row{"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"}));
    }
}

// Ctrl+Z in an edit: while the window browses it takes back the last save, as in the
// list; while a category is being changed it undoes the typing and saves nothing.
void TstEdges::ctrlZInAnEdit_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");  // the name the edit shows afterwards
    QTest::addColumn<QString>("stored"); // the name the database holds afterwards
    QTest::newRow("browsing after a save: taken back")
        << QStringList{"modify", "DBEdit8=我的名稱", "save"} << "應稅"
        << "應稅";
    QTest::newRow("changing: the typing undone")
        << QStringList{"modify", "DBEdit8=我的名稱", "save", "modify", "DBEdit8=再改"} << "我的名稱"
        << "我的名稱";
}

void TstEdges::ctrlZInAnEdit() {
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    Steps(steps);
    QLineEdit* name = Line(f->DBEdit8);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(name->text().trimmed(), shown);
    QCOMPARE(db->TrimmedRows()[0].value(1), stored);
}

// Another user's transaction holds the category: the save says so, keeps the change
// and writes it once the other user is done; no conflict dialog, no loop.
void TstEdges::categoryBeingSavedElsewhereIsNotAConflict() {
    db = std::make_unique<TestDatabase>(kRows);
    db->SetWaitOnLocks(false);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    std::unique_ptr<db::Attachment> other = db->Attach();
    std::unique_ptr<db::Transaction> holding = other->StartTransaction();
    QCOMPARE(holding->Execute(QStringLiteral("UPDATE NTAX_ITEM SET PER_A = '09' WHERE "
                                             "TAX_ITEM_NO = '01'"),
                              {}),
             1);
    Steps({"modify", "DBEdit8=我的名稱", "save"});
    QCOMPARE(dialogs.conflicts, 0);
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].Type, mtError);
    QVERIFY2(dialogs.shown[0].Msg.startsWith(QStringLiteral(
                 "Another user is saving the change to 稅類別代號 '01' at this moment")),
             qPrintable(dialogs.shown[0].Msg));
    QVERIFY2(dialogs.shown[0].Msg.contains(QStringLiteral("click 修改 and then 儲存")),
             qPrintable(dialogs.shown[0].Msg));
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 1);
    QCOMPARE(f->StatusText(), QStringLiteral("1 change(s) not saved: another user is saving the "
                                             "same category right now (01)"));

    holding->Commit();
    other->Detach();
    Steps({"modify", "save"});
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.conflicts, 1); // the other user's committed change meets this one now
}

// Another user deleted 02 and this user, still showing it, adds a new 02: once saved,
// the window shows 02 once, and deleting it deletes the one just made.
void TstEdges::staleRowLeavesAfterASaveOfItsCode() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    QCOMPARE(db->Execute(QStringLiteral("DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '02'"), {}), 1);
    Steps({"new", "DBEdit7=02", "DBEdit8=新的", "DBEdit1=A09", "DBEdit4=B09", "save"});
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(WindowRows(), (QStringList{"01|應稅", "02|新的", "03|零稅率"}));
    Steps({"grid:02", "delete"});
    QVERIFY2(dialogs.shown.empty() && dialogs.conflicts == 0,
             qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(CodesAndNames(db->TrimmedRows()), (QStringList{"01|應稅", "03|零稅率"}));
    QCOMPARE(WindowRows(), CodesAndNames(db->TrimmedRows()));
}

void TstEdges::editHoldsWhatTheColumnHolds_data() {
    QTest::addColumn<QString>("charset");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<int>("fits"); // Chinese characters the 30-long name column holds
    QTest::newRow("BIG_5 column: 30 characters, typed") << "BIG_5" << false << 30;
    QTest::newRow("BIG_5 column: 30 characters, pasted") << "BIG_5" << true << 30;
    QTest::newRow("NONE column of Big5 bytes: 15 characters, typed") << "NONE" << false << 15;
    QTest::newRow("NONE column of Big5 bytes: 15 characters, pasted") << "NONE" << true << 15;
}

// The name edit takes as much as the column holds in its own encoding, whether typed
// or pasted; the save then goes through and later saves are not blocked.
void TstEdges::editHoldsWhatTheColumnHolds() {
    QFETCH(QString, charset);
    QFETCH(bool, paste);
    QFETCH(int, fits);
    db = std::make_unique<TestDatabase>(kRows, charset);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    const QString tooLong = QString(fits + 3, QChar(0x7A05)); // 稅
    Perform(QStringLiteral("modify"));
    if (paste) {
        Paste(f->DBEdit8, tooLong);
    } else {
        Line(f->DBEdit8)->setFocus();
        Line(f->DBEdit8)->selectAll();
        Type(Line(f->DBEdit8), tooLong);
    }
    if (paste) {
        // Too long to paste: refused whole, the edit as it was; what fits is taken.
        QCOMPARE(Line(f->DBEdit8)->text().trimmed(), QStringLiteral("應稅"));
        Paste(f->DBEdit8, QString(fits, QChar(0x7A05)));
    }
    QCOMPARE(Line(f->DBEdit8)->text().trimmed().size(), fits);
    Perform(QStringLiteral("save"));
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
    QCOMPARE(db->TrimmedRows()[0][1], QString(fits, QChar(0x7A05)));
    Steps({"next", "modify", "DBEdit8=後來的", "save"});
    QCOMPARE(db->TrimmedRows()[1][1], QStringLiteral("後來的"));
}

// A control character pasted into an edit is refused naming the field; nothing is
// written and nothing waits.
void TstEdges::controlCharactersAreRefusedNamingTheField() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    Perform(QStringLiteral("modify"));
    Paste(f->DBEdit8, QStringLiteral("名\u001B稱"));
    Perform(QStringLiteral("save"));
    QVERIFY(!dialogs.shown.empty());
    QVERIFY2(dialogs.shown[0].Msg.contains(QStringLiteral("'稅類別名稱'")) &&
                 dialogs.shown[0].Msg.contains(QLatin1String("control characters")),
             qPrintable(dialogs.shown[0].Msg));
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
    QCOMPARE(db->TrimmedRows()[0][1], QStringLiteral("應稅"));
}

void TstEdges::questionsThatLoseWorkKeepItOnEnter_data() {
    QTest::addColumn<int>("defaultButton"); // 0: the box's own choice
    QTest::addColumn<int>("enterGives");
    QTest::newRow("the box's own default is OK") << 0 << int(mrOk);
    QTest::newRow("Cancel named the default") << int(mbCancel) << int(mrCancel);
}

// The real message box, answered with Enter: a question that names its safe answer
// gets it from Enter. The close question and the restore question name Cancel.
void TstEdges::questionsThatLoseWorkKeepItOnEnter() {
    QFETCH(int, defaultButton);
    QFETCH(int, enterGives);
    bool pressed = false;
    QTimer::singleShot(100, [&pressed] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            QTest::keyClick(box, Qt::Key_Return);
            pressed = true;
        }
    });
    const TModalResult answer =
        DefaultMessageDlg(QStringLiteral("Close the window and lose them?"), mtWarning,
                          TMsgDlgButtons(mbOK) | mbCancel, 0, TMsgDlgBtn(defaultButton));
    QVERIFY(pressed);
    QCOMPARE(int(answer), enterGives);
}

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstEdges tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_edges.moc"
