// Passwords kept out of connections.ini: in the desktop's secret store, asked for when
// the store has none or cannot be reached, asked again when the server refuses one, and
// moved out of a file that still holds one. The suite runs twice: on a private D-Bus
// session with a real secret service (MORVANE_TEST_SECRET_STORE=1), and with no session
// bus at all (0); each case says which world it belongs to.

#include "app/Passwords.h"
#include "app/SecretStore.h"
#include "platform/controls/TApplication.h"
#include "platform/data/TConnectionsFile.h"
#include "platform/data/TSQLConnection.h"
#include "tests/CategoryKit.h"
#include "tests/DialogKit.h"

#include <QFile>
#include <QUuid>

namespace {

// An unset or non-numeric variable reads as 0, so anything but the value 1 counts as a run without
// a store.
bool HaveStore() {
    return qEnvironmentVariableIntValue("MORVANE_TEST_SECRET_STORE") == 1;
}

// A macro and not a function, because QSKIP returns from the function it stands in and so has to
// expand in the test itself. With want true and the variable unset, HaveStore() is false, the two
// differ and the case is skipped.
#define ONLY_WITH_STORE(want)                                                                      \
    do {                                                                                           \
        if (HaveStore() != (want))                                                                 \
            QSKIP(want ? "needs the private secret service" : "needs a desktop without one");      \
    } while (false)

// The questions the password dialog was asked, answered from a list.
struct TAsked {
    // Each question is recorded before it is answered, so the size of this list is the number of
    // times the clerk was asked, cancelled questions included.
    std::vector<TPasswordQuestion> questions;
    // Used up from the front, one per question. A nullopt entry stands for a cancelled dialog, and
    // so does an empty list: a question the case did not expect is cancelled and then shows in the
    // count.
    std::vector<std::optional<TPasswordAnswer>> answers;
    TPasswordAsker previous;
    TAsked() {
        // The asker holds a pointer to this object, so a TAsked must stay where it was built and
        // must not be copied or moved while it is installed.
        previous = SetPasswordAsker([this](const TPasswordQuestion& Q) {
            questions.push_back(Q);
            if (answers.empty()) return std::optional<TPasswordAnswer>();
            auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    // Puts the earlier asker back before the lists go, since the installed lambda would otherwise
    // point at a dead object in the next case.
    ~TAsked() { SetPasswordAsker(previous); }
};

// A file that is missing or cannot be opened gives the same empty array as an empty file.
QByteArray ReadAll(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& Path, const QByteArray& Text) {
    QFile f(Path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(Text);
    f.close();
    // Starts the file readable by its owner alone, so the permission check after a moved password
    // tells whether rewriting the file kept it that way.
    QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// Qt Test runs init and cleanup around each case and each data row, so each starts with a new
// directory and no remembered passwords. A case that connects calls MakeDatabase, then WriteEntry,
// which needs the database's parameters, then Connect; a TAsked built before Connect catches the
// questions.
class TstPasswords : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    // The file MORVANE_CONNECTIONS names. Whoever changes one must change the other, or the cases
    // would write one file while the connection reads another.
    QString FIni;
    std::unique_ptr<ntaxtest::TestDatabase> FDb; // the window's database

    // A database on the loopback server, or an embedded one; the entry is the test's own.
    void MakeDatabase(bool OnServer) {
        if (OnServer)
            FDb = std::make_unique<ntaxtest::TestDatabase>(
                fbtest::ServerParams(), std::vector<ntaxtest::Row>{}, FDir->path());
        else
            FDb = std::make_unique<ntaxtest::TestDatabase>(std::vector<ntaxtest::Row>{});
        // From here on the case uses this path in place of the one init chose. The directory has
        // to be made first, because QFile does not create missing directories when WriteFile opens
        // the file.
        FIni = FDir->filePath(QStringLiteral("own/connections.ini"));
        QDir().mkpath(FDir->filePath(QStringLiteral("own")));
        qputenv("MORVANE_CONNECTIONS", QFile::encodeName(FIni));
    }
    // Writes the window's entry for the server database, with Password when not empty.
    void WriteEntry(const QString& Password) {
        QByteArray text = "; the office's database\n[Quenza]\nDriverName=Interbase\nDatabase=" +
                          FDb->Params().database.toUtf8() +
                          "\nUser_Name=" + FDb->Params().user.toUtf8() + "\n";
        // The password gets a line of its own in exactly this spelling; the moving case removes
        // the same text from its copy to work out what the file should become.
        if (!Password.isEmpty()) text += "Password=" + Password.toUtf8() + "\n";
        text += "WaitOnLocks=False\n";
        WriteFile(FIni, text);
    }
    // Built from the same entry name, user and database that WriteEntry puts in the file, so a
    // password a case stores here is the one Connect looks up. It dereferences FDb, so a database
    // must exist.
    QString Key() const {
        return SecretStore::KeyOf(QStringLiteral("Quenza"), FDb->Params().user,
                                  FDb->Params().database);
    }
    // Connects as the window does; empty when it worked, else the error.
    static QString Connect() {
        // A new connection object for each call, so what one call leaves for the next is in the
        // session's remembered passwords, the store or the file, not in the connection.
        TSQLConnection c;
        c.SetConnectionName(QStringLiteral("Quenza"));
        c.SetLoadParamsOnConnect(true);
        try {
            c.Open();
            c.Close();
            return {};
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        RegisterFirebirdDriver();
        InstallWindowPasswords();
    }
    // Passwords remembered in the session outlive a case because the process goes on; without
    // forgetting them, a later case could connect without the question it waits for.
    void init() {
        FDir = fbtest::ScratchDir();
        FIni = FDir->filePath(QStringLiteral("connections.ini"));
        qputenv("MORVANE_CONNECTIONS", QFile::encodeName(FIni));
        ForgetSessionPasswords();
    }
    void cleanup() {
        // The store outlives the scratch directory, so its entry is removed by hand. This comes
        // before FDb.reset() because Key() reads the database's parameters; cases that made no
        // database skip it.
        if (FDb && HaveStore()) SecretStore::Remove(Key());
        FDb.reset();
        qunsetenv("MORVANE_CONNECTIONS");
        FDir.reset();
    }

    void theStoreKeepsAndForgets();
    void withoutAStoreEveryCallSaysSo();
    void aServerEntryWithoutPasswordTakesTheStoredOne();
    void askedWhenNothingIsStored_data();
    void askedWhenNothingIsStored();
    void aRefusedPasswordIsAskedAgain();
    void withoutAStoreThePasswordIsAskedAndKeptNowhere();
    void anEmbeddedEntryNeedsNoPassword();
    void aPasswordInTheFileIsMovedToTheStore_data();
    void aPasswordInTheFileIsMovedToTheStore();
    void withoutAStoreTheFileStaysAsItIs();
};

void TstPasswords::theStoreKeepsAndForgets() {
    ONLY_WITH_STORE(true);
    // The random part makes the key new in each run, so the first Read can count on NotFound even
    // if an earlier run stopped before its Remove.
    const QString key = QStringLiteral("Quenza/clerk@db.office:/srv/") +
                        QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    QCOMPARE(SecretStore::Read(key).Status, TSecretAnswer::TStatus::NotFound);
    // Holds non-ASCII text, both quote marks, separators and a tab, so a store that loses
    // encoding, quoting or white space on the way fails the comparison below.
    const QString password = QStringLiteral("密碼 with ' \" ; = and\ta tab");
    QVERIFY2(SecretStore::Write(key, password).Ok(),
             qPrintable(SecretStore::Write(key, password).Error));
    const TSecretAnswer read = SecretStore::Read(key);
    QVERIFY(read.Ok());
    QCOMPARE(read.Password, password);
    // A second Write under the same key has to replace the first value; Read must then give the
    // new one.
    QVERIFY(SecretStore::Write(key, QStringLiteral("new")).Ok());
    QCOMPARE(SecretStore::Read(key).Password, QStringLiteral("new"));
    QVERIFY(SecretStore::Remove(key).Ok());
    QCOMPARE(SecretStore::Read(key).Status, TSecretAnswer::TStatus::NotFound);
}

void TstPasswords::withoutAStoreEveryCallSaysSo() {
    ONLY_WITH_STORE(false);
    const TSecretAnswer read = SecretStore::Read(QStringLiteral("Quenza/x@y"));
    // NoStore is a different answer from NotFound: the first says the store could not be reached,
    // the second that it was reached and holds nothing under the key.
    QCOMPARE(read.Status, TSecretAnswer::TStatus::NoStore);
    QVERIFY(!read.Error.isEmpty());
    QVERIFY(!SecretStore::Write(QStringLiteral("Quenza/x@y"), QStringLiteral("pw")).Ok());
}

void TstPasswords::aServerEntryWithoutPasswordTakesTheStoredOne() {
    ONLY_WITH_STORE(true);
    SKIP_WITHOUT_SERVER();
    VERIFY_STEP([&] { MakeDatabase(true); });
    WriteEntry({});
    QVERIFY(SecretStore::Write(Key(), FDb->Params().password).Ok());
    // No answers are queued, so if the stored password were not used, the question would be
    // cancelled and both the connection and the count would fail.
    TAsked asked;
    QCOMPARE(Connect(), QString());
    QCOMPARE(asked.questions.size(), size_t(0));
}

void TstPasswords::askedWhenNothingIsStored_data() {
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept: the next start asks nothing") << true;
    QTest::newRow("not kept: the next start asks again") << false;
}

void TstPasswords::askedWhenNothingIsStored() {
    QFETCH(bool, keep);
    ONLY_WITH_STORE(true);
    SKIP_WITHOUT_SERVER();
    VERIFY_STEP([&] { MakeDatabase(true); });
    WriteEntry({});
    const QByteArray file = ReadAll(FIni);
    TAsked asked;
    // The one answer carries the right password, and keep decides whether it may go to the store
    // as well.
    asked.answers.push_back(TPasswordAnswer{FDb->Params().password, keep});
    TRecordedDialogs dialogs;
    QCOMPARE(Connect(), QString());
    QCOMPARE(asked.questions.size(), size_t(1));
    QVERIFY(asked.questions[0].CanKeep);
    QVERIFY(!asked.questions[0].Refused);
    QCOMPARE(asked.questions[0].Database, FDb->Params().database);
    // Reconnecting in the same session asks nothing.
    QCOMPARE(Connect(), QString());
    QCOMPARE(asked.questions.size(), size_t(1));
    // The password went nowhere but the store, and there only when the clerk said so.
    QCOMPARE(ReadAll(FIni), file);
    const TSecretAnswer stored = SecretStore::Read(Key());
    QCOMPARE(stored.Ok(), keep);
    if (keep) QCOMPARE(stored.Password, FDb->Params().password);
    // Stands in for closing and starting the program: afterwards only the store can supply the
    // password.
    ForgetSessionPasswords();
    // Queued in both rows but taken in one. With keep the store answers and the count stays at 1;
    // without it the clerk is asked again and the count becomes 2.
    asked.answers.push_back(TPasswordAnswer{FDb->Params().password, false});
    QCOMPARE(Connect(), QString());
    QCOMPARE(asked.questions.size(), size_t(keep ? 1 : 2));
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join(u'\n')));
}

void TstPasswords::aRefusedPasswordIsAskedAgain() {
    ONLY_WITH_STORE(true);
    SKIP_WITHOUT_SERVER();
    VERIFY_STEP([&] { MakeDatabase(true); });
    WriteEntry({});
    // The server refuses this stored password first, which is why even the first question already
    // has Refused set. The typed mistake is refused next and leads to the second question.
    QVERIFY(SecretStore::Write(Key(), QStringLiteral("an old password")).Ok());
    TAsked asked;
    // Asks to be kept although it is wrong. The store must end up with the second answer, so
    // keeping has to wait until the server has accepted a password.
    asked.answers.push_back(TPasswordAnswer{QStringLiteral("a typo"), true});
    asked.answers.push_back(TPasswordAnswer{FDb->Params().password, true});
    QCOMPARE(Connect(), QString());
    QCOMPARE(asked.questions.size(), size_t(2));
    QVERIFY(asked.questions[0].Refused);
    QVERIFY(asked.questions[1].Refused);
    // The store holds the one the server took.
    QCOMPARE(SecretStore::Read(Key()).Password, FDb->Params().password);

    // Cancelled: the connection fails with the server's refusal, nothing is kept.
    QVERIFY(SecretStore::Write(Key(), QStringLiteral("an old password")).Ok());
    // The first half left the right password in the session; unless it is forgotten, Connect would
    // succeed without asking and the cancel would not be reached.
    ForgetSessionPasswords();
    asked.answers.push_back(std::nullopt);
    const QString failed = Connect();
    QVERIFY(!failed.isEmpty());
    QVERIFY(!failed.contains(QLatin1String("an old password")));
    // Cancelling leaves the store as it was, refused password included; it is neither removed nor
    // replaced.
    QCOMPARE(SecretStore::Read(Key()).Password, QStringLiteral("an old password"));
}

void TstPasswords::withoutAStoreThePasswordIsAskedAndKeptNowhere() {
    ONLY_WITH_STORE(false);
    SKIP_WITHOUT_SERVER();
    VERIFY_STEP([&] { MakeDatabase(true); });
    WriteEntry({});
    const QByteArray file = ReadAll(FIni);
    TAsked asked;
    // Both answers ask to be kept, although there is nowhere to keep them; the file is compared
    // afterwards to show that the wish does not send the password there instead.
    asked.answers.push_back(TPasswordAnswer{QStringLiteral("a typo"), true});
    asked.answers.push_back(TPasswordAnswer{FDb->Params().password, true});
    TRecordedDialogs dialogs;
    QCOMPARE(Connect(), QString());
    // Asked again after the refusal, and neither time offered a store that is not there.
    QCOMPARE(asked.questions.size(), size_t(2));
    for (const TPasswordQuestion& q : asked.questions) {
        QVERIFY(!q.CanKeep);
        QVERIFY(!q.StoreProblem.isEmpty());
    }
    QVERIFY(asked.questions[1].Refused);
    QCOMPARE(ReadAll(FIni), file);
    QVERIFY2(dialogs.shown.empty(), qPrintable(dialogs.Messages().join(u'\n')));
    // The next start asks again.
    ForgetSessionPasswords();
    asked.answers.push_back(TPasswordAnswer{FDb->Params().password, true});
    QCOMPARE(Connect(), QString());
    QCOMPARE(asked.questions.size(), size_t(3));
}

// Runs in both worlds and without a server. The entry names a user but no password, and opening it
// must raise no question whether or not a store can be reached.
void TstPasswords::anEmbeddedEntryNeedsNoPassword() {
    VERIFY_STEP([&] { MakeDatabase(false); });
    WriteEntry({});
    TAsked asked;
    QCOMPARE(Connect(), QString());
    QCOMPARE(asked.questions.size(), size_t(0));
}

void TstPasswords::aPasswordInTheFileIsMovedToTheStore_data() {
    QTest::addColumn<bool>("agree");
    QTest::newRow("the clerk agrees: gone from the file") << true;
    QTest::newRow("the clerk declines: left, and not asked again") << false;
}

void TstPasswords::aPasswordInTheFileIsMovedToTheStore() {
    QFETCH(bool, agree);
    ONLY_WITH_STORE(true);
    SKIP_WITHOUT_SERVER();
    VERIFY_STEP([&] { MakeDatabase(true); });
    WriteEntry(FDb->Params().password);
    QByteArray other = "\n[Other]\nDatabase=/srv/other.fdb\nPassword=kept\n";
    // A second entry with its own password follows the first, so the comparison below shows
    // whether the move touches anything outside the entry it was asked about.
    WriteFile(FIni, ReadAll(FIni) + other);
    const QByteArray before = ReadAll(FIni);
    TRecordedDialogs dialogs(agree ? mrYes : mrNo);
    QCOMPARE(OfferToMovePassword(QStringLiteral("Quenza")),
             agree ? TMoveOutcome::Moved : TMoveOutcome::Declined);
    QCOMPARE(dialogs.shown.size(), size_t(1));
    QVERIFY(dialogs.shown[0].Msg.contains(FIni));
    QVERIFY(!dialogs.shown[0].Msg.contains(FDb->Params().password));
    // Checked in both rows: after a refusal the password is in the store too, and what the clerk
    // declined is its removal from the file.
    QCOMPARE(SecretStore::Read(Key()).Password, FDb->Params().password);
    const QByteArray after = ReadAll(FIni);
    if (agree) {
        QVERIFY(!after.contains("Password=" + FDb->Params().password.toUtf8()));
        // Every other line stays: comments, the other entry and its password.
        QByteArray expected = before;
        // Takes out the whole line with its line break, so a blank line left behind would fail the
        // comparison.
        expected.replace("Password=" + FDb->Params().password.toUtf8() + "\n", "");
        QCOMPARE(after, expected);
        QCOMPARE(QFile(FIni).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // The window connects with the stored one, asking nothing.
        TAsked asked;
        QCOMPARE(Connect(), QString());
        QCOMPARE(asked.questions.size(), size_t(0));
    } else {
        QCOMPARE(after, before);
        // The refusal is remembered: a second offer has nothing to do and shows no box, so the
        // count stays at 1.
        QCOMPARE(OfferToMovePassword(QStringLiteral("Quenza")), TMoveOutcome::NothingToMove);
        QCOMPARE(dialogs.shown.size(), size_t(1));
    }
}

void TstPasswords::withoutAStoreTheFileStaysAsItIs() {
    ONLY_WITH_STORE(false);
    // Written directly, since no database is made here; FIni is still the path init chose.
    WriteFile(FIni, "[Quenza]\nDatabase=db.office:/srv/quenza.fdb\nUser_Name=clerk\n"
                    "Password=plain\n");
    TRecordedDialogs dialogs;
    QCOMPARE(OfferToMovePassword(QStringLiteral("Quenza")), TMoveOutcome::NoStore);
    QVERIFY(dialogs.shown.empty());
    QVERIFY(ReadAll(FIni).contains("Password=plain"));
}

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstPasswords tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_passwords.moc"
