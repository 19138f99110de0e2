// The record toolbar of the real window against a real embedded database: the buttons
// as the stored description sets them up, which of them are enabled in each situation,
// what clicking them writes to the database (seen through a second connection), how a
// refused change is reported and thrown away, holding previous and next, and the close
// button.

#include "AppTestKit.h"

#include "app/ConflictDialog.h"
#include "app/FrmMorvane.h"
#include "dbbuttons/DBSBtn.h"
#include "platform/classes/FormWriter.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/controls/TPanel.h"
#include "platform/controls/TSpeedButton.h"
#include "platform/controls/TTimer.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <QAccessible>
#include <QBrush>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <algorithm>

using apptest::Button;
using apptest::Click;
using apptest::CodesAndNames;
using apptest::EnabledButtons;
using apptest::kButtonKeys;
using apptest::kButtonNames;
using apptest::Line;
using apptest::Perform;
using apptest::Row;
using apptest::RowMarks;
using apptest::TDialogRecorder;
using apptest::TestDatabase;
using apptest::WindowRows;

namespace {

const std::vector<Row> kRows = {
    {"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"},
    {"02", "免稅", "A02", "免稅批發", "", "B02", "免稅零售", ""},
    {"03", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
};

// Count categories "01".."nn".
std::vector<Row> Categories(int Count) {
    std::vector<Row> rows;
    for (int i = 1; i <= Count; ++i) {
        const QString n = QString::number(i).rightJustified(2, QLatin1Char('0'));
        rows.push_back({n, QStringLiteral("類別") + n, QStringLiteral("A") + n, QString(),
                        QString(), QStringLiteral("B") + n, QString(), QString()});
    }
    return rows;
}

// A change made by another user, on a connection of its own.
void ExecuteElsewhere(const TestDatabase& Db, const QString& Sql, const QStringList& Values) {
    const int64_t rows = Db.Execute(Sql, Values);
    if (rows != 1)
        qFatal("the other user's change touched %lld rows", static_cast<long long>(rows));
}

} // namespace

class TstToolbar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void buttonsAsStored_data();
    void buttonsAsStored();
    void storedFormKeepsGlyphsAndRuntimeEnabled();
    void enablingFollowsTheData_data();
    void enablingFollowsTheData();
    void clicksWriteTheDatabaseAtOnce_data();
    void clicksWriteTheDatabaseAtOnce();
    void refusedChangeIsReportedAndRestoreThrowsItAway_data();
    void refusedChangeIsReportedAndRestoreThrowsItAway();
    void clickedCategoryBecomesCurrent_data();
    void clickedCategoryBecomesCurrent();
    void refusalNamesItsCategoryAndWhatIsHeldBehindIt();
    void closingWithRefusedChangesAsks();
    void restoredRowsAroundTheCurrentOneClearItsFlags_data();
    void restoredRowsAroundTheCurrentOneClearItsFlags();
    void burstOfMovesIsShownOnceEventsAreProcessed_data();
    void burstOfMovesIsShownOnceEventsAreProcessed();
    void pendingChangesAreMarkedUntilWrittenOrDiscarded();
    void conflictIsResolvedFieldByField_data();
    void conflictIsResolvedFieldByField();
    void duplicateCodeNamesItsHolder();
    void holdingMovesRepeatedly_data();
    void holdingMovesRepeatedly();
    void holdingNextToTheEndStops();
    void keysOfDisabledButtonsDoNothingWhileEditing();
    void closeButtonEndsTheProgram();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();

private:
    std::unique_ptr<TestDatabase> db;
};

void TstToolbar::initTestCase() {
    RegisterFirebirdDriver();
    RegisterMorvaneClasses();
}

void TstToolbar::cleanup() {
    delete FormMorvane;
    FormMorvane = nullptr;
    db.reset();
}

void TstToolbar::buttonsAsStored_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("hintShown");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reasons");
    QTest::addColumn<QSize>("glyph");
    QTest::addColumn<int>("numGlyphs");
    QTest::addColumn<QString>("why"); // on the first of the rows, browsing; empty: enabled
    using R = TDBBDisableReason;
    auto set = [](std::initializer_list<R> Rs) { return int(DBBtnCmn::ToByte(ReasonSet(Rs))); };
    const QSize small(16, 16), pair(32, 16), arrow(15, 15);
    QTest::newRow("new") << "dbSBtnNew1" << QRect(3, 1, 45, 45) << "新增F5"
                         << "新增" << false << int(nbInsert) << set({drReadonly, drEditing})
                         << small << 1 << "";
    QTest::newRow("delete") << "dbSBtnDelete1" << QRect(48, 1, 45, 45) << "刪除F6"
                            << "刪除" << false << int(nbDelete)
                            << set({drReadonly, drEditing, drEmpty}) << small << 1 << "";
    QTest::newRow("modify") << "dbSBtnEdit" << QRect(93, 1, 45, 45) << "修改F7"
                            << "修改" << false << int(nbEdit)
                            << set({drReadonly, drEditing, drEmpty}) << small << 1 << "";
    QTest::newRow("save") << "dbSBtnSave" << QRect(138, 1, 45, 45) << "儲存F8"
                          << "儲存" << false << int(nbPost) << set({drNotEditing}) << small << 1
                          << "儲存：目前沒有編輯中的記錄";
    QTest::newRow("restore") << "dbSBtnCancel" << QRect(183, 1, 45, 45) << "還原F9"
                             << "還原" << false << int(nbCancel) << set({drNotEditing}) << small
                             << 1 << "還原：目前沒有編輯中的記錄";
    QTest::newRow("first") << "dbSBtnFirst" << QRect(228, 1, 45, 45) << "首筆"
                           << "首筆記錄" << true << int(nbFirst) << set({drBOF, drEditing, drEmpty})
                           << pair << 2 << "首筆記錄：已是第一筆記錄";
    QTest::newRow("prior") << "dbSBtnPrior" << QRect(273, 1, 45, 45) << "前筆"
                           << "前筆記錄" << true << int(nbPrior) << set({drBOF, drEditing, drEmpty})
                           << arrow << 1 << "前筆記錄：已是第一筆記錄";
    QTest::newRow("next") << "dbSBtnNext" << QRect(318, 1, 47, 45) << "次筆"
                          << "次筆記錄" << true << int(nbNext) << set({drEOF, drEditing, drEmpty})
                          << arrow << 1 << "";
    QTest::newRow("last") << "dbSBtnLast" << QRect(365, 1, 45, 45) << "末筆"
                          << "末筆記錄" << true << int(nbLast) << set({drEOF, drEditing, drEmpty})
                          << pair << 2 << "";
}

void TstToolbar::buttonsAsStored() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(bool, hintShown);
    QFETCH(int, type);
    QFETCH(int, reasons);
    QFETCH(QSize, glyph);
    QFETCH(int, numGlyphs);
    QFETCH(QString, why);
    db = std::make_unique<TestDatabase>(kRows);
    OPEN_WINDOW();
    auto* b = qobject_cast<TDBSpeedButton*>(FormMorvane->FindComponent(name));
    QVERIFY(b);
    QCOMPARE(b->Parent(), static_cast<TControl*>(FormMorvane->Panel6));
    QCOMPARE(b->BoundsRect(), bounds);
    QCOMPARE(b->Widget()->geometry(), bounds);
    QCOMPARE(b->Caption(), caption);
    QCOMPARE(b->Hint(), hint);
    QCOMPARE(b->EffectiveShowHint(), hintShown);
    // A disabled button's tool tip says why; an enabled one shows its hint, if any.
    QCOMPARE(b->Widget()->toolTip(), !b->Enabled() ? b->DisabledHint()
                                     : hintShown   ? hint
                                                   : QString());
    // In Chinese, after the button's own hint.
    QCOMPARE(b->Enabled(), why.isEmpty());
    QCOMPARE(b->DisabledHint(), why);
    QCOMPARE(int(b->DataButtonType()), type);
    QCOMPARE(int(DBBtnCmn::ToByte(b->DisableReasons())), reasons);
    QCOMPARE(b->ConfirmDelete(), type != int(nbDelete));
    QCOMPARE(b->Language(), blTraditionalChinese); // the window is Chinese
    QVERIFY(b->RuntimeEnabled());
    QCOMPARE(b->DataSource(), FormMorvane->DS_TaxItem);
    QVERIFY(b->Flat());
    QCOMPARE(b->Cursor(), Graphics::crHandPoint);
    QCOMPARE(b->Widget()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(b->Layout(), TSpeedButton::blGlyphTop);
    // The stored artwork, not a default glyph (those are 28 x 13 or 20 x 13).
    QCOMPARE(QSize(b->Glyph()->Width(), b->Glyph()->Height()), glyph);
    QCOMPARE(b->NumGlyphs(), numGlyphs);
    QVERIFY(b->GlyphCustomized());
    QVERIFY(!b->MenuItem());
    // Only the new button fixes its reading order; the others follow the panel.
    QCOMPARE(b->ParentBiDiMode(), name != QLatin1String("dbSBtnNew1"));
    QCOMPARE(b->BiDiMode(), TControl::bdLeftToRight);
}

void TstToolbar::storedFormKeepsGlyphsAndRuntimeEnabled() {
    db = std::make_unique<TestDatabase>(kRows);
    OPEN_WINDOW();
    TSpeedButton* close = FormMorvane->SpeedButtonN;
    QCOMPARE(close->BoundsRect(), QRect(413, 1, 45, 45));
    QCOMPARE(close->Caption(), QStringLiteral("關閉F3"));
    QCOMPARE(close->Hint(), QString());
    QVERIFY(close->Flat());
    QCOMPARE(close->Cursor(), Graphics::crHandPoint);
    QCOMPARE(close->Layout(), TSpeedButton::blGlyphTop);
    QCOMPARE(QSize(close->Glyph()->Width(), close->Glyph()->Height()), QSize(20, 16));
    QCOMPARE(FormMorvane->Panel6->ControlCount(), 10);
    QVERIFY(!FormMorvane->EffectiveShowHint());
    QVERIFY(!FormMorvane->Panel6->EffectiveShowHint());

    // Written back, every data-aware button keeps its glyph and its RuntimeEnabled.
    const QString written = WriteComponent(FormMorvane);
    for (const QString& name : kButtonNames) {
        const qsizetype at = written.indexOf(QStringLiteral("object %1: TDBSpeedButton").arg(name));
        QVERIFY2(at >= 0, qPrintable(name));
        const QString block =
            written.mid(at, written.indexOf(QStringLiteral("\n      end"), at) - at);
        QVERIFY2(block.contains(QStringLiteral("Glyph.Data = {")), qPrintable(block));
        QVERIFY2(block.contains(QStringLiteral("RuntimeEnabled = True")), qPrintable(block));
    }
    QVERIFY(written.contains(QStringLiteral("OnClick = SpeedButtonNClick")));
}

void TstToolbar::enablingFollowsTheData_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("enabled");
    const QStringList atFirst = {"new", "delete", "modify", "next", "last"};
    const QStringList atLast = {"new", "delete", "modify", "first", "prior"};
    const QStringList between = {"new", "delete", "modify", "first", "prior", "next", "last"};
    const QStringList editing = {"save", "restore"};
    QTest::newRow("start-up: first row, begin-of-data") << 3 << QStringList{} << atFirst;
    QTest::newRow("a middle row") << 3 << QStringList{"next"} << between;
    QTest::newRow("next onto the last row: no flag yet")
        << 3 << QStringList{"next", "next"} << between;
    QTest::newRow("next past the last row") << 3 << QStringList{"next", "next", "next"} << atLast;
    QTest::newRow("last") << 3 << QStringList{"last"} << atLast;
    QTest::newRow("prior onto the first row: no flag yet")
        << 3 << QStringList{"last", "prior", "prior"} << between;
    QTest::newRow("prior past the first row")
        << 3 << QStringList{"next", "prior", "prior"} << atFirst;
    QTest::newRow("first after moving") << 3 << QStringList{"last", "first"} << atFirst;
    QTest::newRow("one row: start-up") << 1 << QStringList{} << atFirst;
    QTest::newRow("one row: next sets end-of-data") << 1 << QStringList{"next"} << atLast;
    QTest::newRow("empty table") << 0 << QStringList{} << QStringList{"new"};
    QTest::newRow("editing") << 3 << QStringList{"modify"} << editing;
    QTest::newRow("typing into an edit starts editing")
        << 3 << QStringList{"DBEdit8=改"} << editing;
    QTest::newRow("inserting") << 3 << QStringList{"new"} << editing;
    QTest::newRow("inserting into an empty table") << 0 << QStringList{"new"} << editing;
    QTest::newRow("restore after editing at the last row")
        << 3 << QStringList{"last", "modify", "restore"} << atLast;
    QTest::newRow("save after editing a middle row")
        << 3 << QStringList{"next", "modify", "DBEdit8=改", "save"} << between;
    QTest::newRow("empty table, a category saved")
        << 0 << QStringList{"new", "DBEdit7=01", "DBEdit1=A01", "DBEdit4=B01", "save"} << between;
    QTest::newRow("the only category deleted") << 1 << QStringList{"delete"} << QStringList{"new"};
    QTest::newRow("data source inactive") << 3 << QStringList{"closeDataSet"} << QStringList{};
}

void TstToolbar::enablingFollowsTheData() {
    QFETCH(int, rows);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, enabled);
    db = std::make_unique<TestDatabase>(Categories(rows));
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    for (const QString& step : steps) {
        Perform(step);
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(EnabledButtons(), enabled);
    QVERIFY(FormMorvane->SpeedButtonN->Enabled());
}

void TstToolbar::clicksWriteTheDatabaseAtOnce_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected"); // code|name of every category afterwards
    QTest::addColumn<QString>("current");      // the code the edits show afterwards
    const QStringList before = {"01|應稅", "02|免稅", "03|零稅率"};
    QTest::newRow("add and save") << QStringList{"next",        "new",
                                                 "DBEdit7=04",  "DBEdit8=新類別",
                                                 "DBEdit1=A04", "DBEdit4=B04",
                                                 "save"}
                                  << QStringList{"01|應稅", "02|免稅", "03|零稅率", "04|新類別"}
                                  << "04";
    QTest::newRow("modify and save") << QStringList{"modify", "DBEdit8=一般應稅", "save"}
                                     << QStringList{"01|一般應稅", "02|免稅", "03|零稅率"} << "01";
    QTest::newRow("modify the code and save")
        << QStringList{"last", "modify", "DBEdit7=30", "save"}
        << QStringList{"01|應稅", "02|免稅", "30|零稅率"} << "30";
    QTest::newRow("delete") << QStringList{"next", "delete"} << QStringList{"01|應稅", "03|零稅率"}
                            << "03";
    QTest::newRow("delete the last row")
        << QStringList{"last", "delete"} << QStringList{"01|應稅", "02|免稅"} << "02";
    QTest::newRow("modify and restore")
        << QStringList{"modify", "DBEdit8=不要", "restore"} << before << "01";
    QTest::newRow("typing, then restore")
        << QStringList{"next", "DBEdit8=不要", "restore"} << before << "02";
    QTest::newRow("add and restore")
        << QStringList{"last", "new", "DBEdit7=04", "DBEdit1=A04", "DBEdit4=B04", "restore"}
        << before << "03";
    QTest::newRow("add, save, delete it")
        << QStringList{"new", "DBEdit7=00", "DBEdit1=A00", "DBEdit4=B00", "save", "delete"}
        << before << "01";
}

void TstToolbar::clicksWriteTheDatabaseAtOnce() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QString, current);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs; // delete must not ask: nothing may be shown at all
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    for (const QString& step : steps) {
        Perform(step);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(dialogs.shown.empty(),
                 qPrintable(step + QStringLiteral(": ") + dialogs.Messages().join('\n')));
        // Nothing waits to be written after a save, a delete or a restore: the database
        // already holds what the window shows.
        if (f->CDS_TaxItem->State() == dsBrowse) QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
        if (step == QLatin1String("save") || step == QLatin1String("delete"))
            QCOMPARE(CodesAndNames(db->TrimmedRows()), WindowRows());
    }
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
    QCOMPARE(CodesAndNames(db->TrimmedRows()), expected);
    QCOMPARE(WindowRows(), expected);
    QCOMPARE(Line(f->DBEdit7)->text().trimmed(), current);
    QCOMPARE(f->DBGrid1->CurrentGridRow(), f->CDS_TaxItem->RecNo() - 1);
    // The other columns travel too: the database holds exactly what the window shows.
    for (const Row& r : db->TrimmedRows())
        if (r[0] == current) {
            QCOMPARE(r[2], Line(f->DBEdit1)->text().trimmed());
            QCOMPARE(r[5], Line(f->DBEdit4)->text().trimmed());
        }
}

void TstToolbar::refusedChangeIsReportedAndRestoreThrowsItAway_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("otherUser"); // SQL run on a second connection first
    QTest::addColumn<QStringList>("otherValues");
    QTest::addColumn<QString>("message"); // words the error box must show; none: a conflict
    QTest::addColumn<QStringList>("database");
    const QStringList before = {"01|應稅", "02|免稅", "03|零稅率"};
    QTest::newRow("new category with a code in use")
        << QStringList{"new", "DBEdit7=02", "DBEdit8=重複", "DBEdit1=A09", "DBEdit4=B09", "save"}
        << QString() << QStringList{}
        << "violation of PRIMARY or UNIQUE KEY constraint \"PK_NTAX_ITEM\"" << before;
    QTest::newRow("code changed to one in use")
        << QStringList{"modify", "DBEdit7=03", "save"} << QString() << QStringList{}
        << "violation of PRIMARY or UNIQUE KEY constraint" << before;
    QTest::newRow("category changed by another user")
        << QStringList{"modify", "DBEdit8=我的名稱", "save"}
        << "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ?"
        << QStringList{"他的名稱", "01"} << QString()
        << QStringList{"01|他的名稱", "02|免稅", "03|零稅率"};
    QTest::newRow("deleting a category another user changed")
        << QStringList{"next", "delete"}
        << "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ?"
        << QStringList{"他的名稱", "02"} << QString()
        << QStringList{"01|應稅", "02|他的名稱", "03|零稅率"};
}

void TstToolbar::refusedChangeIsReportedAndRestoreThrowsItAway() {
    QFETCH(QStringList, steps);
    QFETCH(QString, otherUser);
    QFETCH(QStringList, otherValues);
    QFETCH(QString, message);
    QFETCH(QStringList, database);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    if (!otherUser.isEmpty()) ExecuteElsewhere(*db, otherUser, otherValues);
    for (const QString& step : steps) {
        Perform(step);
        if (QTest::currentTestFailed()) return;
    }
    // The refusal reaches the error box in the database's (or the data layer's) words; a
    // conflict is asked about instead (and here left for later).
    const size_t boxes = message.isEmpty() ? 0 : 1;
    QCOMPARE(dialogs.shown.size(), boxes);
    QCOMPARE(dialogs.conflicts, message.isEmpty() ? 1 : 0);
    if (boxes) {
        QCOMPARE(dialogs.shown[0].Type, mtError);
        QVERIFY2(dialogs.shown[0].Msg.contains(message), qPrintable(dialogs.shown[0].Msg));
    }
    QCOMPARE(CodesAndNames(db->TrimmedRows()), database);
    // The refused change stays pending; the window is browsing, so restore waits for an edit.
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 1);
    QVERIFY(!Button("restore")->Enabled());

    Perform(f->CDS_TaxItem->RecordCount() > 0 ? QStringLiteral("modify") : QStringLiteral("new"));
    Perform(QStringLiteral("restore"));
    // Throwing away a change that waits to be written is asked first (and answered OK).
    QCOMPARE(dialogs.shown.size(), boxes + 1);
    QCOMPARE(dialogs.shown.back().Type, mtConfirmation);
    QVERIFY2(dialogs.shown.back().Msg.contains(QLatin1String("1 change(s) not written")),
             qPrintable(dialogs.shown.back().Msg));
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
    // What the discarded change stood for is shown as the table holds it now.
    QCOMPARE(WindowRows(), CodesAndNames(db->TrimmedRows()));
    QCOMPARE(f->DBGrid1->View()->model()->rowCount(), int(db->TrimmedRows().size()));
    QCOMPARE(CodesAndNames(db->TrimmedRows()), database);
    QVERIFY(!Button(QStringLiteral("save"))->Enabled());
}

void TstToolbar::clickedCategoryBecomesCurrent_data() {
    QTest::addColumn<QString>("otherUser"); // a category another user changes first
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("refusals");         // conflicts the steps meet
    QTest::addColumn<QStringList>("database"); // after deleting the clicked category
    // Leaving an unmodified new row removes it, which renumbers the rows below it.
    QTest::newRow("below a new row left unmodified")
        << QString() << QStringList{"next", "new"} << "04" << 0
        << QStringList{"01|類別01", "02|類別02", "03|類別03", "05|類別05"};
    QTest::newRow("above a new row left unmodified")
        << QString() << QStringList{"next", "next", "new"} << "02" << 0
        << QStringList{"01|類別01", "03|類別03", "04|類別04", "05|類別05"};
    // Leaving an unmodified edit restores, which puts the refused delete back.
    QTest::newRow("above a refused delete that leaving the edit puts back")
        << "02" << QStringList{"next", "delete", "modify"} << "01" << 1
        << QStringList{"02|他的名稱", "03|類別03", "04|類別04", "05|類別05"};
    QTest::newRow("below two refused deletes that leaving the edit puts back")
        << "04" << QStringList{"next", "next", "next", "delete", "first", "delete", "modify"}
        << "05" << 2 << QStringList{"01|類別01", "02|類別02", "03|類別03", "04|他的名稱"};
}

// A click makes the category it was on current, whatever leaving the edit or the new
// row does to the rows around it; a delete right after deletes that one.
void TstToolbar::clickedCategoryBecomesCurrent() {
    QFETCH(QString, otherUser);
    QFETCH(QStringList, steps);
    QFETCH(QString, clicked);
    QFETCH(int, refusals);
    QFETCH(QStringList, database);
    db = std::make_unique<TestDatabase>(Categories(5));
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    if (!otherUser.isEmpty())
        ExecuteElsewhere(*db,
                         QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE "
                                        "TAX_ITEM_NO = ?"),
                         {QStringLiteral("他的名稱"), otherUser});
    for (const QString& step : steps) {
        Perform(step);
        if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(dialogs.conflicts, refusals);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));

    Perform(QStringLiteral("grid:") + clicked);
    if (QTest::currentTestFailed()) return;
    // Leaving the edit asks before it throws refused changes away (answered OK); nothing
    // else is shown.
    QCOMPARE(dialogs.shown.size(), size_t(refusals > 0 ? 1 : 0));
    QVERIFY2(dialogs.shown.empty() || dialogs.shown[0].Type == mtConfirmation,
             qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(dialogs.conflicts, refusals);
    QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
    QCOMPARE(f->CDS_TaxItem->FieldByName(QStringLiteral("TAX_ITEM_NO"))->AsString().trimmed(),
             clicked);
    QCOMPARE(Line(f->DBEdit7)->text().trimmed(), clicked);
    QCOMPARE(f->DBGrid1->CurrentGridRow(), f->CDS_TaxItem->CurrentRow());
    const QModelIndex shown = f->DBGrid1->View()->currentIndex();
    QCOMPARE(shown.siblingAtColumn(0).data().toString().trimmed(), clicked);

    Perform(QStringLiteral("delete"));
    QVERIFY2(dialogs.shown.size() == size_t(refusals > 0 ? 1 : 0) && dialogs.conflicts == refusals,
             qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(CodesAndNames(db->TrimmedRows()), database);
}

// After one refusal every later change waits behind it. Each report names the category
// the refusal is about (not the one just edited) and every change left unwritten.
void TstToolbar::refusalNamesItsCategoryAndWhatIsHeldBehindIt() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    const QStringList readAtStart = WindowRows();
    for (const char* step : {"modify", "DBEdit7=02", "save"})
        Perform(QString::fromUtf8(step));
    for (const char* step : {"next", "modify", "DBEdit8=第二", "save", "next", "delete"}) {
        Perform(QString::fromUtf8(step));
        if (QTest::currentTestFailed()) return;
    }
    const QStringList m = dialogs.Messages();
    QCOMPARE(m.size(), 3);
    for (const QString& msg : m) {
        QVERIFY2(msg.contains(
                     QStringLiteral("Not saved: the change to 稅類別代號 '01' (to become '02'). ")),
                 qPrintable(msg));
        QVERIFY2(msg.contains(QLatin1String("PRIMARY or UNIQUE KEY")), qPrintable(msg));
    }
    QVERIFY2(!m[0].contains(QLatin1String("held behind")), qPrintable(m[0]));
    // Sending a refused change again as it is would only be refused again.
    QVERIFY2(!m[0].contains(QStringLiteral("click 修改 and then 儲存")), qPrintable(m[0]));
    QVERIFY2(m[1].contains(QStringLiteral(
                 "Not saved either, held behind it: the change to 稅類別代號 '02'.")),
             qPrintable(m[1]));
    QVERIFY2(m[2].contains(QStringLiteral("held behind it: the change to 稅類別代號 '02'; the "
                                          "deletion of 稅類別代號 '03'.")),
             qPrintable(m[2]));
    QCOMPARE(CodesAndNames(db->TrimmedRows()), (QStringList{"01|應稅", "02|免稅", "03|零稅率"}));
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 3);

    Perform(QStringLiteral("modify"));
    Perform(QStringLiteral("restore"));
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
    QCOMPARE(WindowRows(), readAtStart);
}

// Closing with changes the database has not taken asks first; staying keeps them.
void TstToolbar::closingWithRefusedChangesAsks() {
    db = std::make_unique<TestDatabase>(kRows);
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    {
        TDialogRecorder refusal;
        Perform(QStringLiteral("modify"));
        Perform(QStringLiteral("DBEdit7=02"));
        Perform(QStringLiteral("save"));
        QCOMPARE(refusal.shown.size(), size_t(1));
    }
    TDialogRecorder stay(mrCancel);
    Click(f->SpeedButtonN);
    QCOMPARE(stay.shown.size(), size_t(1));
    QCOMPARE(stay.shown[0].Type, mtWarning);
    // It names the change sent but not written, apart from typing never sent.
    QVERIFY2(stay.shown[0].Msg.contains(QLatin1String("1 change(s) sent but not written")),
             qPrintable(stay.shown[0].Msg));
    QVERIFY2(stay.shown[0].Msg.contains(QLatin1String(": 02.")), qPrintable(stay.shown[0].Msg));
    QVERIFY2(!stay.shown[0].Msg.contains(QLatin1String("being edited")),
             qPrintable(stay.shown[0].Msg));
    QVERIFY(f->IsShowing());
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), 1);
}

void TstToolbar::restoredRowsAroundTheCurrentOneClearItsFlags_data() {
    QTest::addColumn<QString>("gone"); // the category another user changes first
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("move");    // the button pressed after the restore
    QTest::addColumn<QString>("landsOn"); // the code current after that move
    QTest::newRow("deleted first row back above")
        << "01" << QStringList{"delete", "modify", "restore"} << "prior"
        << "01";
    QTest::newRow("deleted last row back below")
        << "03" << QStringList{"last", "delete", "modify", "restore"} << "next"
        << "03";
}

// A refused delete put back by a restore lands above (below) the current row: the
// begin-of-data (end-of-data) flag no longer holds, and moving there works.
void TstToolbar::restoredRowsAroundTheCurrentOneClearItsFlags() {
    QFETCH(QString, gone);
    QFETCH(QStringList, steps);
    QFETCH(QString, move);
    QFETCH(QString, landsOn);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    ExecuteElsewhere(*db,
                     QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE "
                                    "TAX_ITEM_NO = ?"),
                     {QStringLiteral("他的名稱"), gone});
    for (const QString& step : steps) {
        Perform(step);
        if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(dialogs.conflicts, 1); // the refused delete, left for later
    QCOMPARE(f->CDS_TaxItem->RecordCount(), 3);
    QCOMPARE(f->CDS_TaxItemTAX_ITEM_NO->AsString().trimmed(), QStringLiteral("02"));
    QVERIFY(!f->CDS_TaxItem->Bof());
    QVERIFY(!f->CDS_TaxItem->Eof());
    Perform(move);
    QCOMPARE(f->CDS_TaxItemTAX_ITEM_NO->AsString().trimmed(), landsOn);
}

void TstToolbar::burstOfMovesIsShownOnceEventsAreProcessed_data() {
    QTest::addColumn<QStringList>("moves"); // "next:150": 150 times Next, in one go
    QTest::newRow("150 times next from the first row") << QStringList{"next:150"};
    QTest::newRow("last, then 40 times prior") << QStringList{"last", "prior:40"};
    QTest::newRow("down 200 and back up 199") << QStringList{"next:200", "prior:199"};
    QTest::newRow("last, then first") << QStringList{"last", "first"};
}

// However many moves one event makes, once it is processed the grid (current row,
// selection, scroll position), the edits and the buttons show the current category,
// and the grid moved its current row once.
void TstToolbar::burstOfMovesIsShownOnceEventsAreProcessed() {
    QFETCH(QStringList, moves);
    db = std::make_unique<TestDatabase>(Categories(300));
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    TClientDataSet* cds = f->CDS_TaxItem;
    QCoreApplication::processEvents();
    // The widgets as they are, not through the controls' accessors (which bring them
    // up to date when asked).
    auto* view = qobject_cast<QTableView*>(f->DBGrid1->Widget());
    QVERIFY(view);
    QSignalSpy rowChanges(view->selectionModel(), &QItemSelectionModel::currentRowChanged);
    QSignalSpy codeChanges(qobject_cast<QLineEdit*>(f->DBEdit7->Widget()), &QLineEdit::textChanged);
    const int start = cds->CurrentRow();
    for (const QString& m : moves) {
        const QString name = m.section(u':', 0, 0);
        const int times = m.contains(u':') ? m.section(u':', 1).toInt() : 1;
        for (int i = 0; i < times; ++i) {
            if (name == QLatin1String("next")) cds->Next();
            if (name == QLatin1String("prior")) cds->Prior();
            if (name == QLatin1String("first")) cds->First();
            if (name == QLatin1String("last")) cds->Last();
        }
    }
    QCoreApplication::processEvents();

    const int row = cds->CurrentRow();
    QCOMPARE(rowChanges.count(), row == start ? 0 : 1);
    QCOMPARE(codeChanges.count(), row == start ? 0 : 1);
    QCOMPARE(view->currentIndex().row(), row);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), row);
    const QRect shown = view->visualRect(view->model()->index(row, 0));
    QVERIFY2(view->viewport()->rect().contains(shown), "the current row is scrolled out of view");
    for (auto* e : {f->DBEdit7, f->DBEdit8, f->DBEdit1, f->DBEdit2, f->DBEdit3, f->DBEdit4,
                    f->DBEdit5, f->DBEdit6}) {
        auto* line = qobject_cast<QLineEdit*>(e->Widget());
        QVERIFY(line);
        QCOMPARE(line->text(), e->Field()->AsString());
    }
    QStringList moving;
    if (!cds->Bof()) moving.append({"first", "prior"});
    if (!cds->Eof()) moving.append({"next", "last"});
    QStringList enabled = EnabledButtons();
    enabled.removeIf([](const QString& k) { return k == "new" || k == "delete" || k == "modify"; });
    QCOMPARE(enabled, moving);
    QVERIFY(dialogs.shown.empty());
}

// The grid's row header marks every category whose change is not written (the refused
// one and those held behind it), apart from the current-row arrow; the bottom panel says
// how many and why, or when the last save went through.
void TstToolbar::pendingChangesAreMarkedUntilWrittenOrDiscarded() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    QCOMPARE(RowMarks(), (QStringList{"▶", "", ""}));
    for (const char* step : {"next", "modify", "DBEdit8=改名", "save"})
        Perform(QString::fromUtf8(step));
    QVERIFY(f->StatusText().startsWith(QLatin1String("Saved ")));
    for (const char* step : {"first", "modify", "DBEdit7=03", "save", "next", "modify",
                             "DBEdit8=第二", "save", "next"})
        Perform(QString::fromUtf8(step));
    QCOMPARE(dialogs.shown.size(), size_t(2));
    QCOMPARE(RowMarks(), (QStringList{"●red", "●red", "▶"}));
    QCOMPARE(f->StatusText(),
             QStringLiteral("2 change(s) not saved: the database refused a change (03, 02)"));
    Perform(QStringLiteral("modify"));
    Perform(QStringLiteral("restore"));
    QCOMPARE(RowMarks(), (QStringList{"", "", "▶"}));
    QCOMPARE(f->StatusText(), QStringLiteral("Unsaved changes discarded"));
}

void TstToolbar::conflictIsResolvedFieldByField_data() {
    QTest::addColumn<QString>("other"); // another user's change, made first
    QTest::addColumn<QStringList>("otherValues");
    QTest::addColumn<QStringList>("steps");
    // One per dialog shown: merge[:field=theirs|mine], theirs, new, later, default (Enter).
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("third");  // a third user's change while the first dialog is open
    QTest::addColumn<QString>("expect"); // a condition exactly one row meets afterwards
    QTest::addColumn<QStringList>("expectValues");
    QTest::addColumn<int>("rows");    // categories in the table afterwards
    QTest::addColumn<int>("pending"); // changes left unwritten
    const QString setPerA = "UPDATE NTAX_ITEM SET PER_A = ? WHERE TAX_ITEM_NO = ?";
    const QString setName = "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ?";
    const QString remove = "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ?";
    const QStringList editName = {"modify", "DBEdit8=我的名稱", "save"};
    QTest::newRow("different fields: both survive the merge")
        << setPerA << QStringList{"09", "01"} << editName << QStringList{"merge"} << QString()
        << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = ? AND PER_A = '09'" << QStringList{"我的名稱"}
        << 3 << 0;
    QTest::newRow("same field: mine chosen")
        << setName << QStringList{"他的名稱", "01"} << editName << QStringList{"merge"} << QString()
        << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = ?" << QStringList{"我的名稱"} << 3 << 0;
    QTest::newRow("same field: theirs chosen")
        << setName << QStringList{"他的名稱", "01"} << editName << QStringList{"merge:1=theirs"}
        << QString() << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = ?" << QStringList{"他的名稱"} << 3
        << 0;
    QTest::newRow("take theirs") << setPerA << QStringList{"09", "01"} << editName
                                 << QStringList{"theirs"} << QString()
                                 << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = '應稅' AND PER_A = '09'"
                                 << QStringList{} << 3 << 0;
    QTest::newRow("decide later: stays pending")
        << setPerA << QStringList{"09", "01"} << editName << QStringList{"later"} << QString()
        << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = '應稅' AND PER_A = '09'" << QStringList{} << 3
        << 1;
    QTest::newRow("a third change while deciding is not overwritten")
        << setName << QStringList{"他的名稱", "01"} << editName << QStringList{"merge", "merge"}
        << "UPDATE NTAX_ITEM SET PER_B = '33' WHERE TAX_ITEM_NO = '01'"
        << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = ? AND PER_B = '33'" << QStringList{"我的名稱"}
        << 3 << 0;
    QTest::newRow("deleted by another user: saved as new")
        << remove << QStringList{"01"} << editName << QStringList{"new"} << QString()
        << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = ?" << QStringList{"我的名稱"} << 3 << 0;
    QTest::newRow("deleted by another user: mine discarded")
        << remove << QStringList{"01"} << editName << QStringList{"theirs"} << QString()
        << "TAX_ITEM_NO = '02'" << QStringList{} << 2 << 0;
    QTest::newRow("deleting a changed category: deleted anyway")
        << setName << QStringList{"他的名稱", "01"} << QStringList{"delete"}
        << QStringList{"anyway"} << QString() << "TAX_ITEM_NO = '02'" << QStringList{} << 2 << 0;
    QTest::newRow("deleting a changed category: kept as it is now")
        << setName << QStringList{"他的名稱", "01"} << QStringList{"delete"}
        << QStringList{"theirs"} << QString() << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = ?"
        << QStringList{"他的名稱"} << 3 << 0;
    // Another user gave the category another code: it is the same category, merged or
    // kept under its new code, never written a second time.
    const QString rename = "UPDATE NTAX_ITEM SET TAX_ITEM_NO = ? WHERE TAX_ITEM_NO = ?";
    QTest::newRow("renamed by another user: merged against the new code")
        << rename << QStringList{"01X", "01"} << editName << QStringList{"merge"} << QString()
        << "TAX_ITEM_NO = '01X' AND TAX_ITEM_NAME = ?" << QStringList{"我的名稱"} << 3 << 0;
    QTest::newRow("renamed by another user: Enter merges, no second copy")
        << rename << QStringList{"01X", "01"} << editName << QStringList{"default"} << QString()
        << "TAX_ITEM_NO = '01X' AND TAX_ITEM_NAME = ?" << QStringList{"我的名稱"} << 3 << 0;
    QTest::newRow("deleting a renamed category: Enter keeps it")
        << rename << QStringList{"01X", "01"} << QStringList{"delete"} << QStringList{"default"}
        << QString() << "TAX_ITEM_NO = '01X' AND TAX_ITEM_NAME = '應稅'" << QStringList{} << 3 << 0;
    QTest::newRow("deleting a renamed category: deleted anyway")
        << rename << QStringList{"01X", "01"} << QStringList{"delete"} << QStringList{"anyway"}
        << QString() << "TAX_ITEM_NO = '02'" << QStringList{} << 2 << 0;
    QTest::newRow("deleted by another user: Enter keeps the change waiting")
        << remove << QStringList{"01"} << editName << QStringList{"default"} << QString()
        << "TAX_ITEM_NO = '02'" << QStringList{} << 2 << 1;
    QTest::newRow("deleting a changed category: Enter keeps it")
        << setName << QStringList{"他的名稱", "01"} << QStringList{"delete"}
        << QStringList{"default"} << QString() << "TAX_ITEM_NO = '01' AND TAX_ITEM_NAME = ?"
        << QStringList{"他的名稱"} << 3 << 0;
    QTest::newRow("deleting what another user deleted: nothing to ask")
        << remove << QStringList{"01"} << QStringList{"delete"} << QStringList{} << QString()
        << "TAX_ITEM_NO = '02'" << QStringList{} << 2 << 0;
}

// A save or delete that meets another user's change shows the conflict and does what the
// user decides; the window then shows what the database holds.
void TstToolbar::conflictIsResolvedFieldByField() {
    QFETCH(QString, other);
    QFETCH(QStringList, otherValues);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, answers);
    QFETCH(QString, third);
    QFETCH(QString, expect);
    QFETCH(QStringList, expectValues);
    QFETCH(int, rows);
    QFETCH(int, pending);
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    ExecuteElsewhere(*db, other, otherValues);
    int asked = 0;
    std::vector<TConflictView> seen; // their Conflict is gone once the dialog is answered
    std::vector<bool> seenGone;
    const TConflictDlgHandler previous = SetConflictDlgHandler([&](TConflictView& View) {
        seen.push_back(View);
        seenGone.push_back(View.Conflict->Gone);
        const QString a = answers.value(asked++);
        if (asked == 1 && !third.isEmpty()) ExecuteElsewhere(*db, third, {});
        if (a.startsWith(QLatin1String("merge"))) {
            for (const QString& choice : a.mid(6).split(u',', Qt::SkipEmptyParts)) {
                const QStringList kv = choice.split(u'=');
                View.Conflict->TakeMine[size_t(kv[0].toInt())] = kv[1] == QLatin1String("mine");
            }
            return TConflictAnswer::SaveMerged;
        }
        if (a == QLatin1String("anyway")) return TConflictAnswer::DeleteAnyway;
        if (a == QLatin1String("theirs")) return TConflictAnswer::TakeTheirs;
        if (a == QLatin1String("new")) return TConflictAnswer::SaveAsNew;
        if (a == QLatin1String("default")) return ChoicesFor(View.Conflict->Case()).Default;
        return TConflictAnswer::Later;
    });
    for (const QString& step : steps) {
        Perform(step);
        if (QTest::currentTestFailed()) break;
    }
    SetConflictDlgHandler(previous);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join('\n')));
    QCOMPARE(asked, int(answers.size()));
    QCOMPARE(db->Count(expect, expectValues), 1);
    QCOMPARE(int(db->TrimmedRows().size()), rows);
    QCOMPARE(f->CDS_TaxItem->ChangeCount(), pending);
    // A change kept waiting keeps its row in the window.
    if (pending == 0) QCOMPARE(f->CDS_TaxItem->RecordCount(), rows);
    if (!seen.empty()) {
        // The dialog showed the three sides of the field the other user changed.
        const TConflictView& v = seen[0];
        QCOMPARE(v.Code, QStringLiteral("01"));
        QCOMPARE(v.Labels.size(), 8);
        QCOMPARE(v.Labels[1], QStringLiteral("稅類別名稱"));
        if (other.startsWith(QLatin1String("UPDATE NTAX_ITEM SET TAX_ITEM_NO")))
            QCOMPARE(v.TheirCode, QStringLiteral("01X"));
        if (!seenGone[0] && otherValues[0] == QLatin1String("他的名稱")) {
            QCOMPARE(v.Read[1].trimmed(), QStringLiteral("應稅"));
            QCOMPARE(v.Theirs[1].trimmed(), QStringLiteral("他的名稱"));
        }
    }
    if (asked == 2) // the second dialog saw the third user's value
        QCOMPARE(seen[1].Theirs[7].trimmed(), QStringLiteral("33"));
    if (pending == 0 && rows == 3) {
        // What the window shows is what the database holds.
        QCOMPARE(CodesAndNames(db->TrimmedRows()), WindowRows());
    }
    QCOMPARE(f->StatusText().startsWith(QLatin1String("1 change(s) not saved")), pending == 1);
}

// A code another category has: the report names that category and the code edit has the
// focus, to type another one.
void TstToolbar::duplicateCodeNamesItsHolder() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    for (const char* step : {"modify", "DBEdit7=02", "save"})
        Perform(QString::fromUtf8(step));
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QVERIFY2(dialogs.shown[0].Msg.startsWith(
                 QStringLiteral("The code '02' is already used by the category '免稅'.")),
             qPrintable(dialogs.shown[0].Msg));
    QTRY_COMPARE(QApplication::focusWidget(), f->DBEdit7->Widget());
    QVERIFY(f->StatusText().startsWith(QLatin1String("1 change(s) not saved")));
}

void TstToolbar::holdingMovesRepeatedly_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("fromTheEnd");
    QTest::newRow("next from the first row") << "next" << false;
    QTest::newRow("prior from the last row") << "prior" << true;
}

void TstToolbar::holdingMovesRepeatedly() {
    QFETCH(QString, button);
    QFETCH(bool, fromTheEnd);
    const int rows = 40;
    db = std::make_unique<TestDatabase>(Categories(rows));
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    if (fromTheEnd) Perform(QStringLiteral("last"));
    const int start = f->CDS_TaxItem->RecNo();
    auto moved = [&] { return std::abs(f->CDS_TaxItem->RecNo() - start); };
    TDBSpeedButton* b = Button(button);
    const QPoint centre(b->Width() / 2, b->Height() / 2);
    QTest::mousePress(b->Widget(), Qt::LeftButton, {}, centre);
    QCOMPARE(moved(), 0); // the press alone does not move
    // While held, the timer moves row after row.
    QTRY_VERIFY_WITH_TIMEOUT(moved() >= 3, 20000);
    QTest::mouseRelease(b->Widget(), Qt::LeftButton, {}, centre);
    const int released = f->CDS_TaxItem->RecNo();
    QVERIFY(moved() >= 4); // and the release clicks once more
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(); // nothing moves any more
    QCOMPARE(f->CDS_TaxItem->RecNo(), released);
    for (int i = 0; i < b->ComponentCount(); ++i)
        QVERIFY(!qobject_cast<TTimer*>(b->Components(i)));
    // The grid and the edits followed.
    QCOMPARE(f->DBGrid1->CurrentGridRow(), released - 1);
    QCOMPARE(Line(f->DBEdit7)->text().trimmed(),
             QString::number(released).rightJustified(2, QLatin1Char('0')));
    QVERIFY(dialogs.shown.empty());
    QCOMPARE(db->TrimmedRows().size(), size_t(rows));
}

void TstToolbar::holdingNextToTheEndStops() {
    db = std::make_unique<TestDatabase>(Categories(4));
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    TDBSpeedButton* next = Button(QStringLiteral("next"));
    QTest::mousePress(next->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    // Past the last row the end-of-data flag disables next, which ends the hold.
    QTRY_VERIFY_WITH_TIMEOUT(!next->Enabled(), 20000);
    QTest::mouseRelease(next->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(f->CDS_TaxItem->RecNo(), 4);
    QCOMPARE(EnabledButtons(), (QStringList{"new", "delete", "modify", "first", "prior"}));
    QVERIFY(dialogs.shown.empty());
}

// New, delete and modify are disabled while a category is edited: so are their keys.
void TstToolbar::keysOfDisabledButtonsDoNothingWhileEditing() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    OPEN_WINDOW();
    TFormMorvane* f = FormMorvane;
    Perform(QStringLiteral("modify"));
    Perform(QStringLiteral("DBEdit8=未存"));
    for (Qt::Key k : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7})
        QTest::keyClick(QApplication::focusWidget(), k);
    QVERIFY(f->IsShowing());
    QCOMPARE(f->CDS_TaxItem->State(), dsEdit);
    QCOMPARE(f->CDS_TaxItem->RecordCount(), 3);
    QCOMPARE(CodesAndNames(db->TrimmedRows()), (QStringList{"01|應稅", "02|免稅", "03|零稅率"}));
    QVERIFY(dialogs.shown.empty());
}

void TstToolbar::closeButtonEndsTheProgram() {
    db = std::make_unique<TestDatabase>(kRows);
    TDialogRecorder dialogs;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        if (!FormMorvane || !FormMorvane->IsShowing()) return;
        QVERIFY(QTest::qWaitForWindowExposed(FormMorvane->Widget()));
        Click(FormMorvane->SpeedButtonN);
        clicked = true;
    });
    QTimer failsafe; // a close button that does nothing must not hang the test
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] {
        if (FormMorvane) FormMorvane->Close();
    });
    failsafe.start(30000);
    QCOMPARE(RunMorvane(*Application), 0);
    QVERIFY(clicked);
    QVERIFY(failsafe.isActive());
    QVERIFY(dialogs.shown.empty());
}

// A screen reader names each control: a toolbar button by its caption without the
// function key, described by its hint; an edit by its field's label, also where the
// label beside it names a group (the percentages); the find bar's edit by its label.
void TstToolbar::controlsHaveAccessibleNames_data() {
    QTest::addColumn<QString>("name"); // the component, or the child widget's object name
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description");
    const auto row = [](const char* Name, const char* Accessible, const char* Description) {
        QTest::newRow(Name) << QString::fromLatin1(Name) << QString::fromUtf8(Accessible)
                            << QString::fromUtf8(Description);
    };
    row("dbSBtnNew1", "新增", "新增");
    row("dbSBtnDelete1", "刪除", "刪除");
    row("dbSBtnEdit", "修改", "修改");
    row("dbSBtnSave", "儲存", "儲存");
    row("dbSBtnCancel", "還原", "還原");
    row("dbSBtnFirst", "首筆", "首筆記錄");
    row("dbSBtnPrior", "前筆", "前筆記錄");
    row("dbSBtnNext", "次筆", "次筆記錄");
    row("dbSBtnLast", "末筆", "末筆記錄");
    row("SpeedButtonN", "關閉", "");
    row("DBEdit7", "稅類別代號", "");
    row("DBEdit8", "稅類別名稱", "");
    row("DBEdit1", "國稅局批發代號", "");
    row("DBEdit2", "國稅局批發名稱", "");
    row("DBEdit3", "國稅局批發毛利率", "");
    row("DBEdit4", "國稅局零售代號", "");
    row("DBEdit5", "國稅局零售名稱", "");
    row("DBEdit6", "國稅局零售毛利", "");
    row("findText", "Find:", "");
}

void TstToolbar::controlsHaveAccessibleNames() {
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);
    db = std::make_unique<TestDatabase>(kRows);
    OPEN_WINDOW();
    QWidget* w = nullptr;
    TComponent* c = FormMorvane->FindComponent(name);
    if (auto* edit = qobject_cast<TDBEdit*>(c))
        w = Line(edit);
    else if (auto* button = qobject_cast<TSpeedButton*>(c))
        w = button->Widget();
    else
        w = FormMorvane->Widget()->findChild<QLineEdit*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->accessibleName(), accessibleName);
    QCOMPARE(w->accessibleDescription(), description);
    // As the accessibility bus carries it: a push button or an edit, by that name.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QVERIFY(a);
    QCOMPARE(a->role(),
             qobject_cast<TSpeedButton*>(c) ? QAccessible::Button : QAccessible::EditableText);
    QCOMPARE(a->text(QAccessible::Name), accessibleName);
}

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstToolbar tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_toolbar.moc"
