#pragma once
// For the window's tests: a fresh embedded database with the NTAX_ITEM table per test,
// the connection configuration that points the program at it, a second connection to
// look at what was written, and a dialog handler that answers at once.

#include "app/ConflictDialog.h"
#include "platform/controls/Dialogs.h"
#include "platform/data/DbDriver.h"
#include "platform/firebird/FirebirdDriver.h"
#include "tests/TestKit.h"
#include "tools/NtaxDatabase.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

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
    // Creates the database file with the table and the rows, and a connections.ini
    // whose "Quenza" entry opens it; MORVANE_CONNECTIONS points there.
    explicit TTestDatabase(const std::vector<Row>& Rows) {
        FDir = testkit::ScratchDir("apptest");
        FPath = FDir->filePath(QStringLiteral("quenza.fdb"));
        // The program's own table, as the set-up tool creates it.
        auto att = ntax::CreateDatabase(Params());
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
                               "WaitOnLocks=True\n"
                               "Interbase TransIsolation=ReadCommited\n"
                               "Trim Char=False\n")
                    .arg(Database)
                    .toUtf8());
        f.close();
        qputenv("MORVANE_CONNECTIONS", ini.toUtf8());
    }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

struct Shown {
    QString msg;
    TMsgDlgType type;
};

// Answers every message box at once (with OK unless told otherwise) and remembers it;
// answers a conflict with "decide later" and counts it.
class TDialogRecorder {
public:
    explicit TDialogRecorder(TModalResult Answer = mrOk) {
        FPrevious = SetMessageDlgHandler(
            [this, Answer](const QString& M, TMsgDlgType T, TMsgDlgButtons, int) {
                shown.push_back({M, T});
                return Answer;
            });
        FPreviousConflict = SetConflictDlgHandler([this](TConflictView&) {
            ++conflicts;
            return TConflictAnswer::Later;
        });
    }
    ~TDialogRecorder() {
        SetMessageDlgHandler(FPrevious);
        SetConflictDlgHandler(FPreviousConflict);
    }
    int conflicts = 0;
    QStringList Messages() const {
        QStringList m;
        for (const Shown& s : shown)
            m << s.msg;
        return m;
    }
    std::vector<Shown> shown;

private:
    TMessageDlgHandler FPrevious;
    TConflictDlgHandler FPreviousConflict;
};

// Types text as the keyboard (or an input method) delivers it.
inline void Type(QWidget* W, const QString& Text) {
    for (QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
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
