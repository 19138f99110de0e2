// The real window on the loopback server while the server goes away and comes back,
// clicked and typed into as a clerk does: a save that meets the lost connection is
// reported once and stays pending (marked in the grid, counted in the status line)
// while the clerk goes on browsing and saving; once the server is back, the next save
// writes every pending change exactly once, or meets what another clerk wrote
// meanwhile and offers the conflict. A server that stops answering brings up the
// waiting box, whose cancel keeps the change pending in the same way.

#include "AppTestKit.h"
#include "tests/controls/DatabaseWaitKit.h"
#include "tests/firebird/PipelineKit.h"

#include "app/ConflictDialog.h"
#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"
#include "platform/data/TClientDataSet.h"

using apptest::CodesAndNames;
using apptest::Line;
using apptest::Perform;
using apptest::Row;
using apptest::RowMarks;
using apptest::TDialogRecorder;
using apptest::WindowRows;
using ntaxtest::Padded;
using ntaxtest::TestDatabase;
using waittest::ClickCancel;
using waittest::TBoxWatcher;

namespace {

const std::vector<Row> kRows = {
    {"01", "應稅", "A01", "應稅批發", "05", "B01", "應稅零售", "05"},
    {"02", "免稅", "A02", "免稅批發", "10", "B02", "免稅零售", "15"},
    {"03", "零稅率", "A03", "零稅率批發", "00", "B03", "零稅率零售", "00"},
};

// Runs one statement as another clerk, on a connection of its own.
void ExecuteElsewhere(const TestDatabase& Db, const QString& Sql) {
    auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(Db.Params());
    const int64_t rows = fbtest::ExecCommit(*att, Sql);
    att->Detach();
    if (rows != 1)
        qFatal("the other clerk's change touched %lld rows", static_cast<long long>(rows));
}

bool IsWrite(const QString& Step) {
    return Step == QLatin1String("save") || Step == QLatin1String("delete");
}

} // namespace

class TstServerWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TestDatabase> FDb;
    pid_t FFrozen = 0;

private Q_SLOTS:
    void initTestCase() {
        SKIP_WITHOUT_SERVER_CONTROL();
        RegisterFirebirdDriver();
        RegisterMorvaneClasses();
    }
    void init() {
        FDir = fbtest::ScratchDir();
        VERIFY_STEP([&] {
            FDb = std::make_unique<TestDatabase>(fbtest::ServerParams(), kRows, FDir->path());
        });
        FDb->Changes();
    }
    void cleanup() {
        fbtest::ThawServer(FFrozen);
        FFrozen = 0;
        fbtest::RunServerCommand("MORVANE_FB_START");
        delete FormMorvane;
        FormMorvane = nullptr;
        FDb.reset();
        FDir.reset();
    }

    void serverRestartUnderTheOpenWindow_data() {
        QTest::addColumn<bool>("killed");           // else stopped in order
        QTest::addColumn<QStringList>("awaySteps"); // the clerk's steps while it is away
        QTest::addColumn<QString>("other");         // another clerk's change once it is back
        QTest::addColumn<QStringList>("changes");   // what the table sees, in order
        QTest::newRow("killed; another change saved while away")
            << true << QStringList{"last", "modify", "DBEdit6=99", "save"} << QString()
            << QStringList{"U 02->02", "U 03->03"};
        QTest::newRow("stopped; a new category and a deletion while away")
            << false << QStringList{"new",         "DBEdit7=04", "DBEdit8=新類別", "DBEdit1=A04",
                                    "DBEdit4=B04", "save",       "first",          "delete"}
            << QString() << QStringList{"U 02->02", "I -->04", "D 01->-"};
        QTest::newRow("killed; another clerk changed the category meanwhile: merged")
            << true << QStringList{} << "UPDATE NTAX_ITEM SET PER_A = '33' WHERE TAX_ITEM_NO = '02'"
            << QStringList{"U 02->02", "U 02->02"};
    }

    // The clerk edits category 02; the server goes away; the save is reported once, in
    // words that say the database was not reached, and the change stays pending and
    // marked while the clerk browses and makes more changes (each such save returns
    // with the same report). The server comes back; the next save writes every pending
    // change once, through the conflict dialog when another clerk changed the category.
    void serverRestartUnderTheOpenWindow() {
        QFETCH(bool, killed);
        QFETCH(QStringList, awaySteps);
        QFETCH(QString, other);
        QFETCH(QStringList, changes);
        TDialogRecorder dialogs;
        OPEN_WINDOW();
        TFormMorvane* f = FormMorvane;
        const QString mine = QStringLiteral("斷線時的名稱");
        for (const char* step : {"next", "modify"})
            Perform(QString::fromUtf8(step));
        Perform(QStringLiteral("DBEdit8=") + mine);

        if (killed) QVERIFY(fbtest::KillServer());
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_STOP")); // (after a kill: its pid file)
        Perform(QStringLiteral("save"));
        QCOMPARE(dialogs.shown.size(), size_t(1));
        const TShownBox& report = dialogs.shown[0];
        QCOMPARE(report.Type, mtError);
        QVERIFY2(report.Msg.contains(DbMessage(DbConsts::SConnectionLost)), qPrintable(report.Msg));
        QVERIFY2(report.Msg.contains(QStringLiteral("稅類別代號 '02'")), qPrintable(report.Msg));
        // Nothing refused the change: the database was not reached.
        QVERIFY2(!report.Msg.contains(QLatin1String("refused")), qPrintable(report.Msg));
        // ... so it may simply be sent again: the report says how.
        QVERIFY2(report.Msg.contains(QStringLiteral("click 修改 and then 儲存")),
                 qPrintable(report.Msg));
        QCOMPARE(f->CDS_TaxItem->State(), dsBrowse);
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), 1);
        QCOMPARE(RowMarks(), (QStringList{"", "▶red", ""}));
        QCOMPARE(f->StatusText(),
                 QStringLiteral("1 change(s) not saved: no connection to the database (02)"));

        // Browsing goes on over what the window holds, the change included; no more boxes.
        for (const char* step : {"last", "first", "grid:03", "grid:02"})
            Perform(QString::fromUtf8(step));
        QCOMPARE(dialogs.shown.size(), size_t(1));
        QCOMPARE(Line(f->DBEdit8)->text().trimmed(), mine);
        QCOMPARE(WindowRows(), (QStringList{"01|應稅", "02|" + mine, "03|零稅率"}));

        // Every further save while the server is away returns with the same report.
        size_t reports = 1;
        for (const QString& step : awaySteps) {
            Perform(step);
            if (QTest::currentTestFailed()) return;
            if (!IsWrite(step)) continue;
            ++reports;
            QCOMPARE(dialogs.shown.size(), reports);
            QVERIFY2(dialogs.shown.back().Msg.contains(DbMessage(DbConsts::SConnectionLost)),
                     qPrintable(dialogs.shown.back().Msg));
        }
        const int pending = int(reports);
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), pending);
        QVERIFY2(f->StatusText().startsWith(
                     QStringLiteral("%1 change(s) not saved: no connection to the database (02")
                         .arg(pending)),
                 qPrintable(f->StatusText()));

        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
        if (!other.isEmpty()) ExecuteElsewhere(*FDb, other);
        std::vector<TConflictView> seen;
        const TConflictDlgHandler previous = SetConflictDlgHandler([&](TConflictView& View) {
            seen.push_back(View);
            return TConflictAnswer::SaveMerged;
        });
        // The next save (here of the current category, unchanged) writes what is pending.
        for (const char* step : {"modify", "save"})
            Perform(QString::fromUtf8(step));
        SetConflictDlgHandler(previous);
        QCOMPARE(dialogs.shown.size(), reports);
        QCOMPARE(int(seen.size()), other.isEmpty() ? 0 : 1);
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
        QVERIFY2(!RowMarks().join(QString()).contains(QLatin1String("red")),
                 qPrintable(RowMarks().join(u' ')));
        QVERIFY2(f->StatusText().startsWith(QLatin1String("Saved ")), qPrintable(f->StatusText()));

        // Each change reached the table once, and the window shows what it holds.
        QStringList written;
        std::vector<Row> rows;
        VERIFY_STEP([&] {
            written = FDb->Changes();
            rows = FDb->Rows();
        });
        QCOMPARE(written, changes);
        QCOMPARE(CodesAndNames(rows), WindowRows());
        const auto category = [&](const QString& Code) {
            for (const Row& r : rows)
                if (r[0].trimmed() == Code) return r;
            return Row();
        };
        QCOMPARE(category(QStringLiteral("02")).value(1), Padded(mine, 1));
        if (!other.isEmpty()) {
            // Both clerks' fields survive the merge; the dialog showed the other's value.
            QCOMPARE(category(QStringLiteral("02")).value(4), QStringLiteral("33"));
            QCOMPARE(seen[0].Code, QStringLiteral("02"));
            QCOMPARE(seen[0].Theirs[4].trimmed(), QStringLiteral("33"));
        }
    }

    // The server stops answering during a save: the waiting box comes up over the
    // window and the clerk cancels it. The report says the wait was cancelled (nothing
    // refused the change), the change stays pending and marked, and the status line
    // says why; once the server answers again, the next save writes it once.
    void cancelledWaitKeepsTheChange() {
        TDialogRecorder dialogs;
        OPEN_WINDOW();
        TFormMorvane* f = FormMorvane;
        const QString mine = QStringLiteral("等待中的名稱");
        for (const char* step : {"next", "modify"})
            Perform(QString::fromUtf8(step));
        Perform(QStringLiteral("DBEdit8=") + mine);
        FFrozen = fbtest::FreezeServer();
        QVERIFY(FFrozen > 0);
        TBoxWatcher watcher(ClickCancel);
        Perform(QStringLiteral("save"));
        QVERIFY(watcher.shownAfterMs >= 0);
        QCOMPARE(dialogs.shown.size(), size_t(1));
        const QString report = dialogs.shown[0].Msg;
        QVERIFY2(report.contains(DbMessage(DbConsts::SCallCancelled)), qPrintable(report));
        QVERIFY2(!report.contains(DbMessage(DbConsts::SConnectionLost)), qPrintable(report));
        QVERIFY2(!report.contains(QLatin1String("refused")), qPrintable(report));
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), 1);
        QCOMPARE(RowMarks(), (QStringList{"", "▶red", ""}));
        QCOMPARE(f->StatusText(), QStringLiteral("1 change(s) not saved: the wait for the "
                                                 "database server was cancelled (02)"));

        fbtest::ThawServer(FFrozen);
        FFrozen = 0;
        for (const char* step : {"modify", "save"})
            Perform(QString::fromUtf8(step));
        QCOMPARE(dialogs.shown.size(), size_t(1));
        QCOMPARE(f->CDS_TaxItem->ChangeCount(), 0);
        QCOMPARE(RowMarks(), (QStringList{"", "▶", ""}));
        QStringList written;
        std::vector<Row> rows;
        VERIFY_STEP([&] {
            written = FDb->Changes();
            rows = FDb->Rows();
        });
        QCOMPARE(written, QStringList{QStringLiteral("U 02->02")});
        QCOMPARE(rows.at(1).at(1), Padded(mine, 1));
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstServerWindow tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_server_window.moc"
