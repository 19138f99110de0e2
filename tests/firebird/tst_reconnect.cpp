// The tax category pipeline when the loopback server goes away under it, with the
// program's application object (and so its "waiting for the database server" box):
// a lost connection is made again by the next save, which then writes what was
// pending, exactly once; a server that stops answering, under a save or while rows
// arrive, brings up the box, whose cancel ends the wait and keeps the change pending.

#include "PipelineKit.h"

#include "tests/controls/DatabaseWaitKit.h"

#include "platform/controls/Dialogs.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TDatabaseWait.h"
#include "platform/controls/TForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>

using ntaxtest::Padded;
using ntaxtest::Row;
using ntaxtest::TestDatabase;
using pipetest::TaxPipeline;
using waittest::ClickCancel;
using waittest::TBoxWatcher;

namespace {

const std::vector<Row> kRows = {
    {"01", "米糧雜糧", "4541-11", "米糧批發", "06", "4721-11", "米糧零售", "08"},
    {"02", "蔬菜水果", "4542-11", "蔬菜水果批發", "10", "4722-11", "蔬菜水果零售", "15"},
};

} // namespace

class TestReconnect : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TestDatabase> FDb;
    pid_t FStopped = 0;

    void Freeze() { FStopped = fbtest::FreezeServer(); }
    void Thaw() {
        fbtest::ThawServer(FStopped);
        FStopped = 0;
    }
    // Changes the name of category 02 and saves it.
    void SaveName(TaxPipeline& p, const QString& name) {
        p.CDS_TaxItem->Edit();
        p.Field(1)->SetAsString(name);
        p.CDS_TaxItem->Post();
    }

private Q_SLOTS:
    void initTestCase() {
        SKIP_WITHOUT_SERVER_CONTROL();
        RegisterFirebirdDriver();
    }
    void init() {
        FDir = fbtest::ScratchDir();
        VERIFY_STEP([&] {
            FDb = std::make_unique<TestDatabase>(fbtest::ServerParams(), kRows, FDir->path());
        });
        FDb->Changes();
    }
    void cleanup() {
        Thaw();
        fbtest::RunServerCommand("MORVANE_FB_START");
        FDb.reset();
        FDir.reset();
    }

    // The server goes away (stopped, or killed outright) under the open pipeline. A
    // save while it is away fails at once with the plain report and stays pending; once
    // it is back, the next save attaches again and writes it, once.
    void serverGoneAndBack_data() {
        QTest::addColumn<bool>("killed");
        QTest::addColumn<bool>("saveWhileAway");
        QTest::newRow("stopped, saved while away") << false << true;
        QTest::newRow("killed, saved while away") << true << true;
        QTest::newRow("stopped and back before the save") << false << false;
        QTest::newRow("killed and back before the save") << true << false;
    }
    void serverGoneAndBack() {
        QFETCH(bool, killed);
        QFETCH(bool, saveWhileAway);
        TaxPipeline p;
        VERIFY_STEP([&] { p.Open(); });
        QVERIFY(p.Locate(QStringLiteral("02")));
        if (killed) QVERIFY(fbtest::KillServer());
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_STOP")); // (after a kill: its pid file)

        const QString name = QStringLiteral("斷線時的修改");
        if (saveWhileAway) {
            for (int attempt = 0; attempt < 2; ++attempt) {
                QElapsedTimer clock;
                clock.start();
                try {
                    if (attempt == 0)
                        SaveName(p, name);
                    else
                        p.CDS_TaxItem->ApplyUpdates(0);
                    QFAIL("the save went through with the server away");
                } catch (const db::DbError& e) {
                    QVERIFY2(e.kind == db::DbError::Kind::Lost, fbtest::Describe(e).constData());
                    QVERIFY2(e.Message().contains(QLatin1String(DbConsts::SConnectionLost)),
                             e.what());
                }
                qInfo("refused after %lld ms", qint64(clock.elapsed()));
                QVERIFY2(clock.elapsed() < 5000, "the failure took too long");
                QCOMPARE(p.CDS_TaxItem->ChangeCount(), 1);
                QCOMPARE(p.Field(1)->AsString(), name);
            }
            QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
            VERIFY_STEP([&] { p.CDS_TaxItem->ApplyUpdates(0); });
        } else {
            QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
            VERIFY_STEP([&] { SaveName(p, name); });
        }
        QCOMPARE(p.CDS_TaxItem->ChangeCount(), 0);
        QCOMPARE(FDb->Rows().at(1).at(1), Padded(name, 1));
        QCOMPARE(FDb->Changes(), QStringList{QStringLiteral("U 02->02")});
        // And the connection goes on working.
        VERIFY_STEP([&] { SaveName(p, QStringLiteral("蔬果")); });
        QCOMPARE(FDb->Changes(), QStringList{QStringLiteral("U 02->02")});
    }

    // A save that waits (the server stops answering, or another user holds the row)
    // brings up the waiting box after about half a second. Its cancel ends the wait
    // (stopping the request, or dropping a connection whose server does not answer):
    // the change is pending and reported as not written, and the next save writes it
    // once. A server that answers again ends the wait by itself.
    void waitingSaveShowsTheBox_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("server stops answering, cancelled") << QStringLiteral("frozen") << true;
        QTest::newRow("row locked by another user, cancelled") << QStringLiteral("locked") << true;
        QTest::newRow("server answers again") << QStringLiteral("frozen") << false;
    }
    void waitingSaveShowsTheBox() {
        QFETCH(QString, cause);
        QFETCH(bool, cancel);
        TaxPipeline p;
        VERIFY_STEP([&] { p.Open(); });
        QVERIFY(p.Locate(QStringLiteral("02")));
        std::unique_ptr<db::Attachment> other;
        std::unique_ptr<db::Transaction> holder;
        if (cause == QLatin1String("locked")) {
            VERIFY_STEP([&] {
                other = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
                holder = other->StartTransaction();
                holder->Execute(QStringLiteral("UPDATE NTAX_ITEM SET PER_A = PER_A WHERE "
                                               "TAX_ITEM_NO = '02'"),
                                {});
            });
        } else {
            Freeze();
        }
        TBoxWatcher watcher([&](QWidget* box) {
            if (cancel)
                ClickCancel(box);
            else
                Thaw();
        });
        const QString name = QStringLiteral("等待中的修改");
        QElapsedTimer clock;
        clock.start();
        bool cancelled = false;
        try {
            SaveName(p, name);
        } catch (const db::DbError& e) {
            QVERIFY2(e.kind == db::DbError::Kind::Cancelled, fbtest::Describe(e).constData());
            QVERIFY2(e.Message().contains(QLatin1String(DbConsts::SCallCancelled)), e.what());
            // A cancel is a cancel, even when it had to drop the connection.
            QVERIFY2(!e.Message().contains(QLatin1String(DbConsts::SConnectionLost)), e.what());
            cancelled = true;
        }
        const qint64 took = clock.elapsed();
        qInfo("box shown after %lld ms; the save ended after %lld ms", watcher.shownAfterMs, took);
        QVERIFY2(watcher.shownAfterMs >= TDatabaseWait::kShowAfterMs - 50,
                 qPrintable(QString::number(watcher.shownAfterMs)));
        QVERIFY(watcher.visible);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(cancelled, cancel);
        if (cancel) {
            QVERIFY2(took < TDatabaseWait::kDropAfterMs + 3000, qPrintable(QString::number(took)));
            QCOMPARE(p.CDS_TaxItem->ChangeCount(), 1);
            Thaw();
            if (holder) VERIFY_STEP([&] { holder->Rollback(); });
            QStringList written;
            VERIFY_STEP([&] { written = FDb->Changes(); });
            QCOMPARE(written, QStringList());
            VERIFY_STEP([&] { p.CDS_TaxItem->ApplyUpdates(0); });
        }
        QCOMPARE(p.CDS_TaxItem->ChangeCount(), 0);
        std::vector<Row> rows;
        QStringList written;
        VERIFY_STEP([&] {
            rows = FDb->Rows();
            written = FDb->Changes();
        });
        QCOMPARE(rows.at(1).at(1), Padded(name, 1));
        QCOMPARE(written, QStringList{QStringLiteral("U 02->02")});
    }

    // The connection was lost and the server, back, does not answer: the next save's
    // attach waits with the box up, and its Cancel ends the wait at once (not after the
    // connect timeout); the change stays pending and is written once later.
    void cancelEndsAWaitingAttach() {
        TaxPipeline p;
        VERIFY_STEP([&] { p.Open(); });
        QVERIFY(p.Locate(QStringLiteral("02")));
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_STOP"));
        const QString name = QStringLiteral("重新連線時的修改");
        try {
            SaveName(p, name);
            QFAIL("saved with the server stopped");
        } catch (const db::DbError& e) {
            QVERIFY2(e.kind == db::DbError::Kind::Lost, fbtest::Describe(e).constData());
        }
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
        Freeze();
        QElapsedTimer sinceBox;
        TBoxWatcher watcher([&](QWidget* box) {
            sinceBox.start();
            ClickCancel(box);
        });
        try {
            p.CDS_TaxItem->ApplyUpdates(0);
            QFAIL("the attach to a server that does not answer went through");
        } catch (const db::DbError& e) {
            QVERIFY2(e.kind == db::DbError::Kind::Cancelled, fbtest::Describe(e).constData());
            QVERIFY2(!e.Message().contains(QLatin1String(DbConsts::SConnectionLost)), e.what());
        }
        const qint64 afterCancel = sinceBox.elapsed();
        qInfo("the wait ended %lld ms after the box came up", afterCancel);
        QVERIFY(watcher.visible);
        QVERIFY2(afterCancel < 2000, qPrintable(QString::number(afterCancel)));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(p.CDS_TaxItem->ChangeCount(), 1);
        Thaw();
        VERIFY_STEP([&] { p.CDS_TaxItem->ApplyUpdates(0); });
        QCOMPARE(p.CDS_TaxItem->ChangeCount(), 0);
        QStringList written;
        VERIFY_STEP([&] { written = FDb->Changes(); });
        QCOMPARE(written, QStringList{QStringLiteral("U 02->02")});
    }

    // Rows that wait on a server that stopped answering (opening or refreshing the
    // table, reading a category again) bring up the waiting box as a save does: its
    // cancel fails the fetch with the plain report; a server that answers again lets
    // the rows go on, every one of them.
    void waitingFetchShowsTheBox_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("server answers again") << false;
    }
    void waitingFetchShowsTheBox() {
        QFETCH(bool, cancel);
        const int total = 200000; // more than the client library holds ahead
        std::unique_ptr<db::Attachment> att;
        std::unique_ptr<db::Transaction> tra;
        std::unique_ptr<db::Cursor> cursor;
        VERIFY_STEP([&] {
            att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
            tra = att->StartTransaction();
            cursor = tra->Open(QStringLiteral("EXECUTE BLOCK RETURNS (N VARCHAR(10)) AS "
                                              "DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO "
                                              "BEGIN I = I + 1; N = I; SUSPEND; END END")
                                   .arg(total),
                               {});
        });
        int read = 0;
        VERIFY_STEP([&] {
            while (read < 1000 && cursor->Fetch())
                ++read;
        });
        Freeze();
        // Without the box a fetch would wait on the server with the event loop stopped;
        // a thread of its own lets the server go on after a while, so the test ends.
        std::promise<void> done;
        std::thread thaw([pid = FStopped, finished = done.get_future()] {
            if (finished.wait_for(std::chrono::seconds(8)) == std::future_status::timeout)
                fbtest::ThawServer(pid);
        });
        TBoxWatcher watcher([&](QWidget* box) {
            if (cancel)
                ClickCancel(box);
            else
                Thaw();
        });
        bool cancelled = false;
        try {
            while (cursor->Fetch())
                ++read;
        } catch (const db::DbError& e) {
            cancelled = true;
            QVERIFY2(e.kind == db::DbError::Kind::Cancelled, fbtest::Describe(e).constData());
        }
        done.set_value();
        thaw.join();
        Thaw();
        qInfo("box shown after %lld ms; %d rows read", watcher.shownAfterMs, read);
        QVERIFY2(watcher.shownAfterMs >= 0, "the fetch waited without the box");
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(cancelled, cancel);
        if (!cancel) QCOMPARE(read, total);
    }

    // SIGTERM while a save waits on a server that does not answer: the wait ends at
    // once (the connection is dropped), no box is shown, the window closes and the
    // event loop returns; nothing is written.
    void terminationSignalEndsTheWait() {
        TaxPipeline p;
        VERIFY_STEP([&] { p.Open(); });
        QVERIFY(p.Locate(QStringLiteral("02")));
        TForm* form = nullptr;
        Application->CreateForm(form);
        std::vector<QString> boxes;
        const TMessageDlgHandler previous =
            SetMessageDlgHandler([&](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int) {
                boxes.push_back(Msg);
                return mrOk;
            });
        QElapsedTimer sinceSignal;
        TBoxWatcher watcher([&](QWidget*) {
            sinceSignal.start();
            ::raise(SIGTERM);
        });
        QTimer::singleShot(0, [&] {
            Freeze();
            CallGuarded([&] { SaveName(p, QStringLiteral("結束時的修改")); });
        });
        QCOMPARE(Application->Run(), 128 + SIGTERM);
        const qint64 took = sinceSignal.elapsed();
        SetMessageDlgHandler(previous);
        qInfo("the loop ended %lld ms after the signal", took);
        QVERIFY(watcher.shownAfterMs >= 0);
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QVERIFY(!form->IsShowing());
        QCOMPARE(boxes, std::vector<QString>());
        delete form;
        QCOMPARE(p.CDS_TaxItem->ChangeCount(), 1);
        Thaw();
        QStringList written;
        VERIFY_STEP([&] { written = FDb->Changes(); });
        QCOMPARE(written, QStringList());
    }
};

int main(int argc, char** argv) {
    // SIGTERM is the program's (the application object's), not the test library's,
    // whose crash handler would take it for a crash and print stack traces first.
    TApplication app(argc, argv);
    TestReconnect tc;
    QStringList args = QCoreApplication::arguments();
    args.insert(1, QStringLiteral("-nocrashhandler"));
    return QTest::qExec(&tc, args);
}

#include "tst_reconnect.moc"
