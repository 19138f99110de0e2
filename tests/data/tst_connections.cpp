// The connection configuration file, the mapping of connection parameters, and the
// connection's failures before any database is contacted.

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/TConnectionsFile.h"
#include "platform/data/TSQLConnection.h"
#include "tests/TestKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test passes column values through the meta type system, so the permissions must be declared
// to it before they can be a column of a data table.
Q_DECLARE_METATYPE(QFile::Permissions)

using testkit::errorOf;

namespace {
// A full parameter list as a form stores it, empty values included. The isolation level is spelt
// "ReadCommited" here, and the mapping has to accept that spelling as read committed. The password
// contains the text that several tests search error messages for.
const QStringList formParams{"DriverName=Interbase",
                             "Database=localhost:/srv/data/Data15/quenza.gdb",
                             "RoleName=RoleName",
                             "User_Name=SYSDBA",
                             "Password=s3cret-pw",
                             "ServerCharSet=",
                             "SQLDialect=3",
                             "BlobSize=-1",
                             "CommitRetain=False",
                             "WaitOnLocks=True",
                             "ErrorResourceFile=",
                             "LocaleCode=0000",
                             "Interbase TransIsolation=ReadCommited",
                             "Trim Char=False"};

QStringList with(QStringList params, const QString& line) {
    // Names are compared without regard to case, and the list is a copy, so formParams itself does
    // not change. "SQLDialect=1" takes the place of "SQLDialect=3", while "NoneCodePage=CP950",
    // which the form lacks, is added at the end.
    const QString name = line.section(u'=', 0, 0);
    for (QString& p : params)
        if (p.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
            p = line;
            return params;
        }
    params << line;
    return params;
}
} // namespace

// Each test starts with an empty scratch folder and with the environment variables that steer the
// file search pointing into it. A test that needs a configuration file writes it there and changes
// the variables further if it has to.
class TstConnections : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readsSectionsInFileOrder();
    void removingAParameterKeepsTheRest();
    void whichDatabasesAreOnAServer_data();
    void whichDatabasesAreOnAServer();
    void malformedLineIsNamed_data();
    void malformedLineIsNamed();
    void missingEntryNamesFileAndEntries();
    void passwordFileMustBePrivate_data();
    void passwordFileMustBePrivate();
    void searchOrder();
    void missingFileSaysWhereItLooked();
    void officeEntryAndTheClerksOwn_data();
    void officeEntryAndTheClerksOwn();
    void parametersMapOntoConnection_data();
    void parametersMapOntoConnection();
    void badParameterIsNamed_data();
    void badParameterIsNamed();
    void connectTimeoutIsAParameter_data();
    void connectTimeoutIsAParameter();
    void loadParamsFillsProperties();
    void connectFailuresSayWhich_data();
    void connectFailuresSayWhich();
    void connectedIsDeferredWhileLoading();

private:
    // The default permissions are those of a private file, mode 0600, so a test may write a
    // password without having it refused for that reason.
    QString write(const QString& name, const QByteArray& text,
                  QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner);
    std::unique_ptr<QTemporaryDir> dir;
};

void TstConnections::init() {
    // The folder must exist before the variables are set from it. The override variable is cleared
    // because it would replace the whole search path, including the two folders named here.
    dir = testkit::ScratchDir("connections");
    qunsetenv("MORVANE_CONNECTIONS");
    qputenv("XDG_CONFIG_HOME", dir->filePath(QStringLiteral("config")).toUtf8());
    // The office's folder is the test's too: the machine's /etc/xdg is nobody's business.
    qputenv("XDG_CONFIG_DIRS", dir->filePath(QStringLiteral("office")).toUtf8());
}

void TstConnections::cleanup() {
    // The variables belong to the process, so they would carry over into the next test and name a
    // folder that is no longer this test's. They are removed, not set back to what they were
    // before the program started.
    qunsetenv("MORVANE_CONNECTIONS");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_DIRS");
    dir.reset();
}

QString TstConnections::write(const QString& name, const QByteArray& text,
                              QFile::Permissions perms) {
    const QString path = dir->filePath(name);
    // Tests write to paths such as "config/morvane/connections.ini", whose folders do not exist
    // yet in the scratch folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    f.close();
    // The mode is set explicitly after writing, so the file gets exactly the requested bits
    // whatever the umask of the process is.
    f.setPermissions(perms);
    return path;
}

void TstConnections::readsSectionsInFileOrder() {
    // The text mixes what a hand-edited file may hold: a UTF-8 byte order mark, CRLF and LF line
    // ends, both comment signs, blanks around a name, a value and a section title, a blank line
    // and an empty value.
    const QString path = write(QStringLiteral("c.ini"), "\xEF\xBB\xBF; connections\r\n"
                                                        "[Quenza]\r\n"
                                                        "DriverName = Interbase\r\n"
                                                        "Database=host:/d/quenza.gdb\r\n"
                                                        "# a comment\r\n"
                                                        "Interbase TransIsolation=ReadCommited\r\n"
                                                        "Trim Char=False\r\n"
                                                        "ServerCharSet=\r\n"
                                                        "\r\n"
                                                        "[ Test ]\n"
                                                        "Database=t.fdb\n");
    const TConnectionsFile file = TConnectionsFile::Load(path);
    QCOMPARE(file.Names(), (QStringList{"Quenza", "Test"}));
    // Blanks around "=" are gone, but those within a name stay, as in "Trim Char". A parameter
    // with an empty value is kept as "ServerCharSet=". Sections are found whatever the case, while
    // Names gives them as they are spelt in the file.
    QCOMPARE(file.Entry(QStringLiteral("quenza")),
             (QStringList{"DriverName=Interbase", "Database=host:/d/quenza.gdb",
                          "Interbase TransIsolation=ReadCommited", "Trim Char=False",
                          "ServerCharSet="}));
    QCOMPARE(file.Entry(QStringLiteral("TEST")), QStringList{"Database=t.fdb"});
}

void TstConnections::removingAParameterKeepsTheRest() {
    // Three lines mention a password. The one to go is indented, in lower case and has blanks
    // around its "=". The commented one and the one in the other section must survive.
    const QByteArray text = "; the office\r\n[Quenza]\r\nDatabase=h:/d.fdb\r\n"
                            "# Password=commented out\r\n  password = s3cret \r\n"
                            "User_Name=MEI\r\n\n[Other]\nPassword=kept\n";
    const QString path = write(QStringLiteral("c.ini"), text, QFile::ReadOwner | QFile::WriteOwner);
    TConnectionsFile::RemoveParam(path, QStringLiteral("QUENZA"), QStringLiteral("Password"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The comparison is byte for byte: the removed line takes its line end with it, and the
    // remaining text keeps its comments, its blank line and its mixture of CRLF and LF.
    QCOMPARE(f.readAll(), QByteArray("; the office\r\n[Quenza]\r\nDatabase=h:/d.fdb\r\n"
                                     "# Password=commented out\r\nUser_Name=MEI\r\n\n"
                                     "[Other]\nPassword=kept\n"));
    // Rewriting the file must not open it to the group or to others, since other sections may
    // still hold a password.
    QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Just the first 40 characters are compared, which is the length of the fixed opening of the
    // message. What follows it is left open here.
    QCOMPARE(errorOf([&] {
                 TConnectionsFile::RemoveParam(dir->filePath(QStringLiteral("none.ini")),
                                               QStringLiteral("Quenza"),
                                               QStringLiteral("Password"));
             }).left(40),
             QStringLiteral("Cannot read the connection configuration"));
}

// A server's database asks for a password kept elsewhere; a file never does.
void TstConnections::whichDatabasesAreOnAServer_data() {
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("onServer");
    // The cases turn on what stands before the colon. A host, or a host and port joined by one
    // slash, names a server. A path starting with a slash, one with several slashes before the
    // colon, or a single drive letter is a file.
    QTest::newRow("host:path") << "dbserver:/srv/quenza.fdb" << true;
    QTest::newRow("host/port:path") << "127.0.0.1/3051:/srv/quenza.fdb" << true;
    QTest::newRow("host:alias") << "dbserver:quenza" << true;
    QTest::newRow("a URL") << "inet://dbserver/quenza" << true;
    QTest::newRow("a file") << "/home/mei/.local/share/morvane/quenza.fdb" << false;
    QTest::newRow("a file with a colon in a folder") << "/data/a:b/quenza.fdb" << false;
    QTest::newRow("a relative file") << "quenza.fdb" << false;
    QTest::newRow("a relative file in a folder with a colon") << "x/y/a:b.fdb" << false;
    QTest::newRow("a drive letter") << "C:/data/quenza.fdb" << false;
}

void TstConnections::whichDatabasesAreOnAServer() {
    QFETCH(QString, database);
    QFETCH(bool, onServer);
    QCOMPARE(db::NamesServer(database), onServer);
}

void TstConnections::malformedLineIsNamed_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message"); // "<path>" stands for the file's path
    // The file is written later, by the test itself, so its path is not known while the table is
    // built. The marker is replaced once the path exists.
    const QString file = QStringLiteral("<path>");

    QTest::newRow("no equals sign")
        << QByteArray("[Q]\nDatabase x.fdb\n") << DbMessage(DbConsts::SLineMalformed, file, 2);
    QTest::newRow("password without equals sign is not quoted")
        << QByteArray("[Q]\n\nPassword s3cret-pw\n")
        << DbMessage(DbConsts::SLineMalformed, file, 3);
    QTest::newRow("unclosed section")
        << QByteArray("[Q\n") << DbMessage(DbConsts::SSectionUnclosed, file, 1);
    QTest::newRow("empty section name")
        << QByteArray("[ ]\n") << DbMessage(DbConsts::SSectionNoName, file, 1);
    QTest::newRow("parameter before any section")
        << QByteArray("Database=x\n[Q]\n")
        << DbMessage(DbConsts::SParamOutsideSection, file, 1, QStringLiteral("Database"));
    // "[Q]" and "[q]" are the same section. The message names the second occurrence, with its own
    // line number and spelling.
    QTest::newRow("section twice, case ignored")
        << QByteArray("[Q]\nA=1\n[q]\n")
        << DbMessage(DbConsts::SSectionTwice, file, 3, QStringLiteral("q"));
    // Parameter names are compared without regard to case as well, within their section: the
    // message gives the repeated name as written and the section as "Q".
    QTest::newRow("parameter twice") << QByteArray("[Q]\nUser_Name=a\nuser_name=b\n")
                                     << DbMessage(DbConsts::SParamTwice, file, 3,
                                                  QStringLiteral("user_name"), QStringLiteral("Q"));
    QTest::newRow("parameter without name")
        << QByteArray("[Q]\n=x\n") << DbMessage(DbConsts::SParamNoName, file, 2);
    // A garbled file (binary, another encoding) is quoted as readable text, never as
    // its raw bytes.
    QTest::newRow("garbled bytes before any section")
        << QByteArray("\x01\xff\xfe\x1b[2J\x7f=\x80\n")
        << DbMessage(DbConsts::SParamOutsideSection, file, 1, QStringLiteral("????[2J?"));
    // The name is 60 control bytes. Each becomes a question mark, and the quotation is cut after
    // 40 of them and ended with an ellipsis, so a long garbled name cannot flood the message.
    QTest::newRow("a garbled name is quoted short")
        << QByteArray(QByteArray(60, '\x02') + "=1\n")
        << DbMessage(DbConsts::SParamOutsideSection, file, 1, QString(40, u'?') + QChar(0x2026));
    // Past any real length: refused at once, naming the key, never shown whole.
    QTest::newRow("a database of a megabyte")
        << QByteArray("[Q]\nDatabase=" + QByteArray(1 << 20, 'x') + "\n")
        << DbMessage(DbConsts::SParamValueTooLong, file, 2, QStringLiteral("Database"), 1 << 20,
                     4096);
    // One character more than the limit of 64 is enough to be refused. The message carries the
    // line and the limit, but not the name itself.
    QTest::newRow("a parameter name past any real one")
        << QByteArray("[Q]\n" + QByteArray(65, 'k') + "=1\n")
        << DbMessage(DbConsts::SParamNameTooLong, file, 2, 64);
    QTest::newRow("a section name past any real one")
        << QByteArray("[" + QByteArray(65, 'q') + "]\n")
        << DbMessage(DbConsts::SSectionNameTooLong, file, 1, 64);
}

void TstConnections::malformedLineIsNamed() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const QString path = write(QStringLiteral("bad.ini"), text);
    const QString error = errorOf([&] { TConnectionsFile::Load(path); });
    QCOMPARE(error, message.replace(QLatin1String("<path>"), path));
    // The comparison above would already fail on extra text. This check guards the expected
    // messages in the table too, so that a password cannot be written into one of them unnoticed.
    QVERIFY(!error.contains(QLatin1String("s3cret")));
}

void TstConnections::missingEntryNamesFileAndEntries() {
    const QString path = write(QStringLiteral("c.ini"), "[Test]\nA=1\n[Other]\nB=2\n");
    const TConnectionsFile file = TConnectionsFile::Load(path);
    QVERIFY(!file.Contains(QStringLiteral("Quenza")));
    // The message lists the sections that do exist, in file order, so a misspelt connection name
    // can be spotted.
    QCOMPARE(errorOf([&] { file.Entry(QStringLiteral("Quenza")); }),
             DbMessage(DbConsts::SConnectionUndefined, QStringLiteral("Quenza"), path,
                       QStringLiteral("Test, Other")));
    // A file without sections is valid to load. The failure comes when an entry is asked for, and
    // with a message of its own, because there are no names to list.
    const QString emptyPath = write(QStringLiteral("empty.ini"), "; nothing yet\n");
    QCOMPARE(errorOf([&] { TConnectionsFile::Load(emptyPath).Entry(QStringLiteral("Quenza")); }),
             DbMessage(DbConsts::SConnectionUndefinedNone, QStringLiteral("Quenza"), emptyPath));
}

void TstConnections::passwordFileMustBePrivate_data() {
    QTest::addColumn<QFile::Permissions>("perms");
    // An empty column value leaves the Password line out, and "-" stands for a line with an empty
    // value. Other values are written as the password.
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("refused");

    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // A file with a password is refused as soon as the group or others have a permission on it,
    // even just to execute. The owner's own bits do not matter, so 0700 passes and 0610 does not.
    QTest::newRow("owner only, with password") << owner << QByteArray("s3cret-pw") << false;
    QTest::newRow("group can read")
        << (owner | QFile::ReadGroup) << QByteArray("s3cret-pw") << true;
    QTest::newRow("others can read")
        << (owner | QFile::ReadOther) << QByteArray("s3cret-pw") << true;
    // Who may write it may point Database at a server of their own.
    QTest::newRow("0602: others can write")
        << (owner | QFile::WriteOther) << QByteArray("s3cret-pw") << true;
    QTest::newRow("0622: group and others can write")
        << (owner | QFile::WriteGroup | QFile::WriteOther) << QByteArray("s3cret-pw") << true;
    QTest::newRow("0660: group can read and write")
        << (owner | QFile::ReadGroup | QFile::WriteGroup) << QByteArray("s3cret-pw") << true;
    QTest::newRow("0610: group may execute")
        << (owner | QFile::ExeGroup) << QByteArray("s3cret-pw") << true;
    QTest::newRow("0700: owner may execute")
        << (owner | QFile::ExeOwner) << QByteArray("s3cret-pw") << false;
    // Without a password there is nothing to keep private, so the same open permissions are
    // accepted. An empty value counts as no password.
    QTest::newRow("everyone can read, no password")
        << (owner | QFile::ReadGroup | QFile::ReadOther) << QByteArray() << false;
    QTest::newRow("everyone can read, password empty")
        << (owner | QFile::ReadGroup | QFile::ReadOther) << QByteArray("-") << false;
}

void TstConnections::passwordFileMustBePrivate() {
    QFETCH(QFile::Permissions, perms);
    QFETCH(QByteArray, password);
    QFETCH(bool, refused);
    QByteArray text = "[Quenza]\nDatabase=x.fdb\nUser_Name=SYSDBA\n";
    if (password == "-")
        text += "Password=\n";
    else if (!password.isEmpty())
        text += "Password=" + password + "\n";
    const QString path = write(QStringLiteral("c.ini"), text, perms);
    const QString error = errorOf([&] { TConnectionsFile::Load(path); });
    // Files that should load must give no error at all, and the checks on the refusal message
    // below do not apply to them.
    if (!refused) {
        QCOMPARE(error, QString());
        return;
    }
    QCOMPARE(error, DbMessage(DbConsts::SPasswordFileNotPrivate, path));
    // The message must contain the complete command that puts the file right, path included, so it
    // can be copied from there.
    QVERIFY(error.contains(QLatin1String("chmod 600 ") + path));
    QVERIFY(!error.contains(QLatin1String("s3cret")));
}

void TstConnections::searchOrder() {
    const QString xdg = dir->filePath(QStringLiteral("config"));
    const QString office = dir->filePath(QStringLiteral("office"));
    // The user's own folder comes first, then the office's, then the folder of the program. The
    // paths are listed whether or not a file exists there, as none has been written yet.
    QCOMPARE(
        TConnectionsFile::SearchPaths(),
        (QStringList{xdg + QStringLiteral("/morvane/connections.ini"),
                     office + QStringLiteral("/morvane/connections.ini"),
                     QCoreApplication::applicationDirPath() + QStringLiteral("/connections.ini")}));
    // Every folder of XDG_CONFIG_DIRS in order, a relative one left out; /etc/xdg when
    // none is named.
    qputenv("XDG_CONFIG_DIRS", (office + QStringLiteral(":relative:/srv/xdg")).toUtf8());
    // The first entry, the user's own, is skipped. Of the three folders named, two remain, because
    // the relative one in the middle is left out without shifting the order of the others.
    QCOMPARE(TConnectionsFile::SearchPaths().mid(1, 2),
             (QStringList{office + QStringLiteral("/morvane/connections.ini"),
                          QStringLiteral("/srv/xdg/morvane/connections.ini")}));
    qunsetenv("XDG_CONFIG_DIRS");
    QCOMPARE(TConnectionsFile::SearchPaths().at(1),
             QStringLiteral("/etc/xdg/morvane/connections.ini"));
    // The search goes back to the scratch folder before Locate is called, so that a file in the
    // machine's own folders has no part in the result.
    qputenv("XDG_CONFIG_DIRS", office.toUtf8());
    const QString found =
        write(QStringLiteral("config/morvane/connections.ini"), "[Q]\nDatabase=x\n");
    QCOMPARE(TConnectionsFile::Locate(), found);

    // A relative XDG_CONFIG_HOME is ignored: ~/.config instead.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QCOMPARE(TConnectionsFile::SearchPaths().first(),
             QDir::homePath() + QStringLiteral("/.config/morvane/connections.ini"));

    // The override is the only place looked at.
    qputenv("MORVANE_CONNECTIONS", "/no/such/dir/my.ini");
    // The named file does not exist and is still the whole list: with the override set, there is
    // no falling back to the other places.
    QCOMPARE(TConnectionsFile::SearchPaths(), QStringList{"/no/such/dir/my.ini"});
}

void TstConnections::missingFileSaysWhereItLooked() {
    const QString xdgFile =
        dir->filePath(QStringLiteral("config")) + QStringLiteral("/morvane/connections.ini");
    const QString officeFile =
        dir->filePath(QStringLiteral("office")) + QStringLiteral("/morvane/connections.ini");
    const QString appFile =
        QCoreApplication::applicationDirPath() + QStringLiteral("/connections.ini");
    // The program's folder lies outside the scratch folder. A file there would be found by Locate,
    // and the expected failure would not come.
    if (QFileInfo::exists(appFile)) QSKIP("a connections.ini lies beside the test program");
    // The message lists the places in the order they were searched, so its three paths must follow
    // SearchPaths: the user's, the office's, the program's.
    QCOMPARE(errorOf([] { TConnectionsFile::Locate(); }),
             QStringLiteral("No connection configuration found; looked for %1, %2, %3")
                 .arg(xdgFile, officeFile, appFile));
}

// An administrator writes the office's entry once (without a password: every clerk may
// read that file); a clerk's own file wins parameter by parameter.
void TstConnections::officeEntryAndTheClerksOwn_data() {
    QTest::addColumn<QByteArray>("office"); // empty: no such file
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QStringList>("entry"); // empty: refused, with Refusal
    QTest::addColumn<QString>("refusal");
    const QByteArray office = "[Quenza]\nDatabase=dbserver:/srv/quenza.fdb\nUser_Name=CLERK\n";
    QTest::newRow("the office's entry alone")
        << office << QByteArray()
        << QStringList{"Database=dbserver:/srv/quenza.fdb", "User_Name=CLERK"} << QString();
    // The clerk's parameters come first in the merged entry, followed by the office's parameters
    // that the clerk did not give. User_Name is MEI and not CLERK, while Database is taken from
    // the office. "[quenza]" still matches "[Quenza]".
    QTest::newRow("the clerk's own parameters win, the office's others stay")
        << office << QByteArray("[quenza]\nUser_Name=MEI\nPassword=s3cret\n")
        << QStringList{"User_Name=MEI", "Password=s3cret", "Database=dbserver:/srv/quenza.fdb"}
        << QString();
    QTest::newRow("the clerk's file without the entry")
        << office << QByteArray("[Other]\nDatabase=x.fdb\n")
        << QStringList{"Database=dbserver:/srv/quenza.fdb", "User_Name=CLERK"} << QString();
    QTest::newRow("the clerk's own file alone")
        << QByteArray() << QByteArray("[Quenza]\nDatabase=mine.fdb\n")
        << QStringList{"Database=mine.fdb"} << QString();
    // The test writes the office's file readable by everybody, mode 0644, so the password in it
    // makes the whole lookup fail instead of being skipped.
    QTest::newRow("an office's file that holds a password readable by all is refused")
        << QByteArray("[Quenza]\nDatabase=dbserver:/srv/quenza.fdb\nPassword=s3cret\n")
        << QByteArray() << QStringList{} << "other users can read";
    // Both files exist and load, but neither has a Quenza section, which must be reported
    // differently from finding no file.
    QTest::newRow("no file has the entry")
        << QByteArray("[Other]\nDatabase=x.fdb\n") << QByteArray("[Mine]\nDatabase=y.fdb\n")
        << QStringList{} << "not defined";
}

void TstConnections::officeEntryAndTheClerksOwn() {
    QFETCH(QByteArray, office);
    QFETCH(QByteArray, own);
    QFETCH(QStringList, entry);
    QFETCH(QString, refusal);
    const QFile::Permissions everyone =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (!office.isEmpty())
        write(QStringLiteral("office/morvane/connections.ini"), office, everyone);
    // The clerk's file gets the private default permissions, which is why it may hold a password
    // where the office's file may not.
    if (!own.isEmpty()) write(QStringLiteral("config/morvane/connections.ini"), own);
    QStringList found;
    const QString error =
        errorOf([&] { found = TConnectionsFile::FindEntry(QStringLiteral("Quenza")); });
    // An empty expected entry marks the cases that must fail. Their message is checked by a part
    // of it, since the full text is covered by other tests.
    if (entry.isEmpty()) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String("s3cret")));
        return;
    }
    QCOMPARE(error, QString());
    QCOMPARE(found, entry);
}

void TstConnections::parametersMapOntoConnection_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<int>("dialect");
    QTest::addColumn<bool>("waitOnLocks");
    QTest::addColumn<int>("isolation");
    QTest::addColumn<bool>("commitRetain");
    QTest::addColumn<bool>("trimChar");
    QTest::addColumn<QString>("noneCodePage");

    // The isolation levels are carried as plain numbers, which spares the table a declared meta
    // type for the enumeration. The test converts the mapped value in the same way before
    // comparing.
    const int rc = int(db::Isolation::ReadCommitted), rr = int(db::Isolation::RepeatableRead),
              ser = int(db::Isolation::Serializable);
    // An empty ServerCharSet stays empty and is not replaced by a default. The code page for NONE
    // columns is BIG5 although the form does not mention it, so that value is the default.
    QTest::newRow("the form's parameters")
        << formParams << "" << 3 << true << rc << false << false << "BIG5";
    QTest::newRow("server character set given") << with(formParams, "ServerCharSet=BIG5") << "BIG5"
                                                << 3 << true << rc << false << false << "BIG5";
    QTest::newRow("dialect 1") << with(formParams, "SQLDialect=1") << "" << 1 << true << rc << false
                               << false << "BIG5";
    QTest::newRow("no waiting on locks") << with(formParams, "WaitOnLocks=False") << "" << 3
                                         << false << rc << false << false << "BIG5";
    QTest::newRow("commit retaining") << with(formParams, "CommitRetain=True") << "" << 3 << true
                                      << rc << true << false << "BIG5";
    QTest::newRow("repeatable read") << with(formParams, "Interbase TransIsolation=RepeatableRead")
                                     << "" << 3 << true << rr << false << false << "BIG5";
    // "Snapshot" is a second name for repeatable read: this row expects the same level as the one
    // before it.
    QTest::newRow("snapshot") << with(formParams, "Interbase TransIsolation=Snapshot") << "" << 3
                              << true << rr << false << false << "BIG5";
    // The value is in lower case here, so isolation names are matched without regard to case.
    QTest::newRow("serializable") << with(formParams, "Interbase TransIsolation=serializable") << ""
                                  << 3 << true << ser << false << false << "BIG5";
    QTest::newRow("trimmed CHAR") << with(formParams, "Trim Char=True") << "" << 3 << true << rc
                                  << false << true << "BIG5";
    QTest::newRow("code page of NONE columns") << with(formParams, "NoneCodePage=CP950") << "" << 3
                                               << true << rc << false << false << "CP950";
    // With nothing but a database given, the results equal those of the form's own list: dialect
    // 3, waiting on locks, read committed, no retaining, no trimming.
    QTest::newRow("only a database: defaults")
        << QStringList{"Database=x.fdb"} << "" << 3 << true << rc << false << false << "BIG5";
}

void TstConnections::parametersMapOntoConnection() {
    QFETCH(QStringList, params);
    QFETCH(QString, charset);
    QFETCH(int, dialect);
    QFETCH(bool, waitOnLocks);
    QFETCH(int, isolation);
    QFETCH(bool, commitRetain);
    QFETCH(bool, trimChar);
    QFETCH(QString, noneCodePage);
    const db::ConnectParams cp = TSQLConnection::ConnectParamsFrom(params);
    QCOMPARE(cp.charset, charset);
    QCOMPARE(cp.noneCodePage, noneCodePage);
    QCOMPARE(cp.dialect, dialect);
    QCOMPARE(cp.waitOnLocks, waitOnLocks);
    QCOMPARE(int(cp.isolation), isolation);
    QCOMPARE(cp.commitRetain, commitRetain);
    QCOMPARE(cp.trimChar, trimChar);
    // No row sets a lock timeout, so -1 is expected throughout, also where waiting on locks is
    // switched off.
    QCOMPARE(cp.lockTimeoutSeconds, -1);
    // The texts for database, user, password and role are compared for the unmodified form list
    // alone, since the row with a bare database has no such values.
    if (params == formParams) {
        QCOMPARE(cp.database, QStringLiteral("localhost:/srv/data/Data15/quenza.gdb"));
        QCOMPARE(cp.user, QStringLiteral("SYSDBA"));
        QCOMPARE(cp.password, QStringLiteral("s3cret-pw"));
        QCOMPARE(cp.role, QStringLiteral("RoleName"));
    }
}

void TstConnections::badParameterIsNamed_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("message");

    const auto text = [](const char* s) { return QString::fromUtf8(s); };
    QTest::newRow("dialect not a number")
        << with(formParams, "SQLDialect=three")
        << DbMessage(DbConsts::SParamNotNumber, text("SQLDialect"), text("three"));
    // The value 4 is a number, so it passes the check that stops "three" and fails on the range.
    // The two mistakes have different messages.
    QTest::newRow("dialect out of range")
        << with(formParams, "SQLDialect=4") << DbMessage(DbConsts::SBadDialect, 4);
    QTest::newRow("blob size not a number")
        << with(formParams, "BlobSize=big")
        << DbMessage(DbConsts::SParamNotNumber, text("BlobSize"), text("big"));
    QTest::newRow("wire encryption neither required, enabled nor disabled")
        << with(formParams, "WireCrypt=sometimes")
        << DbMessage(DbConsts::SBadWireCrypt, text("sometimes"));
    QTest::newRow("wire compression not a truth value")
        << with(formParams, "WireCompression=maybe")
        << DbMessage(DbConsts::SParamNotBoolean, text("WireCompression"), text("maybe"));
    QTest::newRow("lock waiting not a truth value")
        << with(formParams, "WaitOnLocks=maybe")
        << DbMessage(DbConsts::SParamNotBoolean, text("WaitOnLocks"), text("maybe"));
    QTest::newRow("unknown isolation") << with(formParams, "Interbase TransIsolation=DirtyRead")
                                       << DbMessage(DbConsts::SBadIsolation, text("DirtyRead"));
    // A Database line with an empty value counts the same as a missing one.
    QTest::newRow("no database") << with(formParams, "Database=")
                                 << DbMessage(DbConsts::SNoDatabaseParam);
    QTest::newRow("connect timeout not a number")
        << with(formParams, "ConnectTimeout=soon")
        << DbMessage(DbConsts::SParamNotNumber, text("ConnectTimeout"), text("soon"));
    QTest::newRow("connect timeout of no time")
        << with(formParams, "ConnectTimeout=0") << DbMessage(DbConsts::SBadConnectTimeout, 0);
    // The value is "h:/" and 5000 letters, 5003 characters against a limit of 4096. The message
    // gives the two numbers and not the value.
    QTest::newRow("database past any real length")
        << with(formParams, "Database=h:/" + QString(5000, u'd'))
        << DbMessage(DbConsts::SParamTooLong, text("Database"), 5003, 4096);
    // The user name has a lower limit than the database, 1024 characters, so 2000 is already too
    // long.
    QTest::newRow("user name past any real length")
        << with(formParams, "User_Name=" + QString(2000, u'u'))
        << DbMessage(DbConsts::SParamTooLong, text("User_Name"), 2000, 1024);
}

// How long a server may take to answer an attach: ConnectTimeout, in seconds.
void TstConnections::connectTimeoutIsAParameter_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("seconds");
    // The form's list has no ConnectTimeout, and the mapping then fills in 10 seconds.
    QTest::newRow("not given: the default") << formParams << 10;
    QTest::newRow("given") << with(formParams, "ConnectTimeout=3") << 3;
    QTest::newRow("name case ignored") << with(formParams, "connecttimeout=120") << 120;
}

void TstConnections::connectTimeoutIsAParameter() {
    QFETCH(QStringList, params);
    QFETCH(int, seconds);
    QCOMPARE(TSQLConnection::ConnectParamsFrom(params).connectTimeoutSeconds, seconds);
}

void TstConnections::badParameterIsNamed() {
    QFETCH(QStringList, params);
    QFETCH(QString, message);
    const QString error = errorOf([&] { TSQLConnection::ConnectParamsFrom(params); });
    // The whole message is compared, so the parameter at fault is named and, where it helps, its
    // value quoted. The list also holds the password, which must not slip into the text.
    QCOMPARE(error, message);
    QVERIFY(!error.contains(QLatin1String("s3cret")));
}

void TstConnections::loadParamsFillsProperties() {
    write(QStringLiteral("config/morvane/connections.ini"), "[Quenza]\n"
                                                            "DriverName=Firebird\n"
                                                            "LibraryName=libdriver.so\n"
                                                            "GetDriverFunc=getDriver\n"
                                                            "VendorLib=libfbclient.so.2\n"
                                                            "Database=quenza.fdb\n"
                                                            "Trim Char=True\n");
    // The connection starts with a driver name and parameters of its own, so the test can tell
    // what loading replaces and what it leaves alone. Its name differs from the section's in case.
    TSQLConnection conn;
    conn.SetConnectionName(QStringLiteral("QUENZA"));
    conn.SetDriverName(QStringLiteral("Interbase"));
    conn.SetParams({QStringLiteral("Database=old.fdb")});
    conn.LoadParamsFromConfiguration();
    QCOMPARE(conn.DriverName(), QStringLiteral("Firebird"));
    QCOMPARE(conn.LibraryName(), QStringLiteral("libdriver.so"));
    QCOMPARE(conn.GetDriverFunc(), QStringLiteral("getDriver"));
    QCOMPARE(conn.VendorLib(), QStringLiteral("libfbclient.so.2"));
    // LibraryName, GetDriverFunc and VendorLib move into properties and leave the list, while
    // DriverName is both set as a property and kept in it. "Database=old.fdb" is gone from the
    // parameters in use.
    QCOMPARE(conn.ParamsInUse(),
             (QStringList{"DriverName=Firebird", "Database=quenza.fdb", "Trim Char=True"}));
    QCOMPARE(conn.Params(), QStringList{"Database=old.fdb"}); // the form's copy stays the form's
}

void TstConnections::connectFailuresSayWhich_data() {
    QTest::addColumn<QByteArray>("file"); // connections.ini in the XDG folder; empty: none
    QTest::addColumn<QString>("connectionName");
    QTest::addColumn<QString>("message"); // %1: the file's path

    const QByteArray quenza =
        "[Quenza]\nDriverName=NoSuchDriver\nDatabase=x.fdb\nPassword=s3cret-pw\n";
    const auto text = [](const char* s) { return QString::fromUtf8(s); };
    // The placeholders stand for paths that depend on the scratch folder. The office's path has
    // the number 3 but is expected in second place, matching the order of the search.
    QTest::newRow("no file") << QByteArray() << "Quenza"
                             << DbMessage(DbConsts::SNoConnectionsFile, text("%1, %3, %2"));
    QTest::newRow("no entry") << quenza << "Other"
                              << DbMessage(DbConsts::SConnectionUndefined, text("Other"),
                                           text("%1"), text("Quenza"));
    QTest::newRow("no connection name")
        << quenza << "" << DbMessage(DbConsts::SNoConnectionName, text("SQLConnection1"));
    // Which drivers are registered depends on what is linked into the program, so the expected
    // message is built from the actual list. With no drivers at all, the text is a different one.
    const QStringList drivers = db::Driver::Names();
    QTest::newRow("unknown driver")
        << quenza << "Quenza"
        << (drivers.isEmpty() ? DbMessage(DbConsts::SNoDrivers, text("NoSuchDriver"))
                              : DbMessage(DbConsts::SUnknownDriver, text("NoSuchDriver"),
                                          drivers.join(text(", "))));
    // This entry has two mistakes, an unknown driver and dialect 9. The dialect is the one
    // reported, so parameters are checked before the driver is looked up.
    QTest::newRow("bad parameter") << QByteArray("[Quenza]\nDriverName=NoSuchDriver\nDatabase=x."
                                                 "fdb\nPassword=s3cret-pw\nSQLDialect=9\n")
                                   << "Quenza" << DbMessage(DbConsts::SBadDialect, 9);
}

void TstConnections::connectFailuresSayWhich() {
    QFETCH(QByteArray, file);
    QFETCH(QString, connectionName);
    QFETCH(QString, message);
    const QString appFile =
        QCoreApplication::applicationDirPath() + QStringLiteral("/connections.ini");
    if (QFileInfo::exists(appFile)) QSKIP("a connections.ini lies beside the test program");
    const QString path =
        dir->filePath(QStringLiteral("config")) + QStringLiteral("/morvane/connections.ini");
    if (!file.isEmpty()) write(QStringLiteral("config/morvane/connections.ini"), file);
    TComponent owner;
    auto* conn = new TSQLConnection(&owner);
    conn->SetName(QStringLiteral("SQLConnection1"));
    conn->SetConnectionName(connectionName);
    // With this set, connecting reads the entry from the configuration file, which is where the
    // failures in the table arise. The login prompt is switched off so that no question for a
    // password can come in between.
    conn->SetLoadParamsOnConnect(true);
    conn->SetLoginPrompt(false);
    const QString error = errorOf([&] { conn->SetConnected(true); });
    const QString officeFile =
        dir->filePath(QStringLiteral("office")) + QStringLiteral("/morvane/connections.ini");
    // The file's path is known by now and replaces the placeholders. The rows that do not mention
    // a path pass through unchanged.
    message.replace(QLatin1String("%1"), path)
        .replace(QLatin1String("%2"), appFile)
        .replace(QLatin1String("%3"), officeFile);
    QCOMPARE(error, message);
    QVERIFY(!error.contains(QLatin1String("s3cret")));
    // After a failed attempt the connection must be as it was before: not connected and without an
    // attachment.
    QVERIFY(!conn->Connected());
    QCOMPARE(conn->Attachment(), nullptr);
}

// The stored form sets Connected before the form is complete; the connection opens
// only when loading completes.
void TstConnections::connectedIsDeferredWhileLoading() {
    // The override names a file that does not exist. An attempt to connect must therefore fail
    // with a message of its own, which shows the moment at which the attempt is made.
    qputenv("MORVANE_CONNECTIONS", dir->filePath(QStringLiteral("missing.ini")).toUtf8());
    TSQLConnection conn;
    conn.SetConnectionName(QStringLiteral("Quenza"));
    conn.SetLoadParamsOnConnect(true);
    // These calls imitate the reading of a form: loading begins, the properties are set while the
    // reading flag is on, and the flag is cleared before Loaded is called.
    conn.BeginLoading();
    conn.SetReading(true);
    conn.SetConnected(true);
    conn.SetReading(false);
    // SetConnected has returned without an error, although the configuration file is missing. The
    // wish to connect was remembered and not carried out yet.
    QVERIFY(!conn.Connected());
    const QString error = errorOf([&] { conn.Loaded(); });
    QCOMPARE(error, QStringLiteral("No connection configuration found; looked for %1")
                        .arg(dir->filePath(QStringLiteral("missing.ini"))));
    // Loading counts as finished even though Loaded threw. Otherwise a later attempt to connect
    // would be put off again, waiting for a load that is already over.
    QVERIFY(!conn.IsLoading());
    QVERIFY(!conn.Connected());
}

QTEST_GUILESS_MAIN(TstConnections)
#include "tst_connections.moc"
