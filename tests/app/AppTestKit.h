#pragma once
// For the window's tests: a fresh embedded database per test (CategoryKit.h), a dialog
// handler that answers at once, and the open window's toolbar, edits and grid driven
// as a user drives them.

#include "app/ConflictDialog.h"
#include "app/FrmMorvane.h"
#include "dbbuttons/DBSBtn.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/data/DbDriver.h"
#include "platform/data/TClientDataSet.h"
#include "platform/firebird/FirebirdDriver.h"
#include "tests/CategoryKit.h"
#include "tests/DialogKit.h"
#include "tests/TestKit.h"
#include "tools/NtaxDatabase.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace apptest {

using ntaxtest::Row; // an empty value is null
using ntaxtest::TestDatabase;

// Answers every message box at once (with OK unless told otherwise) and remembers it;
// answers a conflict with "decide later" and counts it.
class TDialogRecorder : public TRecordedDialogs {
public:
    explicit TDialogRecorder(TModalResult Answer = mrOk) : TRecordedDialogs(Answer) {
        FPreviousConflict = SetConflictDlgHandler([this](TConflictView&) {
            ++conflicts;
            return TConflictAnswer::Later;
        });
    }
    ~TDialogRecorder() { SetConflictDlgHandler(FPreviousConflict); }
    int conflicts = 0;

private:
    TConflictDlgHandler FPreviousConflict;
};

// Types text as the keyboard (or an input method) delivers it.
inline void Type(QWidget* W, const QString& Text) {
    for (QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// --- Driving the open main window (FormMorvane) as a user does.

// The nine data-aware buttons in toolbar order, by the names the tests use.
inline const QStringList kButtonKeys = {"new",   "delete", "modify", "save", "restore",
                                        "first", "prior",  "next",   "last"};
inline const QStringList kButtonNames = {"dbSBtnNew1",  "dbSBtnDelete1", "dbSBtnEdit",
                                         "dbSBtnSave",  "dbSBtnCancel",  "dbSBtnFirst",
                                         "dbSBtnPrior", "dbSBtnNext",    "dbSBtnLast"};

inline TDBSpeedButton* Button(const QString& Key) {
    const int i = int(kButtonKeys.indexOf(Key));
    if (i < 0) qFatal("no toolbar button called %s", qPrintable(Key));
    return qobject_cast<TDBSpeedButton*>(FormMorvane->FindComponent(kButtonNames[i]));
}

// The keys of the data-aware buttons that are enabled now; fails the test when a
// button's widget disagrees with its Enabled.
inline QStringList EnabledButtons() {
    QStringList on;
    for (const QString& k : kButtonKeys) {
        TDBSpeedButton* b = Button(k);
        if (b->Enabled() != b->Widget()->isEnabled())
            qWarning("%s: Enabled %d but its widget %d", qPrintable(k), b->Enabled(),
                     b->Widget()->isEnabled());
        if (b->Enabled() && b->Widget()->isEnabled()) on << k;
    }
    return on;
}

inline void Click(TControl* C) {
    QTest::mouseClick(C->Widget(), Qt::LeftButton, {}, QPoint(C->Width() / 2, C->Height() / 2));
}

inline QLineEdit* Line(TDBEdit* E) {
    return E->EditWidget();
}

// Clicks the grid row that shows the category with this code.
inline void ClickCategory(const QString& Code) {
    QTableView* v = FormMorvane->DBGrid1->View();
    for (int r = 0; r < v->model()->rowCount(); ++r) {
        const QModelIndex i = v->model()->index(r, 0);
        if (i.data().toString().trimmed() != Code) continue;
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
        return;
    }
    QFAIL(qPrintable(QStringLiteral("the grid shows no category %1").arg(Code)));
}

// Runs one step of a user's script on the open window: a button key clicks that
// button; "DBEditN=text" replaces that edit's text by typing; "grid:CODE" clicks the
// grid row showing that category; "closeDataSet" closes the client dataset (no user
// can; it stands for the data source going inactive).
inline void Perform(const QString& Step) {
    if (Step == QLatin1String("closeDataSet")) {
        FormMorvane->CDS_TaxItem->Close();
        return;
    }
    if (Step.startsWith(QLatin1String("grid:"))) {
        ClickCategory(Step.mid(5));
        return;
    }
    const qsizetype eq = Step.indexOf(QLatin1Char('='));
    if (eq < 0) {
        TDBSpeedButton* b = Button(Step);
        if (!b->Enabled())
            QFAIL(qPrintable(QStringLiteral("%1 is disabled; enabled: %2")
                                 .arg(Step, EnabledButtons().join(u' '))));
        Click(b);
        return;
    }
    auto* e = qobject_cast<TDBEdit*>(FormMorvane->FindComponent(Step.left(eq)));
    QVERIFY2(e, qPrintable(Step));
    QLineEdit* line = Line(e);
    line->setFocus();
    line->selectAll();
    Type(line, Step.mid(eq + 1));
}

// "code|name" of each category, in code order.
inline QStringList CodesAndNames(const std::vector<Row>& Rows) {
    QStringList out;
    for (const Row& r : Rows)
        out << r[0].trimmed() + u'|' + r[1].trimmed();
    std::sort(out.begin(), out.end());
    return out;
}

// What the window's grid shows, as CodesAndNames gives it.
inline QStringList WindowRows() {
    const QAbstractItemModel* m = FormMorvane->DBGrid1->View()->model();
    std::vector<Row> rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows.push_back({m->index(r, 0).data().toString(), m->index(r, 1).data().toString()});
    return CodesAndNames(rows);
}

// The grid's row header, row by row: the current-row arrow "▶" or the pending mark "●",
// followed by "red" when the row's change is not written.
inline QStringList RowMarks() {
    const QAbstractItemModel* m = FormMorvane->DBGrid1->View()->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        const bool red =
            m->headerData(r, Qt::Vertical, Qt::ForegroundRole).value<QBrush>().color() ==
            QColor(Qt::red);
        out << m->headerData(r, Qt::Vertical).toString() + (red ? "red" : "");
    }
    return out;
}

} // namespace apptest

// Creates the main window into the program's FormMorvane and shows it; whatever its
// creation throws fails the test with its message (the database's words included).
#define OPEN_WINDOW()                                                                              \
    do {                                                                                           \
        TRY_OR_FAIL(Application->CreateForm(FormMorvane));                                         \
        FormMorvane->ShowForm();                                                                   \
        QVERIFY(QTest::qWaitForWindowActive(FormMorvane->Widget()));                               \
    } while (0)
