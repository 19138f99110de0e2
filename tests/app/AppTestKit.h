#pragma once
// For the window's tests: a fresh embedded database with the NTAX_ITEM table per test,
// the connection configuration that points the program at it, a second connection to
// look at what was written, a dialog handler that answers at once, and the open
// window's toolbar, edits and grid driven as a user drives them.

#include "app/ConflictDialog.h"
#include "app/FrmMorvane.h"
#include "dbbuttons/DBSBtn.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/data/DbDriver.h"
#include "platform/data/TClientDataSet.h"
#include "platform/firebird/FirebirdDriver.h"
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

using Row = QStringList; // the eight columns in table order; an empty string is null

// The column sizes: every column is CHAR, so values come back padded to these.
inline int ColumnSize(int Column) {
    return ntax::kColumnDefs[Column].size;
}
// A value as a CHAR column of that size gives it back (null: the empty text).
inline QString Padded(const QString& Value, int Column) {
    return Value.isEmpty() ? QString() : Value.leftJustified(ColumnSize(Column), QLatin1Char(' '));
}

class TTestDatabase {
public:
    // Creates the database file (default character set Charset) with the table and the
    // rows, and a connections.ini whose "Quenza" entry opens it; MORVANE_CONNECTIONS
    // points there.
    explicit TTestDatabase(const std::vector<Row>& Rows,
                           const QString& Charset = QStringLiteral("BIG_5")) {
        FDir = testkit::ScratchDir("apptest");
        FPath = FDir->filePath(QStringLiteral("quenza.fdb"));
        // The program's own table, as the set-up tool creates it.
        auto att = ntax::CreateDatabase(Params(), Charset);
        std::vector<ntax::Category> categories;
        for (const Row& r : Rows) {
            ntax::Category c;
            for (int i = 0; i < 8; ++i)
                c[size_t(i)] = r.value(i).isEmpty() ? QString() : r.value(i);
            categories.push_back(c);
        }
        ntax::Insert(*att, categories);
        att->Detach();
        WriteConnections(FPath);
    }

    db::ConnectParams Params() const {
        db::ConnectParams p;
        p.database = FPath;
        p.user = QStringLiteral("SYSDBA");
        return p;
    }
    QString Path() const { return FPath; }

    // Whether the program waits for another user's lock (WaitOnLocks) or is refused.
    void SetWaitOnLocks(bool Wait) {
        FWaitOnLocks = Wait;
        WriteConnections(FPath);
    }

    // A second connection, as another user's program has.
    std::unique_ptr<db::Attachment> Attach() const {
        return db::Driver::Create(QStringLiteral("Interbase"))->Attach(Params());
    }

    // Runs Sql ('?' bound to Values) as another user would, committed; returns the rows
    // it touched.
    int64_t Execute(const QString& Sql, const QStringList& Values) const {
        std::vector<db::Param> params;
        for (const QString& v : Values)
            params.push_back(db::Param::Text(v));
        auto att = Attach();
        auto tr = att->StartTransaction();
        const int64_t rows = tr->Execute(Sql, params);
        tr->Commit();
        att->Detach();
        return rows;
    }

    // Points the program at a database file that does not exist.
    void PointAtMissingDatabase() {
        WriteConnections(FDir->filePath(QStringLiteral("missing.fdb")));
    }

    // How many rows a second connection finds WHERE Condition holds ('?' bound to Values).
    int Count(const QString& Condition, const QStringList& Values) const {
        std::vector<db::Param> params;
        for (const QString& v : Values)
            params.push_back(db::Param::Text(v));
        auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(Params());
        auto tr = att->StartTransaction();
        auto c =
            tr->Open(QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM WHERE ") + Condition, params);
        const int n = c->Fetch() ? c->Text(0).toInt() : -1;
        c->Close();
        tr->Commit();
        att->Detach();
        return n;
    }

    // The table as a second connection sees it, ordered by code, values trimmed.
    std::vector<Row> Rows() const {
        auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(Params());
        auto tr = att->StartTransaction();
        auto c = tr->Open(QStringLiteral("SELECT * FROM NTAX_ITEM ORDER BY TAX_ITEM_NO"), {});
        std::vector<Row> out;
        while (c->Fetch()) {
            Row r;
            for (int i = 0; i < 8; ++i)
                r << c->Text(i).trimmed();
            out.push_back(r);
        }
        c->Close();
        tr->Commit();
        att->Detach();
        return out;
    }

private:
    void WriteConnections(const QString& Database) {
        const QString ini = FDir->filePath(QStringLiteral("connections.ini"));
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(ini));
        f.write(QStringLiteral("[Quenza]\n"
                               "DriverName=Interbase\n"
                               "Database=%1\n"
                               "User_Name=SYSDBA\n"
                               "Password=\n"
                               "SQLDialect=3\n"
                               "WaitOnLocks=%2\n"
                               "Interbase TransIsolation=ReadCommited\n"
                               "Trim Char=False\n")
                    .arg(Database, FWaitOnLocks ? QStringLiteral("True") : QStringLiteral("False"))
                    .toUtf8());
        f.close();
        qputenv("MORVANE_CONNECTIONS", ini.toUtf8());
    }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
    bool FWaitOnLocks = true;
};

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
