// Other clerks' saves in the open window as they happen, on the loopback server: a
// second connection inserts, changes, renames and deletes categories, and the window
// shows each without a click; the category being edited keeps what was typed, pending
// changes stay as they are, and a burst of changes leaves the window equal to the table.

#include "app/LiveUpdates.h"
#include "platform/controls/TApplication.h"
#include "tests/app/AppTestKit.h"
#include "tests/firebird/FbTestSupport.h"
#include "tests/firebird/PipelineKit.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

using apptest::CodesAndNames;
using apptest::Line;
using apptest::Perform;
using apptest::Row;
using apptest::TDialogRecorder;
using apptest::WindowRows;
using ntaxtest::TestDatabase;

namespace {

const std::vector<Row> kRows = {
    {"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"},
    {"02", "免稅", "A02", "免稅批發", "10", "B02", "免稅零售", "15"},
    {"03", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
};

// Long enough for a loaded machine; the window shows a change within about a second.
constexpr int kSeenWithinMs = 10000;

} // namespace

// The window open and listening (the listening attachment is made on a thread of its
// own, after the first row is shown).
#define OPEN_LISTENING_WINDOW()                                                                    \
    do {                                                                                           \
        OPEN_WINDOW();                                                                             \
        QTRY_VERIFY(FormMorvane->LiveUpdates());                                                   \
    } while (0)

class TstLive : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TestDatabase> FDb;
    std::unique_ptr<db::Attachment> FOther;

    void Elsewhere(const QString& Sql) { FB_TRY(fbtest::ExecCommit(*FOther, Sql)); }
    QStringList TableRows() const { return CodesAndNames(FDb->Rows()); }

private Q_SLOTS:
    void initTestCase() {
        SKIP_WITHOUT_SERVER();
        RegisterFirebirdDriver();
        RegisterMorvaneClasses();
    }
    void init() {
        FDir = fbtest::ScratchDir();
        VERIFY_STEP([&] {
            FDb = std::make_unique<TestDatabase>(fbtest::ServerParams(), kRows, FDir->path());
            FOther = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
        });
    }
    void cleanup() {
        delete FormMorvane;
        FormMorvane = nullptr;
        if (FOther) FOther->Detach();
        FOther.reset();
        FDb.reset();
        FDir.reset();
        // A server stopped by a test must be back for the next one.
        if (qEnvironmentVariableIsSet("MORVANE_FB_START"))
            fbtest::RunServerCommand("MORVANE_FB_START");
    }

    // The server restarts under an open window: the window listens again once it is
    // back, and what another clerk saved meanwhile appears without a click.
    void listeningResumesAfterTheServerRestarts() {
        SKIP_WITHOUT_SERVER_CONTROL();
        TDialogRecorder dialogs;
        OPEN_LISTENING_WINDOW();
        FOther->Detach();
        FOther.reset();
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_STOP"));
        QTRY_VERIFY_WITH_TIMEOUT(!FormMorvane->LiveUpdates(), 30000);
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
        VERIFY_STEP([&] {
            FOther = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
        });
        Elsewhere(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '重啟後' WHERE "
                                 "TAX_ITEM_NO = '02'"));
        QTRY_VERIFY_WITH_TIMEOUT(FormMorvane->LiveUpdates(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), TableRows(), kSeenWithinMs);
        QVERIFY(TableRows().contains(QStringLiteral("02|重啟後")));
    }

    // A change whose log entry was made before another's but committed after it (its
    // clerk's transaction stayed open a moment longer) still appears: with the window
    // open all along, or opened between the two (its first read did not see the change
    // still open, and the listener starts above its entry).
    void aChangeCommittedLateAppears_data() {
        QTest::addColumn<bool>("openedBetween");
        QTest::newRow("the window open all along") << false;
        QTest::newRow("the window opened between the two") << true;
    }
    void aChangeCommittedLateAppears() {
        QFETCH(bool, openedBetween);
        TDialogRecorder dialogs;
        if (!openedBetween) OPEN_LISTENING_WINDOW();
        std::unique_ptr<db::Attachment> slow;
        std::unique_ptr<db::Transaction> open;
        VERIFY_STEP([&] {
            slow = db::Driver::Create(QStringLiteral("Interbase"))->Attach(FDb->Params());
            open = slow->StartTransaction();
            open->Execute(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '慢的' WHERE "
                                         "TAX_ITEM_NO = '01'"),
                          {});
        });
        Elsewhere(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '快的' WHERE "
                                 "TAX_ITEM_NO = '03'"));
        if (openedBetween) OPEN_LISTENING_WINDOW();
        QTRY_VERIFY_WITH_TIMEOUT(WindowRows().contains(QStringLiteral("03|快的")), kSeenWithinMs);
        VERIFY_STEP([&] { open->Commit(); });
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), TableRows(), kSeenWithinMs);
        QVERIFY(TableRows().contains(QStringLiteral("01|慢的")));
        slow->Detach();
    }

    // A commit right after the window's first read, before its listener has looked at
    // the log: the two are one moment (the first read says where the log stood), so
    // the change appears.
    void aCommitJustAfterTheFirstReadAppears() {
        TDialogRecorder dialogs;
        OPEN_WINDOW();
        Elsewhere(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '剛改' WHERE "
                                 "TAX_ITEM_NO = '02'"));
        QTRY_VERIFY_WITH_TIMEOUT(FormMorvane->LiveUpdates(), kSeenWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), TableRows(), kSeenWithinMs);
        QVERIFY(WindowRows().contains(QStringLiteral("02|剛改")));
    }

    // The window was away longer than the log holds: what it missed was pruned (the
    // mark says how far), and it reads the whole table again: a change, a deletion and
    // a new category that no log entry names any more all appear.
    void aWindowAwayLongerThanTheLogReadsEverything() {
        TDialogRecorder dialogs;
        OPEN_LISTENING_WINDOW();
        QTest::qWait(300); // the read as it starts listening is over: nothing reads now
        FB_TRY({
            auto tr = FOther->StartTransaction();
            for (const char* sql :
                 {"UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '久違' WHERE TAX_ITEM_NO = '02'",
                  "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '03'",
                  "INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME, TAX_ITEM_NO_A, "
                  "TAX_ITEM_NO_B) VALUES ('04', '新來', 'A', 'B')",
                  "DELETE FROM NTAX_ITEM_LOG"})
                tr->Execute(QString::fromUtf8(sql), {});
            // Pruned up to every entry there is.
            auto mark =
                tr->Open(QStringLiteral("SELECT GEN_ID(NTAX_ITEM_LOG_PRUNED, "
                                        "GEN_ID(NTAX_ITEM_LOG_SEQ, 0) - "
                                        "GEN_ID(NTAX_ITEM_LOG_PRUNED, 0)) FROM RDB$DATABASE"),
                         {});
            QVERIFY(mark->Fetch());
            mark->Close();
            tr->Commit();
        });
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), TableRows(), kSeenWithinMs);
        QVERIFY(WindowRows().contains(QStringLiteral("04|新來")));
        QVERIFY(!WindowRows().contains(QStringLiteral("03|零稅率")));
        QVERIFY(dialogs.shown.empty());
    }

    // A question waits for the clerk's answer (a real modal box): another clerk's save
    // that comes meanwhile changes nothing under it and opens no box over it; it shows
    // once the question is answered.
    void othersSavesWaitForTheAnswerToAQuestion() {
        TDialogRecorder dialogs;
        OPEN_LISTENING_WINDOW();
        const QStringList before = WindowRows();
        QStringList whileAsked;
        bool questionOnTop = false;
        const TMessageDlgHandler previous =
            SetMessageDlgHandler([&](const QString&, TMsgDlgType, TMsgDlgButtons, int) {
                QDialog question(FormMorvane->Widget());
                question.setModal(true);
                QTimer::singleShot(0, &question, [&] {
                    Elsewhere(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '問時改' "
                                             "WHERE TAX_ITEM_NO = '02'"));
                    QTest::qWait(1500); // the save was read meanwhile, and waits
                    whileAsked = WindowRows();
                    questionOnTop = QApplication::activeModalWidget() == &question;
                    question.accept();
                });
                question.exec();
                return mrOk;
            });
        MessageDlg(QStringLiteral("?"), mtConfirmation, TMsgDlgButtons(mbOK) | mbCancel, 0);
        SetMessageDlgHandler(previous);
        QCOMPARE(whileAsked, before);
        QVERIFY(questionOnTop);
        QTRY_VERIFY_WITH_TIMEOUT(WindowRows().contains(QStringLiteral("02|問時改")), kSeenWithinMs);
    }

    void othersSavesAppear_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("current"); // the category current afterwards
        QTest::newRow("a new category")
            << "INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME, TAX_ITEM_NO_A, TAX_ITEM_NO_B) "
               "VALUES ('015', '新的', 'A', 'B')"
            << "02";
        QTest::newRow("a changed name")
            << "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '改了' WHERE TAX_ITEM_NO = '02'"
            << "02";
        QTest::newRow("a renamed code")
            << "UPDATE NTAX_ITEM SET TAX_ITEM_NO = '02X' WHERE TAX_ITEM_NO = '02'"
            << "02X";
        QTest::newRow("the current category deleted")
            << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '02'"
            << "03";
        QTest::newRow("another category deleted")
            << "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '01'"
            << "02";
    }
    // The window shows what another clerk committed, without a click; the current
    // category stays current (by identity), or its neighbour when it was deleted; the
    // changed row is marked for a moment.
    void othersSavesAppear() {
        QFETCH(QString, sql);
        QFETCH(QString, current);
        TDialogRecorder dialogs;
        OPEN_LISTENING_WINDOW();
        TFormMorvane* f = FormMorvane;
        Perform(QStringLiteral("grid:02"));
        Elsewhere(sql);
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), TableRows(), kSeenWithinMs);
        QCOMPARE(Line(f->DBEdit7)->text().trimmed(), current);
        QCOMPARE(f->CDS_TaxItemTAX_ITEM_NO->AsString().trimmed(), current);
        if (!sql.startsWith(QLatin1String("DELETE"))) {
            bool marked = false;
            for (int r = 0; r < f->CDS_TaxItem->RowCount(); ++r)
                marked = marked || f->CDS_TaxItem->RowChangedElsewhere(r);
            QVERIFY(marked);
        }
        QVERIFY(dialogs.shown.empty());
    }

    // The window working as a clerk's account (its user with the clerk role, the only
    // one besides the owner that may read the change log) shows others' saves as well.
    void aClerksWindowShowsOthersSaves() {
        TDialogRecorder dialogs;
        const QString clerk = QStringLiteral("LIVECLERK%1").arg(QCoreApplication::applicationPid());
        const QString password = QStringLiteral("clerk-live");
        VERIFY_STEP([&] {
            ntax::CreateUser(*FOther, clerk, password);
            ntax::GrantClerkRole(*FOther, clerk);
        });
        const auto dropUser = qScopeGuard([&] {
            try {
                fbtest::ExecCommit(*FOther, QStringLiteral("DROP USER %1").arg(clerk));
            } catch (const db::DbError&) {
            }
        });
        const QString ini = FDir->filePath(QStringLiteral("clerk.ini"));
        {
            QStringList entry = ntax::QuenzaEntry(FDb->Path(), clerk, password);
            entry.replaceInStrings(QStringLiteral("RoleName="),
                                   QStringLiteral("RoleName=") +
                                       QString::fromLatin1(ntax::kClerkRole));
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            f.write((QStringLiteral("[Quenza]\n") + entry.join(u'\n') + u'\n').toUtf8());
        }
        qputenv("MORVANE_CONNECTIONS", QFile::encodeName(ini));
        OPEN_LISTENING_WINDOW();
        Elsewhere(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '給店員' WHERE "
                                 "TAX_ITEM_NO = '03'"));
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), TableRows(), kSeenWithinMs);
        QVERIFY(TableRows().contains(QStringLiteral("03|給店員")));
        QVERIFY(dialogs.shown.empty());
    }

    // This clerk's own save comes back through the log too: it is not another user's,
    // and nothing is marked or said of it.
    void ownSaveIsNotReportedAsAnotherUsers() {
        TDialogRecorder dialogs;
        OPEN_LISTENING_WINDOW();
        TFormMorvane* f = FormMorvane;
        for (const char* step : {"grid:02", "modify", "DBEdit8=我的", "save"})
            Perform(QString::fromUtf8(step));
        QVERIFY2(f->StatusText().startsWith(QLatin1String("Saved ")), qPrintable(f->StatusText()));
        // Another clerk's change after it shows that the events do arrive.
        Elsewhere(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = '別人' WHERE "
                                 "TAX_ITEM_NO = '03'"));
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), TableRows(), kSeenWithinMs);
        QCOMPARE(f->StatusText(), QStringLiteral("saved by another user: 03"));
        QVERIFY(!f->CDS_TaxItem->RowChangedElsewhere(1));
        QVERIFY(dialogs.shown.empty());
    }

    // Another clerk changes the category being edited: what was typed stays, the status
    // line says so at once, and the save then offers the field-by-field choice.
    void editInProgressIsKept() {
        TDialogRecorder dialogs;
        OPEN_LISTENING_WINDOW();
        TFormMorvane* f = FormMorvane;
        Perform(QStringLiteral("grid:02"));
        Perform(QStringLiteral("modify"));
        Perform(QStringLiteral("DBEdit8=我打的"));
        Elsewhere(QStringLiteral("UPDATE NTAX_ITEM SET PER_A = '33' WHERE TAX_ITEM_NO = '02'"));
        QTRY_VERIFY_WITH_TIMEOUT(
            f->StatusText().contains(QLatin1String("category you are editing")), kSeenWithinMs);
        QCOMPARE(Line(f->DBEdit8)->text().trimmed(), QStringLiteral("我打的"));
        QCOMPARE(f->CDS_TaxItem->State(), dsEdit);
        TConflictAnswer answer = TConflictAnswer::SaveMerged;
        const TConflictDlgHandler previous =
            SetConflictDlgHandler([&](TConflictView&) { return answer; });
        Perform(QStringLiteral("save"));
        SetConflictDlgHandler(previous);
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
        const std::vector<Row> rows = FDb->Rows();
        QCOMPARE(rows[1][1].trimmed(), QStringLiteral("我打的"));
        QCOMPARE(rows[1][4].trimmed(), QStringLiteral("33"));
    }

    // A burst of a thousand changes from another connection: the window ends equal to
    // the table, and a change of this clerk's that waits (the code another category has)
    // is left exactly as it is.
    void burstLeavesTheWindowEqualToTheTable() {
        TDialogRecorder dialogs;
        OPEN_LISTENING_WINDOW();
        TFormMorvane* f = FormMorvane;
        Perform(QStringLiteral("grid:03"));
        Perform(QStringLiteral("modify"));
        Perform(QStringLiteral("DBEdit7=01"));
        Perform(QStringLiteral("save")); // refused: 01 is taken; stays pending
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), 1);
        FB_TRY({
            auto tr = FOther->StartTransaction();
            for (int i = 0; i < 1000; ++i) {
                const QString code = QStringLiteral("B%1").arg(i % 300, 3, 10, QLatin1Char('0'));
                if (i < 300)
                    tr->Execute(QStringLiteral("INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NAME, "
                                               "TAX_ITEM_NO_A, TAX_ITEM_NO_B) VALUES (?, ?, 'A', "
                                               "'B')"),
                                {db::Param::Text(code), db::Param::Text(QStringLiteral("批次"))});
                else if (i < 900)
                    tr->Execute(
                        QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE "
                                       "TAX_ITEM_NO = ?"),
                        {db::Param::Text(QStringLiteral("改%1").arg(i)), db::Param::Text(code)});
                else
                    tr->Execute(QStringLiteral("DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ?"),
                                {db::Param::Text(code)});
                if (i % 100 == 99) {
                    tr->Commit();
                    tr = FOther->StartTransaction();
                }
            }
            tr->Commit();
        });
        QStringList expected = TableRows();
        // The pending change shows what this clerk typed, not what the table holds.
        expected.replaceInStrings(QStringLiteral("03|零稅率"), QStringLiteral("01|零稅率"));
        expected.sort();
        QTRY_COMPARE_WITH_TIMEOUT(WindowRows(), expected, kSeenWithinMs);
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), 1);
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstLive tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_live.moc"
