// The kit on Qt's own models, linked against MorvaneKit::Buttons alone: buttons bound
// through a QDataWidgetMapper and a QTableView to a QStandardItemModel and to a
// QSqlTableModel over SQLite (Qt's QSQLITE driver, a fresh database file per test).
// The expected enabled states are written out from the rule; message boxes are
// answered through the kit's message handler.

#include <MorvaneKit/DBModelButton.h>
#include <MorvaneKit/DBModelSource.h>

#include "RuleTable.h"

#include <QAction>
#include <QApplication>
#include <QDataWidgetMapper>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>

using namespace DBBtnCmn;

namespace {

// Typing as the user does: the keys, then back to the event loop.
void Type(QLineEdit* edit, const char* text) {
    QTest::keyClicks(edit, text);
    QCoreApplication::processEvents();
}

// Every message box the kit shows, answered with Answer.
struct MessageLog {
    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    DBMessageHandler previous;
    MessageLog() {
        previous = setDBMessageHandler(
            [this](QWidget*, QMessageBox::Icon icon, const QString& text,
                   QMessageBox::StandardButtons) -> QMessageBox::StandardButton {
                texts << (icon == QMessageBox::Question ? "? " : "! ") + text;
                return answer;
            });
    }
    ~MessageLog() { setDBMessageHandler(previous); }
};

// A window with a code and a name edit on a mapper, a table view and a button of
// every type, on a model of `kind`: "standard" (QStandardItemModel), "sql-manual" or
// "sql-row" (QSqlTableModel on SQLite, OnManualSubmit or OnRowChange). Rows C01..Cnn
// named N01..Nnn, sorted by code; the first row current.
struct ModelBench {
    QTemporaryDir dir;
    QString connection;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* code = new QLineEdit(window.get());
    QLineEdit* name = new QLineEdit(window.get());
    QTableView* view = new QTableView(window.get());
    QDataWidgetMapper* mapper = new QDataWidgetMapper(window.get());
    DBModelSource* source = new DBModelSource(window.get());
    QStandardItemModel* standard = nullptr;
    QSqlTableModel* sql = nullptr;
    std::map<TDBButtonType, DBModelButton*> buttons;

    ModelBench(const QString& kind, int rows) {
        QAbstractItemModel* model = nullptr;
        if (kind == "standard") {
            standard = new QStandardItemModel(0, 2, window.get());
            for (int i = 1; i <= rows; ++i)
                standard->appendRow(
                    {new QStandardItem(QStringLiteral("C%1").arg(i, 2, 10, QChar('0'))),
                     new QStandardItem(QStringLiteral("N%1").arg(i, 2, 10, QChar('0')))});
            model = standard;
        } else {
            static int serial = 0;
            connection = QStringLiteral("bench%1").arg(++serial);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(dir.filePath(QStringLiteral("t.db")));
            if (!db.open()) qFatal("SQLite: %s", qPrintable(db.lastError().text()));
            Exec(QStringLiteral("CREATE TABLE cat (code TEXT PRIMARY KEY NOT NULL, name TEXT NOT "
                                "NULL CHECK (name <> ''))"));
            for (int i = 1; i <= rows; ++i)
                Exec(QStringLiteral("INSERT INTO cat VALUES ('C%1', 'N%1')")
                         .arg(i, 2, 10, QChar('0')));
            sql = new QSqlTableModel(window.get(), db);
            sql->setTable(QStringLiteral("cat"));
            sql->setSort(0, Qt::AscendingOrder);
            sql->setEditStrategy(kind == "sql-row" ? QSqlTableModel::OnRowChange
                                                   : QSqlTableModel::OnManualSubmit);
            if (!sql->select()) qFatal("select: %s", qPrintable(sql->lastError().text()));
            model = sql;
        }
        view->setModel(model);
        mapper->setModel(model);
        mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper->addMapping(code, 0);
        mapper->addMapping(name, 1);
        mapper->toFirst();
        source->setMapper(mapper);
        source->setView(view);
        auto* layout = new QVBoxLayout(window.get());
        auto* bar = new QHBoxLayout;
        layout->addLayout(bar);
        layout->addWidget(code);
        layout->addWidget(name);
        layout->addWidget(view);
        for (const auto& [t, name] : RuleTypes()) {
            auto* b = new DBModelButton(t, source, window.get());
            bar->addWidget(b);
            buttons[t] = b;
        }
        view->verticalHeader()->setDefaultSectionSize(20);
        window->resize(600, 20 * 14 + 120);
    }
    ~ModelBench() {
        window.reset();
        if (!connection.isEmpty()) QSqlDatabase::removeDatabase(connection);
    }

    void Exec(const QString& statement) {
        QSqlQuery q(QSqlDatabase::database(connection));
        if (!q.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    }

    // One mark per type in the order of RuleTypes(): + on, - off.
    QString Marks() const {
        QString marks;
        for (const auto& [t, name] : RuleTypes())
            marks += buttons.at(t)->isEnabled() ? u'+' : u'-';
        return marks;
    }
    QString Code() const { return code->text(); }
};

} // namespace

class TstDBModelButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTypeInEveryState_data();
    void everyTypeInEveryState();
    void editingAsQtUsersSeeIt_data();
    void editingAsQtUsersSeeIt();
    void buttonsMoveMapperAndView_data();
    void buttonsMoveMapperAndView();
    void newPostAndCancel_data();
    void newPostAndCancel();
    void deleteAsksAndHonoursTheAnswer_data();
    void deleteAsksAndHonoursTheAnswer();
    void failedSubmitShowsTheModelsError_data();
    void failedSubmitShowsTheModelsError();
    void refreshKeepsRowAndPlace();
    void prevAndNextRepeatWhileHeld();
    void hintsAndReasonsInTheButtonsLanguage();
    void menuActionMirrorsTheButton();
};

// The rule as the user knows it, per button type (Cu Fi Pr Ne La In Ap De Ed Po Ca
// Re), the same on every kind of model:
//  - nothing is on without a model;
//  - First and Prior are off on the first row, Next and Last on the last, all four
//    with one row or none;
//  - New is off on read-only data; Delete and Edit also, and without rows;
//  - Save and Cancel are on only while a row is edited or inserted (typed into a
//    mapped editor, New), when all but a custom button are off.
void TstDBModelButtons::everyTypeInEveryState_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("marks");
    // clang-format off
    const std::vector<std::pair<const char*, const char*>> rule{
        //              Cu Fi Pr Ne La In Ap De Ed Po Ca Re
        {"no model",   "-  -  -  -  -  -  -  -  -  -  -  -"},
        {"empty",      "+  -  -  -  -  +  +  -  -  -  -  +"},
        {"only row",   "+  -  -  -  -  +  +  +  +  -  -  +"},
        {"first row",  "+  -  -  +  +  +  +  +  +  -  -  +"},
        {"middle row", "+  +  +  +  +  +  +  +  +  -  -  +"},
        {"last row",   "+  +  +  -  -  +  +  +  +  -  -  +"},
        {"typed",      "+  -  -  -  -  -  -  -  -  +  +  -"},
        {"inserting",  "+  -  -  -  -  -  -  -  -  +  +  -"},
        {"read-only",  "+  +  +  +  +  -  -  -  -  -  -  +"},
    };
    // clang-format on
    for (const char* kind : {"standard", "sql-manual", "sql-row"})
        for (const auto& [situation, marks] : rule)
            QTest::addRow("%s, %s", kind, situation)
                << QString::fromLatin1(kind) << QString::fromLatin1(situation) << RuleMarks(marks);
}

void TstDBModelButtons::everyTypeInEveryState() {
    QFETCH(QString, kind);
    QFETCH(QString, situation);
    QFETCH(QString, marks);
    const int rows = situation == "empty" ? 0 : situation == "only row" ? 1 : 5;
    ModelBench b(kind, rows);
    if (situation == "no model") {
        b.source->setMapper(nullptr);
        b.source->setView(nullptr);
    } else if (situation == "middle row") {
        b.mapper->setCurrentIndex(2);
    } else if (situation == "last row") {
        b.mapper->toLast();
    } else if (situation == "typed") {
        b.mapper->setCurrentIndex(2);
        Type(b.name, "x");
    } else if (situation == "inserting") {
        b.buttons[nbInsert]->click();
    } else if (situation == "read-only") {
        b.mapper->setCurrentIndex(2);
        b.source->setReadOnly(true);
    }
    QCOMPARE(b.Marks(), marks);
    // Every disabled button says why; no enabled one does.
    for (const auto& [t, name] : RuleTypes())
        QCOMPARE(b.buttons[t]->disabledHint().isEmpty(), b.buttons[t]->isEnabled());
}

// How an edit begins and ends on each kind of model, seen by the Save button.
void TstDBModelButtons::editingAsQtUsersSeeIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("editing");
    for (const char* kind : {"standard", "sql-manual", "sql-row"}) {
        QTest::addRow("%s: typing into a mapped editor", kind) << kind << "type" << true;
        QTest::addRow("%s: typing the old value back", kind) << kind << "type back" << false;
        QTest::addRow("%s: the Edit button", kind) << kind << "edit" << true;
        QTest::addRow("%s: typed and saved", kind) << kind << "type, save" << false;
        QTest::addRow("%s: typed and cancelled", kind) << kind << "type, cancel" << false;
    }
    // A QSqlTableModel's own unsaved changes (a view's editor wrote them).
    QTest::addRow("sql-manual: a cell changed in the model") << "sql-manual"
                                                             << "setData" << true;
    QTest::addRow("sql-row: a cell changed in the model") << "sql-row"
                                                          << "setData" << true;
    QTest::addRow("standard: a cell changed in the model") << "standard"
                                                           << "setData" << false;
}

void TstDBModelButtons::editingAsQtUsersSeeIt() {
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(bool, editing);
    ModelBench b(kind, 5);
    b.mapper->setCurrentIndex(1);
    if (how.startsWith("type")) Type(b.name, "x");
    if (how == "type back") {
        QTest::keyClick(b.name, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    if (how == "edit") b.buttons[nbEdit]->click();
    if (how.endsWith("save")) b.buttons[nbPost]->click();
    if (how.endsWith("cancel")) b.buttons[nbCancel]->click();
    if (how == "setData") b.view->model()->setData(b.view->model()->index(3, 1), "changed");
    QCOMPARE(b.buttons[nbPost]->isEnabled(), editing);
    QCOMPARE(b.buttons[nbCancel]->isEnabled(), editing);
    QCOMPARE(b.buttons[nbNext]->isEnabled(), !editing);
    if (how == "type, save") {
        QCOMPARE(b.Code(), QStringLiteral("C02"));
        QCOMPARE(b.name->text(), QStringLiteral("N02x"));
        QCOMPARE(b.view->model()->index(1, 1).data().toString(), QStringLiteral("N02x"));
    }
    if (how == "type, cancel") QCOMPARE(b.name->text(), QStringLiteral("N02"));
}

void TstDBModelButtons::buttonsMoveMapperAndView_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("standard") << "standard";
    QTest::newRow("sql-row") << "sql-row";
}

void TstDBModelButtons::buttonsMoveMapperAndView() {
    QFETCH(QString, kind);
    ModelBench b(kind, 5);
    const auto at = [&](int row) {
        return b.mapper->currentIndex() == row && b.view->currentIndex().row() == row;
    };
    b.buttons[nbNext]->click();
    QVERIFY(at(1));
    QCOMPARE(b.Code(), QStringLiteral("C02"));
    b.buttons[nbLast]->click();
    QVERIFY(at(4));
    QCOMPARE(b.Marks(), QStringLiteral("+++--++++--+"));
    b.buttons[nbPrior]->click();
    QVERIFY(at(3));
    b.buttons[nbFirst]->click();
    QVERIFY(at(0));
    // A row picked in the view is the mapper's too, and the buttons follow.
    b.view->setCurrentIndex(b.view->model()->index(4, 0));
    QVERIFY(at(4));
    QCOMPARE(b.Code(), QStringLiteral("C05"));
    QVERIFY(!b.buttons[nbNext]->isEnabled());
}

void TstDBModelButtons::newPostAndCancel_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("post");
    for (const char* kind : {"standard", "sql-manual", "sql-row"}) {
        QTest::addRow("%s: saved", kind) << kind << true;
        QTest::addRow("%s: cancelled", kind) << kind << false;
    }
}

void TstDBModelButtons::newPostAndCancel() {
    QFETCH(QString, kind);
    QFETCH(bool, post);
    ModelBench b(kind, 3);
    b.mapper->setCurrentIndex(1);
    b.buttons[nbInsert]->click();
    QCOMPARE(b.view->model()->rowCount(), 4);
    QCOMPARE(b.mapper->currentIndex(), 1); // before the current row
    QCOMPARE(b.Code(), QString());
    Type(b.code, "B00");
    Type(b.name, "new");
    b.buttons[post ? nbPost : nbCancel]->click();
    QCOMPARE(b.view->model()->rowCount(), post ? 4 : 3);
    // Saved: the new row current (sorted where it belongs); cancelled: back where the
    // user was.
    QCOMPARE(b.Code(), post ? QStringLiteral("B00") : QStringLiteral("C02"));
    QCOMPARE(b.view->currentIndex().row(), b.mapper->currentIndex());
    QVERIFY(!b.buttons[nbPost]->isEnabled());
    if (b.sql) {
        QSqlQuery q(QSqlDatabase::database(b.connection));
        QVERIFY(q.exec("SELECT count(*) FROM cat WHERE code = 'B00'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), post ? 1 : 0);
    }
}

void TstDBModelButtons::deleteAsksAndHonoursTheAnswer_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("confirmDelete");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    for (const char* kind : {"standard", "sql-row"}) {
        QTest::addRow("%s: asked, OK", kind) << kind << true << int(QMessageBox::Ok) << true;
        QTest::addRow("%s: asked, Cancel", kind)
            << kind << true << int(QMessageBox::Cancel) << false;
        QTest::addRow("%s: not asked", kind) << kind << false << int(QMessageBox::Cancel) << true;
    }
}

void TstDBModelButtons::deleteAsksAndHonoursTheAnswer() {
    QFETCH(QString, kind);
    QFETCH(bool, confirmDelete);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    MessageLog log;
    log.answer = QMessageBox::StandardButton(answer);
    ModelBench b(kind, 3);
    b.mapper->setCurrentIndex(1);
    DBModelButton* del = b.buttons[nbDelete];
    del->setConfirmDelete(confirmDelete);
    int before = 0, after = 0;
    del->setBeforeActionHandler([&](DBModelButton*, bool&) { ++before; });
    del->setAfterActionHandler([&](DBModelButton*, bool&) { ++after; });
    del->click();
    QCOMPARE(log.texts, confirmDelete ? QStringList{"? Delete record?"} : QStringList{});
    QCOMPARE(b.view->model()->rowCount(), deleted ? 2 : 3);
    // The row that followed takes the deleted one's place.
    QCOMPARE(b.Code(), deleted ? QStringLiteral("C03") : QStringLiteral("C02"));
    // A declined question is no action: neither handler runs.
    QCOMPARE(before, deleted ? 1 : 0);
    QCOMPARE(after, deleted ? 1 : 0);
}

// A save the database refuses (a required name left empty) shows the model's own
// error, or goes to the after-action handler, which may swallow it.
void TstDBModelButtons::failedSubmitShowsTheModelsError_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("swallow");
    for (const char* kind : {"sql-manual", "sql-row"}) {
        QTest::addRow("%s: shown", kind) << kind << false;
        QTest::addRow("%s: swallowed", kind) << kind << true;
    }
}

void TstDBModelButtons::failedSubmitShowsTheModelsError() {
    QFETCH(QString, kind);
    QFETCH(bool, swallow);
    MessageLog log;
    ModelBench b(kind, 3);
    bool sawError = false;
    b.buttons[nbPost]->setAfterActionHandler([&](DBModelButton*, bool& error) {
        sawError = error;
        if (swallow) error = false;
    });
    b.buttons[nbAppend]->click();
    Type(b.code, "C99"); // no name: the CHECK refuses it
    b.buttons[nbPost]->click();
    QVERIFY(sawError);
    const QString dbError = b.sql->lastError().text();
    QVERIFY2(dbError.contains("CHECK"), qPrintable(dbError));
    QCOMPARE(log.texts, swallow ? QStringList{} : QStringList{"! " + dbError});
    // The row is still being inserted: save and cancel stay on.
    QVERIFY(b.buttons[nbPost]->isEnabled());
    b.buttons[nbCancel]->click();
    QCOMPARE(b.view->model()->rowCount(), 3);
}

// Rows others inserted above the current one: after Refresh the same row is current
// and shown at the same height in the view.
void TstDBModelButtons::refreshKeepsRowAndPlace() {
    ModelBench b("sql-row", 60);
    b.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
    b.mapper->setCurrentIndex(30);
    b.view->verticalScrollBar()->setValue(27); // row 30 is the fourth row shown
    QCOMPARE(b.view->indexAt(QPoint(1, 1)).row(), 27);
    for (const char* code : {"A1", "A2", "A3", "A4", "A5"})
        b.Exec(QStringLiteral("INSERT INTO cat VALUES ('%1', 'x')").arg(code));
    b.Exec("DELETE FROM cat WHERE code = 'C60'");
    b.buttons[nbRefresh]->click();
    QCOMPARE(b.Code(), QStringLiteral("C31"));
    QCOMPARE(b.mapper->currentIndex(), 35);
    QCOMPARE(b.view->currentIndex().row(), 35);
    QCOMPARE(b.view->indexAt(QPoint(1, 1)).row(), 32);
    QCOMPARE(b.view->model()->rowCount(), 64);
    // The current row deleted elsewhere: the one that followed it.
    b.Exec("DELETE FROM cat WHERE code = 'C31'");
    b.buttons[nbRefresh]->click();
    QCOMPARE(b.Code(), QStringLiteral("C32"));
}

void TstDBModelButtons::prevAndNextRepeatWhileHeld() {
    ModelBench b("standard", 40);
    b.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
    DBModelButton* next = b.buttons[nbNext];
    QVERIFY(next->autoRepeat());
    QVERIFY(!b.buttons[nbFirst]->autoRepeat());
    QTest::mousePress(next, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(b.mapper->currentIndex() >= 2, 5000);
    QTest::mouseRelease(next, Qt::LeftButton);
    const int reached = b.mapper->currentIndex();
    QTest::qWait(250);
    QCOMPARE(b.mapper->currentIndex(), reached); // no repetition after the release
    QCOMPARE(b.view->currentIndex().row(), reached);
}

void TstDBModelButtons::hintsAndReasonsInTheButtonsLanguage() {
    ModelBench b("standard", 3);
    DBModelButton* prior = b.buttons[nbPrior];
    QCOMPARE(prior->text(), QStringLiteral("Prior"));
    QCOMPARE(prior->toolTip(), QStringLiteral("Prior: at the first record"));
    prior->setLanguage(blTraditionalChinese);
    QCOMPARE(prior->text(), QStringLiteral("前筆"));
    QCOMPARE(prior->toolTip(), QStringLiteral("前筆：已是第一筆記錄"));
    QCOMPARE(TDBButtonLanguage(DefaultDBButtonLanguage), blTraditionalChinese);
    DBModelButton later(nbNext, b.source);
    QCOMPARE(later.text(), QStringLiteral("次筆"));
    // A hint the program set survives a change of language.
    later.setHint("Onward");
    later.setLanguage(blGerman);
    QCOMPARE(later.text(), QStringLiteral("Onward"));
    prior->setLanguage(blUSEnglish);
    // Code's word: off until switched on again.
    b.buttons[nbNext]->setEnabled(false);
    b.mapper->setCurrentIndex(1);
    QVERIFY(!b.buttons[nbNext]->isEnabled());
    QCOMPARE(b.buttons[nbNext]->toolTip(), QStringLiteral("Next: disabled by the program"));
    b.buttons[nbNext]->setEnabled(true);
    QVERIFY(b.buttons[nbNext]->isEnabled());
}

void TstDBModelButtons::menuActionMirrorsTheButton() {
    ModelBench b("standard", 3);
    QAction prior, next;
    b.buttons[nbPrior]->setMenuAction(&prior);
    b.buttons[nbNext]->setMenuAction(&next);
    QVERIFY(!prior.isEnabled());
    QCOMPARE(prior.statusTip(), QStringLiteral("Prior: at the first record"));
    QVERIFY(next.isEnabled());
    next.trigger();
    QCOMPARE(b.mapper->currentIndex(), 1);
    QVERIFY(prior.isEnabled());
    QCOMPARE(prior.statusTip(), QString());
}

QTEST_MAIN(TstDBModelButtons)
#include "tst_dbmodel_buttons.moc"
