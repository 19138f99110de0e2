// The first start: with no connection entry anywhere, the program asks where its
// database is instead of ending with an error; each choice sets a database up and
// writes the entry to the clerk's own connections.ini, each failure is named and
// writes nothing, and the window opens once it is set up.

#include "app/FirstStart.h"
#include "app/Passwords.h"
#include "platform/controls/TApplication.h"
#include "platform/data/TConnectionsFile.h"
#include "platform/data/TSQLConnection.h"
#include "tests/app/AppTestKit.h"
#include "tests/firebird/FbTestSupport.h"

#include <QFile>
#include <QTimer>

using apptest::TDialogRecorder;

namespace {

// The rows of NTAX_ITEM in the database the entry names, read as the window connects
// (a server's password from where the first start kept it), or -1 when it cannot be read.
int RowsThroughTheEntry() {
    TSQLConnection connection;
    connection.SetConnectionName(QString::fromLatin1(kWindowConnection));
    // Set before Open, so that the parameters come from the entry in the connections file; nothing
    // else here says where the database is.
    connection.SetLoadParamsOnConnect(true);
    connection.Open();
    auto tr = connection.StartTransaction();
    auto c = tr->Open(QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM"), {});
    // COUNT(*) gives one row even for an empty table, so an empty database returns 0 and stays
    // distinct from the -1 of a fetch that brought nothing.
    const int rows = c->Fetch() ? c->Text(0).toInt() : -1;
    c->Close();
    tr->Commit();
    return rows;
}

} // namespace

// Each data row runs between its own init and cleanup, so it starts with a fresh scratch directory
// and no entry. The window is a global, and the paths reach the program through environment
// variables, so cleanup has to put all of these back.
class TstFirstStart : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    QString FIni;

private Q_SLOTS:
    void initTestCase() {
        RegisterFirebirdDriver();
        RegisterMorvaneClasses();
        // The entry holds no password, so opening a server's database through it, as
        // RowsThroughTheEntry does, depends on this being installed beforehand.
        InstallWindowPasswords();
    }
    void init() {
        FDir = fbtest::ScratchDir();
        FIni = FDir->filePath(QStringLiteral("config/connections.ini"));
        qputenv("MORVANE_CONNECTIONS", QFile::encodeName(FIni));
        // Data kept under the XDG data directory lands in the scratch directory too, away from the
        // account running the test.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir->filePath(QStringLiteral("data"))));
    }
    // Runs after a failed row as well. The window goes first, while its directory still exists,
    // and the pointer is cleared because the last test takes a null FormMorvane to mean that no
    // window opened.
    void cleanup() {
        delete FormMorvane;
        FormMorvane = nullptr;
        qunsetenv("MORVANE_CONNECTIONS");
        qunsetenv("XDG_DATA_HOME");
        FDir.reset();
    }

    void eachChoiceSetsADatabaseUp_data();
    void eachChoiceSetsADatabaseUp();
    void failuresAreNamedAndWriteNothing_data();
    void failuresAreNamedAndWriteNothing();
    void theDialogStaysOpenUntilItWorks();
    void withoutAnEntryTheProgramAsksAndOpensTheWindow_data();
    void withoutAnEntryTheProgramAsksAndOpensTheWindow();
};

// The kind travels as an int and is cast back in the test, which spares registering the enum with
// Qt's meta-type system. The sample count is taken from the program's own list, so changing the
// samples needs no change here; the 2 is the number of rows the test puts into an existing
// database.
void TstFirstStart::eachChoiceSetsADatabaseUp_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("samples");
    QTest::addColumn<int>("rows");
    const int samples = int(ntax::SampleCategories().size());
    QTest::newRow("a new database with the samples")
        << int(TFirstStartChoice::TKind::NewDatabase) << true << samples;
    QTest::newRow("a new database, empty")
        << int(TFirstStartChoice::TKind::NewDatabase) << false << 0;
    QTest::newRow("an existing file") << int(TFirstStartChoice::TKind::ExistingFile) << false << 2;
    QTest::newRow("a server's database") << int(TFirstStartChoice::TKind::Server) << false << 2;
}

void TstFirstStart::eachChoiceSetsADatabaseUp() {
    QFETCH(int, kind);
    QFETCH(bool, samples);
    QFETCH(int, rows);
    TFirstStartChoice choice;
    choice.Kind = TFirstStartChoice::TKind(kind);
    choice.Samples = samples;
    const std::vector<ntaxtest::Row> two = {{"01", "應稅", "A01", {}, {}, "B01", {}, {}},
                                            {"02", "免稅", "A02", {}, {}, "B02", {}, {}}};
    std::unique_ptr<ntaxtest::TestDatabase> existing;
    // A new database needs nothing prepared: existing stays null and the choice keeps its default
    // location.
    if (choice.Kind == TFirstStartChoice::TKind::ExistingFile) {
        VERIFY_STEP([&] { existing = std::make_unique<ntaxtest::TestDatabase>(two); });
        choice.File = existing->Path();
    } else if (choice.Kind == TFirstStartChoice::TKind::Server) {
        SKIP_WITHOUT_SERVER();
        VERIFY_STEP([&] {
            existing =
                std::make_unique<ntaxtest::TestDatabase>(fbtest::ServerParams(), two, FDir->path());
        });
        // The address has the form host[/port]:path. For example localhost/3051:/tmp/t.fdb splits
        // at index 14 into localhost/3051 and /tmp/t.fdb, and the slash then gives host localhost
        // and port 3051. Without a slash the port is 3050.
        const QString address = existing->Path();
        const qsizetype colon = address.indexOf(u':');
        const QString host = address.left(colon);
        choice.Host = host.section(u'/', 0, 0);
        choice.Port = host.contains(u'/') ? host.section(u'/', 1).toInt() : 3050;
        choice.Path = address.mid(colon + 1);
        choice.User = existing->Params().user;
        choice.Password = existing->Params().password;
    }
    // The test database wrote an entry of its own: the first start begins with none.
    QFile::remove(FIni);
    // Names FIni again, whatever building the test database left in the variable; the checks below
    // all look at this file.
    qputenv("MORVANE_CONNECTIONS", QFile::encodeName(FIni));
    QVERIFY(NeedsFirstStart());
    // An empty string means success, here and from SetUp; other text is the message for the clerk.
    // The new-database rows must pass this too, before their database has been set up.
    QCOMPARE(TestConnection(choice), QString());
    TDialogRecorder dialogs;
    QCOMPARE(SetUp(choice), QString());
    QVERIFY(!NeedsFirstStart());
    // Starts at -1 because 0 is a valid expected count: an unread table cannot pass for the empty
    // database.
    int found = -1;
    VERIFY_STEP([&] { found = RowsThroughTheEntry(); });
    QCOMPARE(found, rows);
    // No password in the file: a server's goes to the desktop's password store, and
    // where none answers the clerk is told it is kept nowhere.
    QVERIFY(TSQLConnection::ParamValue(
                TConnectionsFile::Load(FIni).Entry(QString::fromLatin1(kWindowConnection)),
                QStringLiteral("Password"))
                .isEmpty());
    // Having no message at all passes too, as when the password store took the password. What
    // fails is a message about something else.
    for (const QString& said : dialogs.Messages())
        QVERIFY2(said.contains(QLatin1String("kept anywhere")), qPrintable(said));
}

void TstFirstStart::failuresAreNamedAndWriteNothing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("file"); // "text": a file that is no database; "empty": a
                                       // database without the table
    QTest::addColumn<QString>("said");
    using K = TFirstStartChoice::TKind;
    QTest::newRow("a server without its name") << int(K::Server) << "" << 3050 << ""
                                               << "Enter the server's name or address.";
    // Port 1 on the loopback address normally has no listener, so the connection is refused
    // quickly and without a network. The expected text also checks that the message names the
    // server as host/port.
    QTest::newRow("a server that does not answer") << int(K::Server) << "127.0.0.1" << 1 << ""
                                                   << "Cannot open the database 127.0.0.1/1:";
    QTest::newRow("no file chosen") << int(K::ExistingFile) << "" << 0 << ""
                                    << "Choose the database file.";
    QTest::newRow("a file that is not there") << int(K::ExistingFile) << "" << 0 << "missing.fdb"
                                              << "There is no file";
    QTest::newRow("a file that is no database") << int(K::ExistingFile) << "" << 0 << "text"
                                                << "Cannot open the database";
    QTest::newRow("a database of another program") << int(K::ExistingFile) << "" << 0 << "empty"
                                                   << "has no tax categories table";
}

void TstFirstStart::failuresAreNamedAndWriteNothing() {
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, file);
    QFETCH(QString, said);
    TFirstStartChoice choice;
    choice.Kind = TFirstStartChoice::TKind(kind);
    choice.Host = host;
    choice.Port = port;
    // Path and password are filled in for all rows. The server rows therefore fail for their host
    // or port alone, and the password check below has something to look for.
    choice.Path = QStringLiteral("/srv/quenza.fdb");
    choice.Password = QStringLiteral("s3cret");
    if (file == QLatin1String("text")) {
        choice.File = FDir->filePath(QStringLiteral("notes.fdb"));
        QFile f(choice.File);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    } else if (file == QLatin1String("empty")) {
        choice.File = FDir->filePath(QStringLiteral("other.fdb"));
        // A real database, but without the tax table. It is detached at once so that SetUp can
        // open the file itself.
        VERIFY_STEP([&] {
            CreateFirebirdDatabase(fbtest::EmbeddedParams(choice.File), QStringLiteral("UTF8"))
                ->Detach();
        });
    } else if (!file.isEmpty()) {
        // Builds the path without creating the file, which is what the missing-file row needs.
        // With an empty name, File keeps its default and counts as not chosen.
        choice.File = FDir->filePath(file);
    }
    // Called without TestConnection before it, so SetUp has to find and name the problem by
    // itself.
    const QString failed = SetUp(choice);
    QVERIFY2(failed.contains(said), qPrintable(failed));
    QVERIFY(!failed.contains(QLatin1String("s3cret")));
    QVERIFY(!QFile::exists(FIni));
    QVERIFY(NeedsFirstStart());
}

void TstFirstStart::theDialogStaysOpenUntilItWorks() {
    TFirstStartDialog dialog;
    TFirstStartChoice missing;
    missing.Kind = TFirstStartChoice::TKind::ExistingFile;
    missing.File = FDir->filePath(QStringLiteral("missing.fdb"));
    dialog.SetChoice(missing);
    dialog.Test();
    QVERIFY2(dialog.Note().contains(QLatin1String("There is no file")), qPrintable(dialog.Note()));
    QVERIFY(!dialog.Finish());
    // Rejected is also the value a QDialog starts with, so this shows that the failed Finish did
    // not accept the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // The kind is left at its default. Reading it back after SetChoice shows that the default is a
    // new database and that the earlier file choice is replaced; the same dialog then finishes, so
    // a failure does not spoil it.
    TFirstStartChoice fresh;
    fresh.Samples = false;
    dialog.SetChoice(fresh);
    QCOMPARE(dialog.Choice().Kind, TFirstStartChoice::TKind::NewDatabase);
    QVERIFY2(dialog.Finish(), qPrintable(dialog.Note()));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!NeedsFirstStart());
}

void TstFirstStart::withoutAnEntryTheProgramAsksAndOpensTheWindow_data() {
    QTest::addColumn<bool>("setUp"); // the clerk sets a database up, or closes the dialog
    QTest::newRow("set up: the window opens") << true;
    QTest::newRow("closed: the program ends quietly") << false;
}

void TstFirstStart::withoutAnEntryTheProgramAsksAndOpensTheWindow() {
    QFETCH(bool, setUp);
    TDialogRecorder dialogs;
    int asked = 0;
    // Stands in for the dialog. False means the clerk closed it; true means a database was set up.
    // The default choice must include the samples, since the row count expected below is that of
    // the sample list.
    const TFirstStartHandler previous = SetFirstStartHandler([&] {
        ++asked;
        if (!setUp) return false;
        TFirstStartChoice choice;
        return SetUp(choice).isEmpty();
    });
    // A failing QCOMPARE returns from the function early; the guard puts the previous handler back
    // on that path too, before the locals it captured are gone.
    const auto restore = qScopeGuard([&] { SetFirstStartHandler(previous); });
    int rows = -1;
    // Queued before the program runs, so it fires once events are processed. If no window exists
    // it leaves rows at -1, the value the closed case expects.
    QTimer::singleShot(0, [&] {
        if (!FormMorvane) return;
        rows = FormMorvane->DBGrid1->View()->model()->rowCount();
        FormMorvane->SpeedButtonNClick(nullptr);
    });
    QCOMPARE(RunMorvane(*Application), 0);
    QCOMPARE(asked, 1);
    QCOMPARE(rows, setUp ? int(ntax::SampleCategories().size()) : -1);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join(u'\n')));
}

// QTEST_MAIN would create a plain QApplication, while RunMorvane is given the global Application,
// so the TApplication is made by hand.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstFirstStart tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_first_start.moc"
