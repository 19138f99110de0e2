#pragma once
// For the window's tests: a fresh embedded database with the NTAX_ITEM table per test,
// the connection configuration that points the program at it, a second connection to
// look at what was written, and a dialog handler that answers at once.

#include "platform/controls/Dialogs.h"
#include "platform/data/DbDriver.h"
#include "platform/firebird/FirebirdDriver.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace apptest {

using Row = QStringList; // the eight columns in table order; an empty string is null

inline const QStringList& Columns() {
    static const QStringList c = {"TAX_ITEM_NO",   "TAX_ITEM_NAME",   "TAX_ITEM_NO_A", "TAX_ITEM_NAME_A",
                                  "PER_A",         "TAX_ITEM_NO_B",   "TAX_ITEM_NAME_B", "PER_B"};
    return c;
}

class TTestDatabase {
public:
    // Creates the database file with the table and the rows, and a connections.ini
    // whose "Quenza" entry opens it; MORVANE_CONNECTIONS points there.
    explicit TTestDatabase(const std::vector<Row>& Rows) {
        QString base = qEnvironmentVariable("MORVANE_TEST_TMP");
        if (base.isEmpty()) base = QDir::tempPath();
        QDir().mkpath(base);
        FDir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/apptest-XXXXXX"));
        FPath = FDir->filePath(QStringLiteral("quenza.fdb"));
        auto att = CreateFirebirdDatabase(Params(), QStringLiteral("BIG_5"));
        {
            auto tr = att->StartTransaction();
            tr->Execute(QStringLiteral("CREATE TABLE NTAX_ITEM ("
                                       " TAX_ITEM_NO VARCHAR(10) NOT NULL PRIMARY KEY,"
                                       " TAX_ITEM_NAME VARCHAR(30),"
                                       " TAX_ITEM_NO_A VARCHAR(10) NOT NULL,"
                                       " TAX_ITEM_NAME_A VARCHAR(30),"
                                       " PER_A CHAR(2),"
                                       " TAX_ITEM_NO_B VARCHAR(10) NOT NULL,"
                                       " TAX_ITEM_NAME_B VARCHAR(30),"
                                       " PER_B CHAR(2))"),
                        {});
            tr->Commit();
        }
        auto tr = att->StartTransaction();
        for (const Row& r : Rows) {
            std::vector<db::Param> p;
            for (const QString& v : r) p.push_back(v.isEmpty() ? db::Param::Null() : db::Param::Text(v));
            tr->Execute(QStringLiteral("INSERT INTO NTAX_ITEM VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), p);
        }
        tr->Commit();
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
    void PointAtMissingDatabase() { WriteConnections(FDir->filePath(QStringLiteral("missing.fdb"))); }

    // The table as a second connection sees it, ordered by code.
    std::vector<Row> Rows() const {
        auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(Params());
        auto tr = att->StartTransaction();
        auto c = tr->Open(QStringLiteral("SELECT * FROM NTAX_ITEM ORDER BY TAX_ITEM_NO"), {});
        std::vector<Row> out;
        while (c->Fetch()) {
            Row r;
            for (int i = 0; i < 8; ++i) r << QString::fromUtf8(c->Value(i).utf8().data(), c->Value(i).size);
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
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(ini));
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

// Answers every message box with OK at once and remembers it.
class TDialogRecorder {
public:
    TDialogRecorder() {
        FPrevious = SetMessageDlgHandler([this](const QString& M, TMsgDlgType T, TMsgDlgButtons, int) {
            shown.push_back({M, T});
            return mrOk;
        });
    }
    ~TDialogRecorder() { SetMessageDlgHandler(FPrevious); }
    QStringList Messages() const {
        QStringList m;
        for (const Shown& s : shown) m << s.msg;
        return m;
    }
    std::vector<Shown> shown;

private:
    TMessageDlgHandler FPrevious;
};

// Types text as the keyboard (or an input method) delivers it.
inline void Type(QWidget* W, const QString& Text) {
    for (QChar c : Text) QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace apptest
