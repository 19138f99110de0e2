// The database set-up: the NTAX_ITEM table as the program needs it, sample and
// generated categories, and the ntaxdb tool with the connections.ini entry it writes,
// which the program's own connection must be able to open.

#include "FbTestSupport.h"

#include "platform/data/TSQLConnection.h"
#include "tools/NtaxDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

using db::DbError;
using fbtest::Column;

namespace {

// What one run of the tool left behind. exitCode stays -1 when the tool could not be started, ran
// out of time or was killed by a signal, so none of these can pass for the 0, 1 or 2 the tests
// expect.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool without a terminal and without a shell, so arguments need no quoting. With a
// prefix, the prefix's first word is the program started and the tool's path follows the rest:
// {setpriv, --reuid=65534} with {--samples} runs setpriv --reuid=65534 <tool> --samples. Standard
// output and standard error come back separately, unlike in RunToolOnTerminal.
ToolRun RunTool(const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                const QString& program = QStringLiteral(NTAXDB_PATH),
                const QStringList& prefix = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(prefix.isEmpty() ? program : prefix.first(),
            prefix.isEmpty() ? args : prefix.mid(1) + QStringList{program} + args);
    ToolRun r;
    // False also when the program could not be started. The output stays empty then, and a tool
    // still running after two minutes is killed as p is destroyed.
    if (!p.waitForFinished(120000)) return r;
    // QProcess gives a meaningful exit code only after a normal exit; a crash must not be read as
    // a number the tool chose.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs the tool on a terminal of its own (a pseudo-terminal), typing `input` once it
// asks for something; what the terminal showed comes back in `out`.
ToolRun RunToolOnTerminal(const QStringList& args, const QByteArray& input,
                          const QProcessEnvironment& env) {
    // The byte arrays own the text that argv and envp will point into, so both lists have to
    // outlive the fork and must not change once the pointers are taken. All of this is built
    // before the fork, which leaves the child nothing to do but execve.
    QByteArrayList argStore{QByteArray(NTAXDB_PATH)};
    for (const QString& a : args)
        argStore << a.toLocal8Bit();
    QByteArrayList envStore;
    for (const QString& e : env.toStringList())
        envStore << e.toLocal8Bit();
    std::vector<char*> argv, envp;
    // The loop takes a non-const reference because execve wants char*; data() then points into the
    // stored array itself, not into a copy that would be gone after the loop step.
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    // execve finds the end of both arrays by a null pointer, not by a count.
    argv.push_back(nullptr);
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ToolRun r;
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error, which lets the tool
    // ask for a password as it would ask a person; the parent keeps the other end in terminal.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) return r;
    if (pid == 0) {
        // execve returns only when it failed. _exit then ends the child without running the exit
        // handlers and buffered writes it inherited from the test program, and 127 shows up as the
        // exit code.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    QByteArray shown;
    bool typed = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The wait is cut into steps of 200 ms so that the time limit below is checked even while
        // the tool prints nothing.
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buffer[512];
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            // On Linux, reading from a pseudo-terminal whose other side is closed gives an error
            // and not a length of 0, so both count as the end.
            if (n <= 0) break; // the tool ended and closed the terminal
            shown.append(buffer, n);
        }
        // The answer waits for the question: typed earlier, it could be echoed by the terminal
        // before the tool has switched echo off. The check looks at everything shown so far, so a
        // question split over two reads is still found, and typed makes sure the input is sent
        // once.
        if (!typed && shown.endsWith(": ")) { // the question is there
            [[maybe_unused]] const ssize_t w = write(terminal, input.constData(), input.size());
            typed = true;
        }
        if (clock.elapsed() > 120000) {
            // The killed child is still collected by waitpid below; it did not exit by itself, so
            // exitCode becomes -1.
            kill(pid, SIGKILL);
            break;
        }
    }
    // Closing this end hangs up the terminal, so a child still attached to it is not left waiting
    // for input while waitpid blocks. Without waitpid the child would remain as a zombie.
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The terminal mixes standard output and standard error, so err stays empty here; callers that
    // want every word the tool said print out and err together.
    r.out = QString::fromLocal8Bit(shown);
    return r;
}

// A file that is missing or cannot be opened gives the same empty result as an empty file, so a
// test that must tell them apart asks QFileInfo::exists.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks the driver up by name, so RegisterFirebirdDriver must have run first, as initTestCase
// does. A refused connection comes out as a DbError.
std::unique_ptr<db::Attachment> AttachTo(const db::ConnectParams& p) {
    return db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
}

// The environment of a run of the tool as the server's administrator, making clerks
// with ClerkPassword.
QProcessEnvironment AdminEnv(const db::ConnectParams& admin, const QString& ClerkPassword = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), admin.password);
    // Without a clerk password the variable is left as the test's own environment has it; it is
    // not removed.
    if (!ClerkPassword.isEmpty()) env.insert(QStringLiteral("NTAX_CLERK_PASSWORD"), ClerkPassword);
    return env;
}

// A user name of this run of the test, and its removal from the server when the test
// ends (with the database, when DropDatabase).
QString ClerkName() {
    // Users belong to the server and not to one database, so names must differ between test
    // programs running at once and between the data rows of one program: process 4711 makes
    // CLK4711_1, then CLK4711_2. The letters are upper case because the server stores an unquoted
    // name that way, and the tests later look it up by exact text.
    static int made = 0;
    return QStringLiteral("CLK%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
}
// Runs from scope guards, where an exception would end the whole test program, so each DbError is
// swallowed. The inner try is separate so that a user who was never created does not keep the
// database from being dropped.
void DropUserQuietly(const db::ConnectParams& admin, const QString& User, bool DropDatabase) {
    try {
        auto att = AttachTo(admin);
        try {
            fbtest::ExecCommit(*att, QStringLiteral("DROP USER %1").arg(User));
        } catch (const DbError&) {
        }
        if (DropDatabase) DropFirebirdDatabase(*att);
    } catch (const DbError&) {
    }
}

// Whether User (with Role, or none) may run the window's reads of the change log: the
// one that starts listening and the one each event brings (app/LiveUpdates.cpp).
QString LogReadRefusal(db::ConnectParams p, const QString& User, const QString& Password,
                       const QString& Role) {
    // p is a copy, so the caller's administrator settings stay as they are and can be used for the
    // next user. An empty Role connects without one.
    p.user = User;
    p.password = Password;
    p.role = Role;
    try {
        auto att = AttachTo(p);
        auto tra = att->StartTransaction();
        // RDB$DATABASE holds exactly one row and the join is a left one, so an empty log still
        // gives a row with the pruning mark. With a highest ID of 25 the join brings entries 16 to
        // 25. GEN_ID with a step of 0 reads the sequence without moving it, so the user needs a
        // right on the sequence as well as on the table.
        Column(*tra, QStringLiteral("SELECT L.ID, GEN_ID(NTAX_ITEM_LOG_PRUNED, 0) FROM "
                                    "RDB$DATABASE LEFT JOIN NTAX_ITEM_LOG L ON L.ID > "
                                    "(SELECT MAX(ID) FROM NTAX_ITEM_LOG) - 10 ORDER BY L.ID"));
        // IDs start above 0, so this asks for the whole log. The rows are dropped: what counts is
        // whether the server lets the user run the statement.
        Column(*tra,
               QStringLiteral("SELECT ID, OP, OLD_NO, NEW_NO FROM NTAX_ITEM_LOG "
                              "WHERE ID > ? ORDER BY ID"),
               {db::Param::Text(QStringLiteral("0"))});
        tra->Commit();
        return {};
    } catch (const DbError& e) {
        // An empty result means both reads went through. A failed login ends here too, so callers
        // expecting a refusal check the words and not only that there are some.
        return e.Message();
    }
}

// The change log's ids, in order.
QStringList Ids(db::Attachment& att) {
    // Each call reads in a transaction of its own and so sees what was committed before it. The
    // ids come back as text, but the database sorts them as numbers, so 100 follows 4.
    auto tra = att.StartTransaction();
    const QStringList ids =
        Column(*tra, QStringLiteral("SELECT ID FROM NTAX_ITEM_LOG ORDER BY ID"));
    tra->Commit();
    return ids;
}

} // namespace

// Tests the set-up from two sides: some tests call the ntax functions in this process, others run
// the tool as a separate process and then look at its exit code, its words, the connections.ini it
// wrote and the database. Embedded databases lie in a scratch directory made anew for each test
// and each data row. Server databases and users lie outside it and have to be dropped by the test;
// a failed check returns from the function at once, so most of that is left to scope guards.
class TestNtaxDb : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;

    QString Path(const QString& name) const { return FDir->filePath(name); }

    // Stands outside the slots, so Qt Test does not run it by itself. A failed check returns from
    // this function only, which is enough because its caller does nothing afterwards.
    void CheckTableShape() {
        auto att = ntax::CreateDatabase(fbtest::EmbeddedParams(Path(QStringLiteral("n.fdb"))));
        auto tra = att->StartTransaction();
        QCOMPARE(
            Column(*tra, QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")),
            QStringList{QStringLiteral("BIG_5")});
        // SELECT * lists the columns in table order, so comparing the name lists checks the order
        // too. The table is empty; only the cursor's column descriptions are used.
        auto cursor =
            tra->Open(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(ntax::kTable)), {});
        QStringList names, expectedNames, required;
        QList<int> lengths, expectedLengths;
        for (const db::ColumnInfo& c : cursor->Columns()) {
            names << c.name;
            lengths << c.charLength;
            // Each column has to be a CHAR. Other tests build on that, such as the one that joins
            // two keys into one string.
            QVERIFY(c.fixedChar);
        }
        cursor->Close();
        for (const ntax::ColumnDef& c : ntax::kColumnDefs) {
            expectedNames << QLatin1String(c.name);
            expectedLengths << c.size;
            if (c.required) required << QLatin1String(c.name);
        }
        QCOMPARE(names, expectedNames);
        QCOMPARE(ntax::Columns(), expectedNames);
        QCOMPARE(lengths, expectedLengths);
        const std::vector<db::Param> table{db::Param::Text(QLatin1String(ntax::kTable))};
        // RDB$NULL_FLAG is 1 for a NOT NULL column. Sorting by position gives the same order as
        // kColumnDefs, from which required was filled, and TRIM takes off the padding of the
        // system table's names.
        QCOMPARE(Column(*tra,
                        QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                       "WHERE RDB$RELATION_NAME = ? AND RDB$NULL_FLAG = 1 "
                                       "ORDER BY RDB$FIELD_POSITION"),
                        table),
                 required);
        // The key's columns are found through the index behind the constraint. A key over several
        // columns would give a row for each and fail against the single name expected.
        QCOMPARE(
            Column(*tra,
                   QStringLiteral(
                       "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                       "WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
                   table),
            QStringList{QLatin1String(ntax::kColumnDefs[ntax::kKeyColumn].name)});
        // The log: the columns the live updates read, in their order.
        auto log =
            tra->Open(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                          .arg(QLatin1String(ntax::kLogId), QLatin1String(ntax::kLogOp),
                               QLatin1String(ntax::kLogOldKey), QLatin1String(ntax::kLogNewKey),
                               QLatin1String(ntax::kLogTable)),
                      {});
        // Positions 2 and 3 of the SELECT above are the old and the new key. They must be as long
        // as the key column itself, or the trigger could not store a full-length key.
        QCOMPARE(log->Columns().at(2).charLength, ntax::kColumnDefs[ntax::kKeyColumn].size);
        QCOMPARE(log->Columns().at(3).charLength, ntax::kColumnDefs[ntax::kKeyColumn].size);
        log->Close();
        // The source is a text blob, cast here to a plain string; a trigger longer than 4000
        // characters would make the cast fail. RDB$SYSTEM_FLAG = 0 leaves out triggers the engine
        // made itself.
        const QStringList triggers = Column(
            *tra,
            QStringLiteral("SELECT CAST(RDB$TRIGGER_SOURCE AS VARCHAR(4000)) FROM RDB$TRIGGERS "
                           "WHERE RDB$RELATION_NAME = ? AND RDB$SYSTEM_FLAG = 0"),
            table);
        QCOMPARE(triggers.size(), 1);
        // These checks compare source text, so a change of spacing or column order in the
        // trigger's statements fails them even if the trigger still does the same.
        QVERIFY(triggers[0].contains(
            QStringLiteral("POST_EVENT '%1'").arg(QLatin1String(ntax::kEvent))));
        QVERIFY(triggers[0].contains(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5)")
                .arg(QLatin1String(ntax::kLogTable), QLatin1String(ntax::kLogId),
                     QLatin1String(ntax::kLogOp), QLatin1String(ntax::kLogOldKey),
                     QLatin1String(ntax::kLogNewKey))));
        // An entry has to carry the key from before the change, since after a delete or a changed
        // key the new row no longer tells which one it was.
        QVERIFY(triggers[0].contains(
            QStringLiteral("OLD.%1").arg(QLatin1String(ntax::kColumnDefs[ntax::kKeyColumn].name))));
    }

private Q_SLOTS:
    // Runs once, before the first test; without it Driver::Create would not know the name the
    // tests ask for.
    void initTestCase() { RegisterFirebirdDriver(); }
    // Qt Test calls init and cleanup around each data row as well, and cleanup also after a
    // failure, so file names such as q.fdb can be used again in several tests.
    void init() { FDir = fbtest::ScratchDir(); }
    void cleanup() { FDir.reset(); }

    // The DDL makes the table NtaxShape.h describes: its columns, sizes, required ones
    // and key, and the log with the columns the live updates read and the trigger that
    // fills it and posts their event.
    void tableHasTheProgramsShape() {
        FB_TRY({ CheckTableShape(); });
    }

    // The window's stored form gives its client dataset one field per column, in
    // table order, with the column's size and required flag.
    void formHasTheTablesShape() {
        QFile form(QStringLiteral(MORVANE_FORM_PATH));
        QVERIFY2(form.open(QIODevice::ReadOnly), qPrintable(form.fileName()));
        // The defaults stand for properties the form does not mention: a field without a Required
        // line counts as not required.
        struct TFormField {
            QString Name;
            int Size = 0;
            bool Required = false;
        };
        QList<TFormField> fields;
        // True between a matching object line and the next end. Size or FieldName lines of other
        // objects in the form are ignored that way, and fields.last() is used only once there is a
        // field.
        bool inField = false;
        for (const QByteArray& raw : form.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("object CDS_TaxItem")) &&
                line.endsWith(QLatin1String(": TStringField"))) {
                inField = true;
                fields.append(TFormField{});
            } else if (line == QLatin1String("end")) {
                inField = false;
            } else if (inField && line.startsWith(QLatin1String("FieldName = "))) {
                // Takes the text between the first two quotes: FieldName = 'ABC' gives ABC. For
                // the size, the part after the second space counts: Size = 10 gives 10.
                fields.last().Name = line.section(u'\'', 1, 1);
            } else if (inField && line.startsWith(QLatin1String("Size = "))) {
                fields.last().Size = line.section(u' ', 2).toInt();
            } else if (inField && line == QLatin1String("Required = True")) {
                fields.last().Required = true;
            }
        }
        // The counts are compared first, since the loop below reads fields[i] for each column of
        // the table.
        QCOMPARE(fields.size(), ntax::kColumnCount);
        for (int i = 0; i < ntax::kColumnCount; ++i) {
            const ntax::ColumnDef& c = ntax::kColumnDefs[i];
            QCOMPARE(fields[i].Name, QLatin1String(c.name));
            QCOMPARE(fields[i].Size, c.size);
            QCOMPARE(fields[i].Required, c.required);
        }
    }

    // The change log prunes itself: at a hundredth entry, the entries older than a day
    // go and the mark says how far; newer ones stay. Made by the tool today, or added
    // to a log an older set-up made (without the pruning).
    void changeLogPrunesItself_data() {
        QTest::addColumn<bool>("olderLog");
        QTest::newRow("a log made today") << false;
        QTest::newRow("a log made before it pruned itself") << true;
    }
    void changeLogPrunesItself() {
        // The steps for either row: three inserts are logged and set back two days, a fourth stays
        // fresh, and the sequence is moved so that the fifth is logged as 100. That one prunes, so
        // the log must hold the fourth entry and 100, and the mark must be the third entry's id,
        // the last one removed.
        QFETCH(bool, olderLog);
        FB_TRY({
            auto att = ntax::CreateDatabase(fbtest::EmbeddedParams(Path(QStringLiteral("p.fdb"))));
            if (olderLog) {
                // The log as an older set-up made it, then the tool run again.
                for (const char* sql :
                     {"DROP TRIGGER NTAX_ITEM_LIVE", "DROP SEQUENCE NTAX_ITEM_LOG_PRUNED",
                      "ALTER TABLE NTAX_ITEM_LOG DROP CHANGED_AT",
                      "CREATE TRIGGER NTAX_ITEM_LIVE FOR NTAX_ITEM AFTER INSERT OR UPDATE OR "
                      "DELETE AS BEGIN INSERT INTO NTAX_ITEM_LOG (ID, OP, OLD_NO, NEW_NO) VALUES "
                      "(NEXT VALUE FOR NTAX_ITEM_LOG_SEQ, 'U', NULL, NULL); END"})
                    fbtest::ExecCommit(*att, QString::fromLatin1(sql));
                // AddLiveUpdates answers false because the log is there already, yet it must still
                // bring it up to date: the checks below are the same as for a new log. The old
                // trigger was dropped first above because it uses the sequence and the column
                // dropped after it.
                QVERIFY(!ntax::AddLiveUpdates(*att));
            }
            const auto insert = [&](int n) {
                // The statement names no columns, so its eight values depend on the table's order.
                // Each call commits by itself, and the table's trigger adds one log entry for it.
                fbtest::ExecCommit(*att, QStringLiteral("INSERT INTO NTAX_ITEM VALUES ('P%1', "
                                                        "'P', 'A', 'A', '01', 'B', 'B', '01')")
                                             .arg(n));
            };
            fbtest::ExecCommit(*att, QStringLiteral("DELETE FROM NTAX_ITEM_LOG"));
            for (int n = 1; n <= 3; ++n)
                insert(n);
            const QStringList old = Ids(*att);
            QCOMPARE(old.size(), 3);
            // Those three a day and more ago; the next entry is the hundredth.
            fbtest::ExecCommit(*att, QStringLiteral("UPDATE NTAX_ITEM_LOG SET CHANGED_AT = "
                                                    "CHANGED_AT - 2"));
            insert(4);
            const QString kept = Ids(*att).last();
            fbtest::ExecCommit(*att, QStringLiteral("ALTER SEQUENCE NTAX_ITEM_LOG_SEQ RESTART "
                                                    "WITH 99"));
            insert(5); // its entry is the hundredth: it prunes
            QCOMPARE(Ids(*att), (QStringList{kept, QStringLiteral("100")}));
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT GEN_ID(NTAX_ITEM_LOG_PRUNED, 0) FROM "
                                                 "RDB$DATABASE")),
                     QStringList{old.last()});
            tra->Commit();
            DropFirebirdDatabase(*att);
        });
    }

    // Every sample text fits Big5 and its column, and comes back as it was written.
    void samplesComeBackAsWritten() {
        const auto samples = ntax::SampleCategories();
        QVERIFY(samples.size() >= 10);
        // The rows are written over a first connection that is closed again at the end of its
        // statement. The second one sets trimChar, because CHAR values otherwise come back padded
        // to the column's length and would differ from the samples.
        db::ConnectParams p = fbtest::EmbeddedParams(Path(QStringLiteral("s.fdb")));
        FB_TRY({
            ntax::Insert(*ntax::CreateDatabase(p), samples);
            p.trimChar = true;
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            auto tra = att->StartTransaction();
            auto cursor =
                tra->Open(QStringLiteral("SELECT * FROM NTAX_ITEM ORDER BY TAX_ITEM_NO"), {});
            for (const ntax::Category& expected : samples) {
                // Rows and samples are compared in step, so the samples must be listed in
                // ascending key order. The Fetch after the loop makes sure that no further row was
                // stored.
                QVERIFY(cursor->Fetch());
                for (int i = 0; i < 8; ++i) {
                    // A null QString in a sample stands for NULL. Comparing the text alone would
                    // not show the difference, as a null and an empty QString are equal.
                    QCOMPARE(cursor->Value(i).null, expected[size_t(i)].isNull());
                    QCOMPARE(cursor->Text(i), expected[size_t(i)]);
                }
            }
            QVERIFY(!cursor->Fetch());
        });
    }

    void generatedCategoriesAreNumberedAndComplete_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("more than one batch") << 50001;
    }
    void generatedCategoriesAreNumberedAndComplete() {
        QFETCH(int, count);
        FB_TRY({
            auto att = ntax::CreateDatabase(fbtest::EmbeddedParams(Path(QStringLiteral("g.fdb"))));
            ntax::InsertGenerated(*att, count);
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM")),
                     QStringList{QString::number(count)});
            if (count > 0) {
                // Keys are a G and nine digits: a count of 1 gives G000000001G000000001, and 50001
                // gives G000000001G000050001. Joining two CHAR values without a gap works only
                // because the key fills its column. An empty table has no MIN or MAX, so the row
                // for 0 leaves this out.
                QCOMPARE(
                    Column(*tra, QStringLiteral(
                                     "SELECT MIN(TAX_ITEM_NO) || MAX(TAX_ITEM_NO) FROM NTAX_ITEM")),
                    QStringList{
                        QStringLiteral("G000000001G%1").arg(count, 9, 10, QLatin1Char('0'))});
                QCOMPARE(
                    Column(*tra, QStringLiteral(
                                     "SELECT COUNT(*) FROM NTAX_ITEM WHERE TAX_ITEM_NAME IS NULL "
                                     "OR TAX_ITEM_NO_A IS NULL OR TAX_ITEM_NO_B IS NULL")),
                    QStringList{QStringLiteral("0")});
            }
        });
    }

    // ntaxdb creates the database and an owner-only connections.ini whose "Quenza" entry
    // the program's connection opens as it is.
    void toolSetsUpADatabaseTheProgramOpens() {
        // Neither data nor cfg exists in the scratch directory yet, so the tool has to make the
        // folders as well as the files.
        const QString db = Path(QStringLiteral("data/quenza.fdb"));
        const QString ini = Path(QStringLiteral("cfg/connections.ini"));
        const ToolRun r = RunTool({QStringLiteral("--samples"), QStringLiteral("-d"), db,
                                   QStringLiteral("--config"), ini});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Qt reports the current user's rights in addition to the owner's. They are masked out,
        // which leaves the mode of the file itself: read and write for the owner and nothing for
        // group or others.
        QCOMPARE(QFileInfo(ini).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QStringList lines =
            QString::fromUtf8(ReadAll(ini)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int at = int(lines.indexOf(QStringLiteral("[Quenza]")));
        // Without this check a missing entry would give -1, and mid(at + 1) would then read the
        // file from its top.
        QVERIFY(at >= 0);
        QStringList keys;
        for (const QString& line : lines.mid(at + 1))
            keys << line.section(QLatin1Char('='), 0, 0);
        // The order counts too. Taking each line after the heading as a key works because the file
        // is new and this entry is the last in it.
        QCOMPARE(keys, (QStringList{"DriverName", "Database", "RoleName", "User_Name", "Password",
                                    "ServerCharSet", "SQLDialect", "BlobSize", "CommitRetain",
                                    "WaitOnLocks", "ErrorResourceFile", "LocaleCode",
                                    "Interbase TransIsolation", "Trim Char"}));
        QVERIFY(lines.contains(QStringLiteral("Database=") + db));

        // The connection is given nothing but the entry's name, so the database, the user and the
        // password must all come from the file the tool has just written.
        qputenv("MORVANE_CONNECTIONS", QFile::encodeName(ini));
        TSQLConnection connection;
        connection.SetConnectionName(QStringLiteral("Quenza"));
        connection.SetLoadParamsOnConnect(true);
        connection.SetLoginPrompt(false);
        try {
            connection.Open();
            auto tra = connection.StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM")),
                     QStringList{QString::number(ntax::SampleCategories().size())});
        } catch (const std::exception& e) {
            qunsetenv("MORVANE_CONNECTIONS");
            QFAIL(e.what());
        }
        qunsetenv("MORVANE_CONNECTIONS");
    }

    // A second run leaves what exists alone: with --if-missing quietly, without it by
    // refusing; an entry is added next to other connections, never over one.
    void toolNeverOverwrites() {
        const QString db = Path(QStringLiteral("q.fdb"));
        const QString ini = Path(QStringLiteral("connections.ini"));
        {
            // The block closes the file, and so writes it out, before the tool reads it.
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Other]\nDriverName=Interbase\nDatabase=/srv/other.fdb\n");
        }
        ToolRun r = RunTool({QStringLiteral("-d"), db, QStringLiteral("--config"), ini,
                             QStringLiteral("--password"), QStringLiteral("Pw-Secret-5")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QByteArray written = ReadAll(ini);
        // The text that was there must be kept byte for byte at the top, with the new entry after
        // it.
        QVERIFY(written.startsWith("[Other]\nDriverName=Interbase\nDatabase=/srv/other.fdb\n"));
        QVERIFY(written.contains("[Quenza]"));
        QVERIFY(written.contains("\nPassword=Pw-Secret-5\n"));
        // (Attaching rewrites the file's header page, so its rows tell whether it changed.)
        const auto rowCount = [&] {
            // Each count opens its own connection and closes it on return, so none is held while
            // the tool runs in its own process. value(0) gives an empty string if no row came
            // back, which fails the comparison without reading past the list.
            auto att =
                db::Driver::Create(QStringLiteral("Interbase"))->Attach(fbtest::EmbeddedParams(db));
            auto tra = att->StartTransaction();
            return Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM")).value(0);
        };

        // Asking for samples must not fill a database that exists already: the run succeeds, but
        // the table stays empty and the file unchanged.
        r = RunTool({QStringLiteral("-d"), db, QStringLiteral("--config"), ini,
                     QStringLiteral("--if-missing"), QStringLiteral("--samples")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(ReadAll(ini), written);
        FB_TRY(QCOMPARE(rowCount(), QStringLiteral("0")));

        // The same command as the first run apart from the password; now it must fail and name the
        // reason, again without touching either file.
        r = RunTool({QStringLiteral("-d"), db, QStringLiteral("--config"), ini});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("exists")), qPrintable(r.err));
        QCOMPARE(ReadAll(ini), written);
        FB_TRY(QCOMPARE(rowCount(), QStringLiteral("0")));
    }

    // A connections file that holds a password and can be read by other users is refused before
    // anything is added to it. The message has to name the file, so the user can find it, but must
    // not repeat the password in it.
    void toolRefusesAPasswordFileOthersCanRead() {
        const QString ini = Path(QStringLiteral("connections.ini"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Other]\nDatabase=/srv/other.fdb\nPassword=Pw-Secret-9\n");
        }
        // Set explicitly, since the rights of a newly written file depend on the umask the test
        // runs under. Reading by others is the one right beyond the owner's.
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadOther);
        const QByteArray before = ReadAll(ini);
        const ToolRun r = RunTool(
            {QStringLiteral("-d"), Path(QStringLiteral("x.fdb")), QStringLiteral("--config"), ini});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(!r.err.contains(QLatin1String("Pw-Secret-9")), qPrintable(r.err));
        QVERIFY2(r.err.contains(ini), qPrintable(r.err));
        QCOMPARE(ReadAll(ini), before);
    }

    // The help warns about a password on the command line and names the ways that
    // keep it to oneself.
    void helpSaysWhatACommandLinePasswordExposes() {
        const ToolRun r = RunTool({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        // Turns line breaks and indentation into single spaces, so a phrase is found wherever the
        // help wraps its lines.
        const QString help = r.out.simplified();
        QVERIFY2(help.contains(QLatin1String("visible to every local user")), qPrintable(help));
        QVERIFY2(help.contains(QLatin1String("ISC_PASSWORD")), qPrintable(help));
        QVERIFY2(help.contains(QLatin1String("asked for on the terminal")), qPrintable(help));
    }

    // A database on the server made without the password on the command line: from
    // ISC_PASSWORD, or typed at the tool's question (not echoed); without either and
    // without a terminal the tool says what it needs.
    void serverPasswordStaysOffTheCommandLine_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("ISC_PASSWORD") << QStringLiteral("environment");
        QTest::newRow("asked on the terminal") << QStringLiteral("terminal");
        QTest::newRow("neither, no terminal") << QStringLiteral("none");
    }
    void serverPasswordStaysOffTheCommandLine() {
        QFETCH(QString, how);
        SKIP_WITHOUT_SERVER();
        const db::ConnectParams server = fbtest::ServerParams();
        const QString ini = Path(QStringLiteral("connections.ini"));
        const QStringList args{QStringLiteral("-d"),       server.database,
                               QStringLiteral("-u"),       server.user,
                               QStringLiteral("--config"), ini};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test program may itself have been started with these set. Left in place, they would
        // answer the question in the terminal row and supply the password the last row must lack.
        env.remove(QStringLiteral("ISC_PASSWORD"));
        env.remove(QStringLiteral("ISC_USER"));
        ToolRun r;
        if (how == QLatin1String("environment")) {
            env.insert(QStringLiteral("ISC_PASSWORD"), server.password);
            r = RunTool(args, env);
        } else if (how == QLatin1String("terminal")) {
            // The line break is the Enter key; without it the tool would go on waiting for the
            // rest of the line.
            r = RunToolOnTerminal(args, server.password.toLocal8Bit() + '\n', env);
            QVERIFY2(r.out.contains(QLatin1String("Password")), qPrintable(r.out));
            QVERIFY2(!r.out.contains(server.password), "the typed password was echoed");
        } else {
            // RunTool connects pipes and not a terminal, so the tool has nobody to ask. It must
            // give up and name the variable to set, before it writes connections.ini.
            r = RunTool(args, env);
            // In these tests the tool answers 2 when the command as given cannot be used, and 1
            // when it was understood but refused or failed.
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.err.contains(QLatin1String("ISC_PASSWORD")), qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(ini));
            return;
        }
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(QString::fromUtf8(ReadAll(ini))
                    .contains(QStringLiteral("\nPassword=") + server.password + u'\n'));
        // This database is on the server and does not go away with the scratch directory, so it is
        // dropped once it has been found complete and empty.
        try {
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(server);
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM")),
                     QStringList{QStringLiteral("0")});
            tra->Commit();
            DropFirebirdDatabase(*att);
        } catch (const DbError& e) {
            QFAIL(fbtest::Describe(e).constData());
        }
    }

    // A clerk's account made by the tool reads and writes NTAX_ITEM through its role and
    // can do nothing else: no other table, no change to the schema; without the role,
    // not even NTAX_ITEM. What it may not do is refused naming the missing right.
    void clerkAccountMayOnlyReadAndWriteTheTable() {
        SKIP_WITHOUT_SERVER();
        db::ConnectParams admin = fbtest::ServerParams();
        const QString clerk = QStringLiteral("CLERK%1").arg(QCoreApplication::applicationPid());
        // The quote would end a string literal too early if the tool put the password into its
        // statement unchanged.
        const QString clerkPassword = QStringLiteral("c1erk'pw");
        FB_TRY({
            auto att = ntax::CreateDatabase(admin);
            fbtest::ExecCommit(*att, QStringLiteral("CREATE TABLE OTHER_T (K INTEGER)"));
            att->Detach();
        });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_PASSWORD"), admin.password);
        env.insert(QStringLiteral("NTAX_CLERK_PASSWORD"), clerkPassword);
        const ToolRun r = RunTool({QStringLiteral("-d"), admin.database, QStringLiteral("-u"),
                                   admin.user, QStringLiteral("--add-clerk"), clerk},
                                  env);
        // Set up before the result is checked, so that a failed run is cleared away too. The
        // clerk's connection is declared further down and is therefore destroyed first, which
        // leaves the database free to be dropped.
        const auto dropUser = qScopeGuard([&] {
            try {
                auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(admin);
                fbtest::ExecCommit(*att, QStringLiteral("DROP USER %1").arg(clerk));
                DropFirebirdDatabase(*att);
            } catch (const DbError&) {
            }
        });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(!(r.out + r.err).contains(clerkPassword), "the password was shown");

        db::ConnectParams asClerk = admin;
        asClerk.user = clerk;
        asClerk.password = clerkPassword;
        // The rights hang on the role and not on the user, and a role has to be named when
        // connecting.
        asClerk.role = QString::fromLatin1(ntax::kClerkRole);
        std::unique_ptr<db::Attachment> att;
        FB_TRY(att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(asClerk));
        // Inserts, changes and deletes the same row, so the count below must be 0 again. Each
        // statement also fires the trigger, so this shows too that a clerk's changes can be logged
        // without a right to write the log.
        for (const char* sql :
             {"INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NO_A, TAX_ITEM_NO_B) VALUES ('01', "
              "'A', 'B')",
              "UPDATE NTAX_ITEM SET TAX_ITEM_NAME = 'x' WHERE TAX_ITEM_NO = '01'",
              "DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = '01'"})
            FB_TRY(fbtest::ExecCommit(*att, QString::fromLatin1(sql)));
        FB_TRY({
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM")),
                     QStringList{QStringLiteral("0")});
            tra->Commit();
        });
        // One case each for reading another table, changing the schema and writing another table.
        // DROP TABLE names the very table the clerk may write, since rights to its rows must not
        // include the table itself.
        for (const char* sql : {"SELECT COUNT(*) FROM OTHER_T", "DROP TABLE NTAX_ITEM",
                                "INSERT INTO OTHER_T VALUES (1)"}) {
            try {
                fbtest::ExecCommit(*att, QString::fromLatin1(sql));
                QFAIL(qPrintable(QStringLiteral("the clerk could: %1").arg(QLatin1String(sql))));
            } catch (const DbError& e) {
                QVERIFY2(e.Message().startsWith(QLatin1String("The database user has no "
                                                              "permission")),
                         e.what());
            }
        }
        att->Detach();
        // The role is chosen at connecting, so taking it away needs a new connection with the same
        // user and password.
        asClerk.role.clear();
        try {
            auto bare = db::Driver::Create(QStringLiteral("Interbase"))->Attach(asClerk);
            auto tra = bare->StartTransaction();
            Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM"));
            QFAIL("read NTAX_ITEM without the role");
        } catch (const DbError& e) {
            QVERIFY2(e.Message().contains(QLatin1String("no permission")), e.what());
        }
    }

    // A user name that is not a plain identifier never reaches a statement.
    void clerkNameMustBePlain() {
        // A statement parameter can stand for a value but not for a user name, so the name becomes
        // part of the statement's text and has to be checked beforehand. The check must come
        // before the database is made, hence no x.fdb.
        const ToolRun r =
            RunTool({QStringLiteral("-d"), Path(QStringLiteral("x.fdb")),
                     QStringLiteral("--grant-clerk"), QStringLiteral("x; DROP TABLE NTAX_ITEM")},
                    QProcessEnvironment::systemEnvironment());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("x.fdb"))));
    }

    // A server that cannot encrypt the wire: the tool, refused there by default, says how
    // to reach it with an option of its own; with that option it makes the database and
    // writes WireCrypt into the entry, which the program's connection then opens.
    void wireCryptOptionReachesAServerThatCannotEncrypt_data() {
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // on standard error
        // Columns: what is added to the command, the exit code, and the words expected on standard
        // error. Here the command is sound and the server is refused, which gives 1; the unknown
        // value further down is a mistake in the command and gives 2.
        QTest::newRow("none: refused, advising the option")
            << QStringList{} << 1 << QStringLiteral("--wire-crypt Enabled");
        QTest::newRow("Enabled") << QStringList{QStringLiteral("--wire-crypt"),
                                                QStringLiteral("Enabled")}
                                 << 0 << QString();
        QTest::newRow("enabled, any case")
            << QStringList{QStringLiteral("--wire-crypt"), QStringLiteral("enabled")} << 0
            << QString();
        QTest::newRow("a value it does not know")
            << QStringList{QStringLiteral("--wire-crypt"), QStringLiteral("Sometimes")} << 2
            << QStringLiteral("Required, Enabled or Disabled");
    }
    void wireCryptOptionReachesAServerThatCannotEncrypt() {
        QFETCH(QStringList, option);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        SKIP_WITHOUT_SERVER();
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fbplain-XXXXXX"));
        QVERIFY(dir.isValid());
        // Plain turns wire encryption off in the script's environment and is passed for init
        // alone. The output is trimmed because the port number it prints is put straight into the
        // database name.
        const auto script = [&](const QStringList& Args, bool Plain = false) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (Plain) env.insert(QStringLiteral("FB_WIRECRYPT"), QStringLiteral("Disabled"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral(MORVANE_FBSERVER_SCRIPT)} + Args);
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        // The search starts at 3250, apart from the 3200 of tst_fbserver.cpp.
        const QString port = script({QStringLiteral("freeport"), QStringLiteral("3250")});
        const QString password = QStringLiteral("plain%1").arg(QCoreApplication::applicationPid());
        script({QStringLiteral("init"), dir.path(), port, password}, true);
        script({QStringLiteral("start"), dir.path()});
        // Declared after dir and so run before dir is removed: the server is stopped while its
        // files still exist, on a failed check as well.
        const auto stop = qScopeGuard([&] { script({QStringLiteral("stop"), dir.path()}); });
        db::ConnectParams server;
        server.database = QStringLiteral("127.0.0.1/%1:%2/data/plain.fdb").arg(port, dir.path());
        server.user = QStringLiteral("SYSDBA");
        server.password = password;
        const QString ini = Path(QStringLiteral("connections.ini"));
        const ToolRun r = RunTool(
            QStringList{QStringLiteral("-d"), server.database, QStringLiteral("--config"), ini} +
                option,
            AdminEnv(server));
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        if (!said.isEmpty()) QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY2(!(r.out + r.err).contains(password), "the password was shown");
        // Both refusals, the server's and the one for an unknown value, must leave no entry
        // behind.
        if (exitCode != 0) {
            QVERIFY(!QFileInfo::exists(ini));
            return;
        }
        // The entry holds the name in its fixed spelling, so the row that typed enabled must find
        // Enabled here as well.
        QVERIFY2(ReadAll(ini).contains("\nWireCrypt=Enabled\n"), ReadAll(ini).constData());
        qputenv("MORVANE_CONNECTIONS", QFile::encodeName(ini));
        // The variable belongs to the whole process and would point later tests at this file. The
        // guard clears it on an early return too, after the connection declared below it has been
        // destroyed.
        const auto unset = qScopeGuard([] { qunsetenv("MORVANE_CONNECTIONS"); });
        TSQLConnection connection;
        connection.SetConnectionName(QStringLiteral("Quenza"));
        connection.SetLoadParamsOnConnect(true);
        connection.SetLoginPrompt(false);
        FB_TRY({
            connection.Open();
            auto tra = connection.StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM")),
                     QStringList{QStringLiteral("0")});
            tra->Commit();
        });
    }

    // A clerk's password may be anything the server takes, whatever its length (one
    // character included) or characters; one it does not take is refused in words that
    // say so, without the password, and nothing is created.
    void clerkPasswordsTheServerTakes_data() {
        QTest::addColumn<QString>("clerkPassword");
        QTest::addColumn<bool>("taken");
        QTest::newRow("one character") << QStringLiteral("x") << true;
        // Alone in a string literal, a quote that is not doubled would leave the statement without
        // an end.
        QTest::newRow("one quote") << QStringLiteral("'") << true;
        QTest::newRow("Chinese") << QStringLiteral("密碼") << true;
        // One environment variable can hold 128 KiB on Linux, so 70000 letters still reach the
        // tool, and the refusal is about the password and not about starting the program.
        QTest::newRow("longer than a statement holds") << QString(70000, u'k') << false;
    }
    void clerkPasswordsTheServerTakes() {
        QFETCH(QString, clerkPassword);
        QFETCH(bool, taken);
        SKIP_WITHOUT_SERVER();
        const db::ConnectParams admin = fbtest::ServerParams();
        const QString clerk = ClerkName();
        FB_TRY(ntax::CreateDatabase(admin)->Detach());
        // Runs whether or not the user was made; DropUserQuietly ignores a missing user and still
        // drops the database.
        const auto drop = qScopeGuard([&] { DropUserQuietly(admin, clerk, true); });
        const ToolRun r = RunTool({QStringLiteral("-d"), admin.database, QStringLiteral("-u"),
                                   admin.user, QStringLiteral("--add-clerk"), clerk},
                                  AdminEnv(admin, clerkPassword));
        // (A password of a character or two is in any text.)
        if (clerkPassword.size() > 2)
            QVERIFY2(!(r.out + r.err).contains(clerkPassword), "the password was shown");
        // Asked over the administrator's own connection and not taken from the tool's words, so a
        // refused command that had created the user all the same would be noticed.
        bool exists = false;
        FB_TRY({
            auto att = AttachTo(admin);
            exists = ntax::UserExists(*att, clerk);
        });
        if (!taken) {
            // The message is cut because it might repeat a very long statement.
            QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err.left(2000)));
            QVERIFY2(r.err.contains(QStringLiteral("refused to create the user ") + clerk),
                     qPrintable(r.err.left(2000)));
            QVERIFY(!exists);
            return;
        }
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(exists);
        // Only a login shows that the password arrived on the server unchanged; the exit code
        // alone would not reveal one that was cut or converted on the way.
        db::ConnectParams asClerk = admin;
        asClerk.user = clerk;
        asClerk.password = clerkPassword;
        asClerk.role = QString::fromLatin1(ntax::kClerkRole);
        FB_TRY({
            auto att = AttachTo(asClerk);
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM")),
                     QStringList{QStringLiteral("0")});
            tra->Commit();
        });
    }

    // Adding a clerk whose user exists, or granting the role to a user that does not:
    // refused, naming the user and what to do instead; nothing is granted.
    void clerkCommandForTheWrongUserIsRefused_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("userExists");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("--add-clerk, the user exists")
            << QStringLiteral("--add-clerk") << true
            << QStringList{QStringLiteral("exists already"), QStringLiteral("--grant-clerk")};
        // Each refusal must point to the other command, which is the right one for that user.
        QTest::newRow("--grant-clerk, no such user")
            << QStringLiteral("--grant-clerk") << false
            << QStringList{QStringLiteral("no user"), QStringLiteral("--add-clerk")};
    }
    void clerkCommandForTheWrongUserIsRefused() {
        QFETCH(QString, command);
        QFETCH(bool, userExists);
        QFETCH(QStringList, said);
        SKIP_WITHOUT_SERVER();
        const db::ConnectParams admin = fbtest::ServerParams();
        const QString user = ClerkName();
        FB_TRY({
            auto att = ntax::CreateDatabase(admin);
            if (userExists)
                fbtest::ExecCommit(*att,
                                   QStringLiteral("CREATE USER %1 PASSWORD 'its-own'").arg(user));
            att->Detach();
        });
        const auto drop = qScopeGuard([&] { DropUserQuietly(admin, user, true); });
        // A new password is supplied in both cases, so the refusal cannot be due to a missing one,
        // and a tool that wrongly went ahead would have something to set.
        const ToolRun r = RunTool(
            {QStringLiteral("-d"), admin.database, QStringLiteral("-u"), admin.user, command, user},
            AdminEnv(admin, QStringLiteral("new-pw")));
        QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(user), qPrintable(r.err));
        for (const QString& words : said)
            QVERIFY2(r.err.contains(words), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("in use")), qPrintable(r.err));
        // Membership in a role is stored in RDB$USER_PRIVILEGES as well, so a count of 0 rules out
        // a half-finished grant. The second check makes sure that --grant-clerk has not created
        // the missing user.
        FB_TRY({
            auto att = AttachTo(admin);
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra,
                            QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE "
                                           "RDB$USER = ?"),
                            {db::Param::Text(user)}),
                     QStringList{QStringLiteral("0")});
            tra->Commit();
            QCOMPARE(ntax::UserExists(*att, user), userExists);
        });
        // The existing user keeps its own password.
        if (userExists) {
            // The tool was given new-pw; logging in with the earlier password proves that it was
            // not applied.
            db::ConnectParams asUser = admin;
            asUser.user = user;
            asUser.password = QStringLiteral("its-own");
            FB_TRY(AttachTo(asUser)->Detach());
        }
    }

    // The change log is read by the clerk role (the window reads it as a clerk) and the
    // owner, by no other user: in a new database, and in an older one whose log every
    // user could read once --add-live-updates or --grant-clerk has run on it.
    void changeLogIsReadByClerksOnly_data() {
        QTest::addColumn<QString>("older"); // the command run on an older database
        QTest::newRow("new database") << QString();
        QTest::newRow("older database, --add-live-updates") << QStringLiteral("--add-live-updates");
        QTest::newRow("older database, --grant-clerk") << QStringLiteral("--grant-clerk");
    }
    void changeLogIsReadByClerksOnly() {
        QFETCH(QString, older);
        SKIP_WITHOUT_SERVER();
        const db::ConnectParams admin = fbtest::ServerParams();
        const QString clerk = ClerkName();
        const QString clerkPassword = QStringLiteral("log-reader");
        FB_TRY(ntax::CreateDatabase(admin)->Detach());
        const auto drop = qScopeGuard([&] { DropUserQuietly(admin, clerk, true); });
        // The clerk is made by today's tool in each row. For an older database the rights are then
        // turned back below, so only the rights differ from a new one and not the user.
        ToolRun r = RunTool({QStringLiteral("-d"), admin.database, QStringLiteral("-u"), admin.user,
                             QStringLiteral("--add-clerk"), clerk},
                            AdminEnv(admin, clerkPassword));
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        if (!older.isEmpty()) {
            FB_TRY({
                // As an older set-up left it: everyone reads the log, the role does not.
                auto att = AttachTo(admin);
                fbtest::ExecCommit(*att, QStringLiteral("GRANT SELECT ON NTAX_ITEM_LOG TO PUBLIC"));
                fbtest::ExecCommit(*att, QStringLiteral("GRANT USAGE ON SEQUENCE "
                                                        "NTAX_ITEM_LOG_PRUNED TO PUBLIC"));
                fbtest::ExecCommit(*att, QStringLiteral("REVOKE SELECT ON NTAX_ITEM_LOG FROM ROLE "
                                                        "NTAX_CLERK"));
                att->Detach();
            });
            // Confirms the starting point: the account reads the log without any role. If it could
            // not, the refusal checked at the end would prove nothing about the command run next.
            QVERIFY(LogReadRefusal(admin, clerk, clerkPassword, QString()).isEmpty());
            QStringList args{QStringLiteral("-d"), admin.database, QStringLiteral("-u"), admin.user,
                             older};
            // --add-live-updates concerns the database as a whole and takes no user. Neither
            // command creates an account, so no clerk password is put into the environment.
            if (older == QLatin1String("--grant-clerk")) args << clerk;
            r = RunTool(args, AdminEnv(admin));
            QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        }
        // One row, so that the log has an entry written by the trigger when the three readers
        // below look at it.
        FB_TRY({
            auto att = AttachTo(admin);
            fbtest::ExecCommit(*att,
                               QStringLiteral("INSERT INTO NTAX_ITEM (TAX_ITEM_NO, TAX_ITEM_NO_A, "
                                              "TAX_ITEM_NO_B) VALUES ('01', 'A', 'B')"));
            att->Detach();
        });
        const QString asClerk =
            LogReadRefusal(admin, clerk, clerkPassword, QString::fromLatin1(ntax::kClerkRole));
        QVERIFY2(asClerk.isEmpty(), qPrintable(asClerk));
        QVERIFY(LogReadRefusal(admin, admin.user, admin.password, QString()).isEmpty());
        // The same account and password as the reader that was let in, so the role alone makes the
        // difference. The words are checked because a failed login would also give a message.
        const QString asOther = LogReadRefusal(admin, clerk, clerkPassword, QString());
        QVERIFY2(asOther.contains(QLatin1String("no permission")), qPrintable(asOther));
    }

    // The embedded engine works for a user other than the one who used it first (the
    // engine's shared lock folder would belong to that first user).
    void toolWorksForAnotherUser() {
        // Only root may change to another user id and give files away.
        if (geteuid() != 0) QSKIP("needs root to run the tool as another user");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) QSKIP("setpriv is not installed");
        // Root has used the engine in this process already.
        FB_TRY(ntax::CreateDatabase(fbtest::EmbeddedParams(Path(QStringLiteral("root.fdb")))));
        // The other user needs a folder of its own to write in, for the database, the connections
        // file and whatever the engine keeps under HOME.
        const QString home = Path(QStringLiteral("nobody"));
        QVERIFY(QDir().mkpath(home));
        // A QTemporaryDir is open to its owner only. The execute right for others lets the second
        // user pass through to its folder without being able to list the directory.
        QFile::setPermissions(FDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ExeOther);
        QVERIFY(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("65534:65534"), home}) ==
                0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // Both would lead the tool to places set up for root; without them it has to find a lock
        // folder that this user can write.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        // setpriv changes the user and group ids, drops root's further groups and then starts the
        // tool in its own place, so the exit code seen here is the tool's.
        const ToolRun r = RunTool(
            {QStringLiteral("--samples"), QStringLiteral("-d"), home + QStringLiteral("/q.fdb"),
             QStringLiteral("--config"), home + QStringLiteral("/connections.ini")},
            env, QStringLiteral(NTAXDB_PATH),
            {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // Shows that the tool really ran as the other user; as root it would have succeeded too
        // and proved nothing.
        QVERIFY(QFileInfo(home + QStringLiteral("/q.fdb")).ownerId() == 65534);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestNtaxDb)
#include "tst_ntaxdb.moc"
