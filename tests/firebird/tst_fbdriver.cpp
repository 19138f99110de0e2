// The Firebird driver against fresh embedded database files: how values come back, how
// parameters reach the database, what each connection parameter does, and what kind of
// error each failure is.

#include "FbTestSupport.h"

#include <csignal>

#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

using db::DbError;
using db::Param;
using fbtest::Column;
using fbtest::ExecCommit;

Q_DECLARE_METATYPE(db::DbError::Kind)

class TestFbDriver : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    // Counts up for the whole run and is not reset between tests, so file names stay distinct even
    // though every test gets its own folder.
    int FSerial = 0;

    // Only makes up a name and creates nothing: the first call gives db1.fdb, the next db2.fdb.
    // Because each call moves on, a test that needs the same file twice must keep the result in a
    // variable.
    QString NewPath() { return FDir->filePath(QStringLiteral("db%1.fdb").arg(++FSerial)); }

    // A new BIG_5 database with one table T of a CHAR(10), a VARCHAR(10) and a wide
    // VARCHAR, attached with `params` (database filled in).
    std::unique_ptr<db::Attachment> FreshDb(db::ConnectParams params = {}) {
        // Only empty fields are filled in, so a caller that needs the path afterwards, for a
        // second connection say, passes its own and it is kept.
        if (params.database.isEmpty()) params.database = NewPath();
        if (params.user.isEmpty()) params.user = QStringLiteral("SYSDBA");
        {
            // The copy differs from the caller's parameters in the character set alone. Creating
            // the table over a UTF8 connection keeps the setup the same whatever set the test is
            // about to try.
            db::ConnectParams creator = params;
            creator.charset = QStringLiteral("UTF8");
            // BIG_5 becomes the database default, so the columns of T, which name no set of their
            // own, hold Big5 and count their lengths in characters. The closing brace below ends
            // this attachment before the one under test is made.
            auto att = CreateFirebirdDatabase(creator, QStringLiteral("BIG_5"));
            ExecCommit(*att, QStringLiteral("CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, "
                                            "C10 CHAR(10), V10 VARCHAR(10), W VARCHAR(200))"));
        }
        // The returned attachment is a second one, made with the caller's parameters as given. An
        // empty charset therefore stays empty here and the driver has to settle it.
        return db::Driver::Create(QStringLiteral("Interbase"))->Attach(params);
    }

private Q_SLOTS:
    // Runs once before the first test. The tests ask for drivers by name, so the registration has
    // to come first.
    void initTestCase() { RegisterFirebirdDriver(); }
    // Qt Test calls this before every test function and again for each data row, so no row can see
    // files left by another.
    void init() { FDir = fbtest::ScratchDir(); }
    // Runs after the test function has returned, when its local attachments are already gone and
    // no longer hold files in the folder.
    void cleanup() { FDir.reset(); }

    void bothNamesReachTheDriver_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Interbase") << QStringLiteral("Interbase");
        QTest::newRow("Firebird") << QStringLiteral("Firebird");
        // Spelled in capitals throughout, unlike the name in the first row, so an exact comparison
        // of names would fail here.
        QTest::newRow("case ignored") << QStringLiteral("INTERBASE");
    }
    void bothNamesReachTheDriver() {
        QFETCH(QString, name);
        const QString path = NewPath();
        // The attachment that creates the file is a temporary and ends with this statement. The
        // next one then opens an existing database through the name under test.
        FB_TRY(CreateFirebirdDatabase(fbtest::EmbeddedParams(path), QStringLiteral("BIG_5")));
        FB_TRY(
            QVERIFY(db::Driver::Create(name)->Attach(fbtest::EmbeddedParams(path))->Connected()));
    }

    // A CHAR(10) comes back as exactly ten characters whatever the connection character
    // set; Trim Char strips the trailing blanks and nothing else.
    void charValuesHaveTheirDeclaredLength_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("value");
        // The empty entry means that no set is named. Each of the three sets is paired with the
        // six values below, which makes eighteen rows.
        const QStringList charsets = {QStringLiteral("UTF8"), QString(), QStringLiteral("BIG_5")};
        for (const QString& cs : charsets) {
            const QByteArray tag = cs.isEmpty() ? "server default" : cs.toLatin1();
            QTest::newRow(tag + ", ascii") << cs << QStringLiteral("A01");
            QTest::newRow(tag + ", ascii filling the column") << cs << QStringLiteral("ABCDEFGHIJ");
            QTest::newRow(tag + ", chinese") << cs << QStringLiteral("應稅");
            // This value has twelve characters, two more than the column. The test cuts it to its
            // first ten, which fill the column exactly and leave no padding to add or trim.
            QTest::newRow(tag + ", chinese filling the column")
                << cs << QStringLiteral("應稅營業稅額零稅率免稅類");
            QTest::newRow(tag + ", mixed with inner and leading blanks")
                << cs << QStringLiteral(" 甲 b 乙");
            // An empty string in a CHAR(10) is ten blanks, so this row expects ten blanks
            // untrimmed and an empty but non-null text trimmed.
            QTest::newRow(tag + ", empty") << cs << QString();
        }
    }
    void charValuesHaveTheirDeclaredLength() {
        QFETCH(QString, charset);
        QFETCH(QString, value);
        // Cut by characters, not bytes, to match how the column counts. Shorter values pass
        // through unchanged.
        const QString stored = value.left(10);
        // Each pass builds a new database, so the row with K = 1 can be inserted both times
        // without breaking the primary key.
        for (bool trim : {false, true}) {
            db::ConnectParams p;
            p.charset = charset;
            p.trimChar = trim;
            try {
                auto att = FreshDb(p);
                ExecCommit(*att, QStringLiteral("INSERT INTO T (K, C10) VALUES (1, ?)"),
                           {Param::Text(stored)});
                auto tra = att->StartTransaction();
                auto cursor = tra->Open(QStringLiteral("SELECT C10 FROM T"), {});
                // The length is given in characters. It has to be 10 for every connection set,
                // although the same ten characters take a different number of bytes in UTF8 and in
                // Big5.
                QCOMPARE(cursor->Columns().at(0).charLength, 10);
                QVERIFY(cursor->Fetch());
                QVERIFY(!cursor->Value(0).null);
                const QString got = cursor->Text(0);
                // Rebuilds what the column must give back: "A01" gets seven blanks behind it, and
                // the six characters of the mixed value get four.
                QString expected = stored.leftJustified(10, QLatin1Char(' '));
                // Only blanks at the end are taken off, so the leading and inner blanks of the
                // mixed value must still be there in the trimmed result.
                if (trim)
                    while (expected.endsWith(QLatin1Char(' ')))
                        expected.chop(1);
                QCOMPARE(got, expected);
            } catch (const DbError& e) {
                QFAIL(fbtest::Describe(e).constData());
            }
        }
    }

    void varcharKeepsItsBlanksEvenWithTrimChar() {
        db::ConnectParams p;
        // Trimming is switched on to show that it leaves VARCHAR alone. The two blanks at the end
        // of the value were put there by the caller and are data, whereas those of a CHAR column
        // may be mere padding.
        p.trimChar = true;
        FB_TRY({
            auto att = FreshDb(p);
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, V10) VALUES (1, ?)"),
                       {Param::Text(QStringLiteral("稅 a  "))});
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT V10 FROM T")),
                     QStringList{QStringLiteral("稅 a  ")});
        });
    }

    void nullAndEmptyStayDistinct() {
        db::ConnectParams p;
        // With trimming on, an empty CHAR comes back with size 0 instead of ten blanks. Size then
        // no longer tells it from a null, and only the null flag does, which is why both are
        // checked for both columns.
        p.trimChar = true;
        FB_TRY({
            auto att = FreshDb(p);
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, C10, V10) VALUES (1, ?, ?)"),
                       {Param::Null(), Param::Null()});
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, C10, V10) VALUES (2, ?, ?)"),
                       {Param::Text(QString()), Param::Text(QString())});
            auto tra = att->StartTransaction();
            auto cursor = tra->Open(QStringLiteral("SELECT C10, V10 FROM T ORDER BY K"), {});
            QVERIFY(cursor->Fetch());
            QVERIFY(cursor->Value(0).null);
            QVERIFY(cursor->Value(1).null);
            QVERIFY(cursor->Fetch());
            QVERIFY(!cursor->Value(0).null);
            QCOMPARE(cursor->Value(0).size, 0);
            QVERIFY(!cursor->Value(1).null);
            QCOMPARE(cursor->Value(1).size, 0);
            QVERIFY(!cursor->Fetch());
            // A null parameter matches nothing with "=": callers must write IS NULL.
            QCOMPARE(
                tra->Execute(QStringLiteral("UPDATE T SET W = 'x' WHERE C10 = ?"), {Param::Null()}),
                int64_t(0));
            QCOMPARE(tra->Execute(QStringLiteral("UPDATE T SET W = 'x' WHERE C10 IS NULL"), {}),
                     int64_t(1));
        });
    }

    void parametersAreStoredVerbatim_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("single quotes") << QStringLiteral("O'Brien's ''tax''");
        QTest::newRow("double quotes") << QStringLiteral("\"T\" \"K\"");
        // If the value were pasted into the statement, the quote would close the string early and
        // the rest would be read as SQL. Reading T back afterwards shows that the table is still
        // there.
        QTest::newRow("statement injection") << QStringLiteral("x'); DROP TABLE T; --");
        QTest::newRow("comment markers") << QStringLiteral("/* a */ -- b");
        // Question marks inside a value must not be counted as placeholders: the statement has one
        // parameter, whatever the value contains.
        QTest::newRow("placeholder and colon") << QStringLiteral("? :p ?");
        QTest::newRow("keywords") << QStringLiteral("SELECT * FROM T WHERE 1=1 OR NULL");
        QTest::newRow("backslashes") << QStringLiteral("C:\\data\\x\\'");
        // The four letters must be stored as text and not turned into a null.
        QTest::newRow("the word null") << QStringLiteral("NULL");
        QTest::newRow("chinese punctuation") << QStringLiteral("「營業稅」，免稅；");
    }
    void parametersAreStoredVerbatim() {
        QFETCH(QString, value);
        // The value goes through twice, once as data to store and once as a search term. The
        // second query finds row 1 only if both trips produce the same characters.
        FB_TRY({
            auto att = FreshDb();
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, W) VALUES (1, ?)"),
                       {Param::Text(value)});
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT W FROM T")), QStringList{value});
            QCOMPARE(
                Column(*tra, QStringLiteral("SELECT K FROM T WHERE W = ?"), {Param::Text(value)}),
                QStringList{QStringLiteral("1")});
        });
    }

    // The database holds Big5; a character outside it is refused with a message that
    // says so, and nothing is stored.
    void characterOutsideTheDatabaseCharsetIsRefused_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("hangul") << QStringLiteral("한국");
        // The first character is valid Big5 and only the second is not, so one bad character has
        // to refuse the whole value. The emoji also takes two UTF-16 units in a QString.
        QTest::newRow("emoji") << QStringLiteral("稅😀");
        // Looks much like 稅, which other tests store without trouble, but is a separate code
        // point. It must be refused, not swapped for its lookalike.
        QTest::newRow("simplified-only character") << QStringLiteral("税"); // U+7A0E
    }
    void characterOutsideTheDatabaseCharsetIsRefused() {
        QFETCH(QString, value);
        // Declared outside the try block because the same attachment is used again after the
        // refusal, to look at the table.
        std::unique_ptr<db::Attachment> att;
        FB_TRY(att = FreshDb());
        try {
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, C10) VALUES (1, ?)"),
                       {Param::Text(value)});
            QFAIL("the value was accepted");
        } catch (const DbError& e) {
            // Both words are required: one gives the reader the reason in plain terms, the other
            // is the database's own term for the failed conversion.
            QVERIFY2(e.Message().contains(QLatin1String("character set")), e.what());
            QVERIFY2(e.Message().contains(QLatin1String("transliterate")), e.what());
        }
        // A new transaction on the same attachment does the counting, so this also shows that a
        // refused insert leaves the connection usable.
        FB_TRY({
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM T")),
                     QStringList{QStringLiteral("0")});
        });
    }

    void valueLongerThanItsColumnIsRefused_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // Eleven characters, one more than fits. In Big5 they take only eleven bytes, while ten
        // Chinese characters take twenty, so a check that compared bytes with the column's room
        // would let this value through.
        QTest::newRow("ascii into CHAR(10)")
            << QStringLiteral("C10") << QStringLiteral("ABCDEFGHIJK");
        // Also eleven characters, this time of two bytes each in Big5, so the limit has to hold
        // for wide characters as well.
        QTest::newRow("chinese into CHAR(10)")
            << QStringLiteral("C10") << QStringLiteral("一二三四五六七八九十壹");
        QTest::newRow("ascii into VARCHAR(10)")
            << QStringLiteral("V10") << QStringLiteral("12345678901");
    }
    void valueLongerThanItsColumnIsRefused() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        std::unique_ptr<db::Attachment> att;
        FB_TRY(att = FreshDb());
        try {
            // The column name is put into the text with arg() because a placeholder can stand only
            // for a value. The value itself is still bound as a parameter.
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, %1) VALUES (1, ?)").arg(column),
                       {Param::Text(value)});
            QFAIL("the value was accepted");
        } catch (const DbError& e) {
            QVERIFY2(e.Message().contains(QLatin1String("longer than its column")), e.what());
        }
    }

    void executeReturnsTheRowsItTouched_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("expected");
        // The test first fills T with the keys 1, 2 and 3, and the expected counts below rest on
        // that. Key 9 is free, so the insert succeeds and counts as 1.
        QTest::newRow("insert") << QStringLiteral("INSERT INTO T (K) VALUES (9)") << qint64(1);
        QTest::newRow("update matching none")
            << QStringLiteral("UPDATE T SET W = 'x' WHERE K = 7") << qint64(0);
        QTest::newRow("update matching one")
            << QStringLiteral("UPDATE T SET W = 'x' WHERE K = 2") << qint64(1);
        // With no WHERE clause, all three rows are touched. Running it again also gives 3, not 6,
        // since rows count as updated even when the value does not change.
        QTest::newRow("update matching all") << QStringLiteral("UPDATE T SET W = 'x'") << qint64(3);
        // Of the keys 1, 2 and 3, two are greater than 1.
        QTest::newRow("delete matching two")
            << QStringLiteral("DELETE FROM T WHERE K > 1") << qint64(2);
        // A schema change touches no rows of a table, so it must report 0 and not fail for want of
        // a count.
        QTest::newRow("schema change") << QStringLiteral("CREATE TABLE U (A INTEGER)") << qint64(0);
    }
    void executeReturnsTheRowsItTouched() {
        QFETCH(QString, sql);
        QFETCH(qint64, expected);
        // Only UPDATE texts are run twice: a second INSERT of key 9 or a second CREATE TABLE U
        // would fail, and a second DELETE would find nothing left to count.
        FB_TRY({
            auto att = FreshDb();
            for (int k = 1; k <= 3; ++k)
                ExecCommit(*att, QStringLiteral("INSERT INTO T (K) VALUES (?)"),
                           {Param::Text(QString::number(k))});
            auto tra = att->StartTransaction();
            QCOMPARE(qint64(tra->Execute(sql, {})), expected);
            // The same text again (prepared statements are reused) counts afresh.
            if (sql.startsWith(QLatin1String("UPDATE")))
                QCOMPARE(qint64(tra->Execute(sql, {})), expected);
            tra->Commit();
        });
    }

    void missingFileIsNotFound() {
        // NewPath() only hands out names of the form db1.fdb, so none.fdb cannot exist in the
        // fresh folder.
        db::ConnectParams p = fbtest::EmbeddedParams(FDir->filePath(QStringLiteral("none.fdb")));
        // A password that is easy to recognise, so that the last check can tell whether it slipped
        // into the error text.
        p.password = QStringLiteral("Pw-Secret-123");
        try {
            db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            QFAIL("attached to a missing file");
        } catch (const DbError& e) {
            QCOMPARE(e.kind, DbError::Kind::NotFound);
            // The message has to name the file that was looked for but must not repeat the
            // password that was passed along with it.
            QVERIFY2(e.Message().contains(p.database), e.what());
            QVERIFY2(!e.Message().contains(p.password), e.what());
        }
    }

    void serverThatDoesNotAnswerIsUnreachable() {
        // Nothing listens on port 1 of the loopback interface.
        db::ConnectParams p = fbtest::EmbeddedParams(QStringLiteral("127.0.0.1/1:/tmp/x.fdb"));
        p.password = QStringLiteral("Pw-Secret-123");
        try {
            db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            QFAIL("attached without a server");
        } catch (const DbError& e) {
            // Must be kept apart from NotFound: here nothing can be said about the file, because
            // no server was reached.
            QCOMPARE(e.kind, DbError::Kind::Unreachable);
            QVERIFY2(!e.Message().contains(p.password), e.what());
        }
    }

    // The program's own SIGINT and SIGTERM handling survives attaching, whether the
    // attach works or not (the client library would put in handlers of its own).
    void attachingKeepsTheProgramsSignalHandlers_data() {
        QTest::addColumn<QString>("database"); // %1: the scratch folder
        QTest::newRow("a database that exists") << QStringLiteral("%1/exists.fdb");
        QTest::newRow("a missing file") << QStringLiteral("%1/none.fdb");
        // This row has no %1, so arg() in the test leaves its text as it stands.
        QTest::newRow("no server listening") << QStringLiteral("127.0.0.1/1:/tmp/x.fdb");
    }
    void attachingKeepsTheProgramsSignalHandlers() {
        QFETCH(QString, database);
        database = database.arg(FDir->path());
        // Only the first row needs a real file. It is created before the test installs its
        // handlers, so the Attach below is the only driver call made while they are in place.
        if (database.endsWith(QLatin1String("exists.fdb")))
            FB_TRY(
                CreateFirebirdDatabase(fbtest::EmbeddedParams(database), QStringLiteral("NONE")));
        struct sigaction ours = {};
        struct sigaction saved[2];
        // A lambda without captures converts to a plain function pointer. It does nothing, but its
        // address serves as the mark by which the handler is recognised afterwards.
        ours.sa_handler = [](int) {};
        sigemptyset(&ours.sa_mask);
        sigaction(SIGINT, &ours, &saved[0]);
        sigaction(SIGTERM, &ours, &saved[1]);
        // Two of the three rows are expected to fail here and one to succeed. The outcome does not
        // matter to this test, so a DbError is dropped.
        try {
            db::Driver::Create(QStringLiteral("Interbase"))
                ->Attach(fbtest::EmbeddedParams(database));
        } catch (const DbError&) {
        }
        struct sigaction now[2];
        // One call both puts the earlier handler back and reports the one that was in force. Doing
        // this before the checks matters: a failing QVERIFY returns at once and would leave the
        // test's handlers in place for the rest of the run.
        sigaction(SIGINT, &saved[0], &now[0]);
        sigaction(SIGTERM, &saved[1], &now[1]);
        QVERIFY(now[0].sa_handler == ours.sa_handler);
        QVERIFY(now[1].sa_handler == ours.sa_handler);
    }

    // The embedded engine opens a file for one process at a time; another process
    // holding it open gets a message that says so.
    void databaseOpenInAnotherProcessIsRefusedClearly() {
        // A second process is needed to hold the file, and isql-fb is the Firebird shell under the
        // name some Linux distributions give it. Without it the test is skipped, not failed.
        const QString isqlPath = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isqlPath.isEmpty()) QSKIP("isql-fb is not installed");
        const QString path = NewPath();
        // This attachment ends with the statement, so the file is free when isql comes to open it.
        FB_TRY(CreateFirebirdDatabase(fbtest::EmbeddedParams(path), QStringLiteral("BIG_5")));
        // isql attaches, says so through a file, and holds the database open until told
        // to let go through another (its shell commands inherit the open file, so isql
        // must end on its own, not be killed).
        const QString ready = FDir->filePath(QStringLiteral("isql-attached"));
        // Two empty files carry the signals between the processes: the script creates the first
        // once isql is attached, and the test creates the second to let isql go.
        const QString release = FDir->filePath(QStringLiteral("isql-release"));
        QProcess isql;
        isql.start(isqlPath,
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
        QVERIFY(isql.waitForStarted());
        const QString script = FDir->filePath(QStringLiteral("hold.sh"));
        {
            // The inner block closes the file, and so writes it out, before isql is told to run
            // it. The loop gives up after 600 rounds of 0.1 seconds, about a minute, so a test
            // that stops early does not leave isql waiting for ever.
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(
                        "touch '%1'\ni=0\nwhile [ ! -e '%2' ] && [ $i -lt 600 ]; do sleep 0.1; "
                        "i=$((i+1)); done\n")
                        .arg(ready, release)
                        .toUtf8());
        }
        isql.write(QStringLiteral("SHELL sh '%1';\n").arg(script).toUtf8());
        // End of input makes isql quit by itself once the SHELL command returns. With the channel
        // left open it would wait for further commands.
        isql.closeWriteChannel();
        // Polls up to 200 times at 50 ms, about ten seconds, and stops as soon as the file
        // appears. Attaching before then could find the database still free.
        for (int tries = 0; tries < 200 && !QFileInfo::exists(ready); ++tries)
            QTest::qWait(50);
        QVERIFY2(QFileInfo::exists(ready), isql.readAllStandardError().constData());
        try {
            db::Driver::Create(QStringLiteral("Interbase"))->Attach(fbtest::EmbeddedParams(path));
            QFAIL("attached to a file another process has open");
        } catch (const DbError& e) {
            QVERIFY2(
                e.Message().contains(QLatin1String("Another program has the database file open")),
                e.what());
        }
        // Opening for writing creates the empty file, and its existence is all that the script
        // looks at.
        QFile(release).open(QIODevice::WriteOnly);
        // The database is free only once the isql process has ended, so this wait must come before
        // the last attach, which shows that the refusal was temporary.
        QVERIFY(isql.waitForFinished());
        FB_TRY(
            db::Driver::Create(QStringLiteral("Interbase"))->Attach(fbtest::EmbeddedParams(path)));
    }

    void creatingOverAnExistingFileFails() {
        const QString path = NewPath();
        FB_TRY(CreateFirebirdDatabase(fbtest::EmbeddedParams(path), QStringLiteral("BIG_5")));
        // Noted before the second attempt, so that the comparison at the end shows the refused
        // call neither emptied nor replaced the existing database.
        const qint64 size = QFileInfo(path).size();
        QVERIFY_THROWS_EXCEPTION(
            DbError, CreateFirebirdDatabase(fbtest::EmbeddedParams(path), QStringLiteral("BIG_5")));
        QCOMPARE(QFileInfo(path).size(), size);
    }

    void droppingDeletesTheDatabase() {
        // Kept in a variable because the file's disappearance is checked by path after the drop.
        const QString path = NewPath();
        FB_TRY({
            auto att = FreshDb(fbtest::EmbeddedParams(path));
            auto tra = att->StartTransaction(); // rolled back by the drop
            DropFirebirdDatabase(*att);
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(!att->Connected());
            QVERIFY_THROWS_EXCEPTION(DbError, att->StartTransaction());
        });
    }

    void constraintViolationsAreConstraintErrors_data() {
        QTest::addColumn<QString>("sql");
        // The test has already stored a row with K = 1, so this one collides with it.
        QTest::newRow("duplicate primary key") << QStringLiteral("INSERT INTO T (K) VALUES (1)");
        QTest::newRow("null into NOT NULL") << QStringLiteral("INSERT INTO T (K) VALUES (NULL)");
    }
    void constraintViolationsAreConstraintErrors() {
        QFETCH(QString, sql);
        std::unique_ptr<db::Attachment> att;
        FB_TRY({
            att = FreshDb();
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, W) VALUES (1, 'first')"));
        });
        // A failed statement does not end its transaction, so the test rolls it back itself before
        // a second transaction looks at the table.
        auto tra = att->StartTransaction();
        try {
            tra->Execute(sql, {});
            QFAIL("the statement was accepted");
        } catch (const DbError& e) {
            // Both rows expect the same kind, so a caller can treat a duplicate key and a missing
            // value alike without reading the message.
            QCOMPARE(e.kind, DbError::Kind::Constraint);
        }
        tra->Rollback();
        FB_TRY({
            auto check = att->StartTransaction();
            QCOMPARE(Column(*check, QStringLiteral("SELECT W FROM T")),
                     QStringList{QStringLiteral("first")});
        });
    }

    // Two connections update the same row: without waiting the second fails at once,
    // waiting with a lock timeout it fails when the timeout runs out.
    void lockConflictIsAConflictError_data() {
        QTest::addColumn<bool>("wait");
        QTest::addColumn<int>("timeout");
        QTest::newRow("no wait") << false << -1;
        QTest::newRow("wait with a one-second timeout") << true << 1;
    }
    void lockConflictIsAConflictError() {
        QFETCH(bool, wait);
        QFETCH(int, timeout);
        const QString path = NewPath();
        // Both attachments use these same parameters and live in this one process, which the
        // embedded engine allows although it refuses a second process.
        db::ConnectParams p = fbtest::EmbeddedParams(path);
        p.waitOnLocks = wait;
        p.lockTimeoutSeconds = timeout;
        // Declared before the transactions made from them. Locals are destroyed in reverse order,
        // so both transactions go before their attachments.
        std::unique_ptr<db::Attachment> first, second;
        FB_TRY({
            first = FreshDb(p);
            ExecCommit(*first, QStringLiteral("INSERT INTO T (K, W) VALUES (1, 'a')"));
            second = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
        });
        // Stays open with its update uncommitted until the test returns, and that keeps row 1
        // locked for the second connection.
        auto holder = first->StartTransaction();
        FB_TRY(holder->Execute(QStringLiteral("UPDATE T SET W = 'b' WHERE K = 1"), {}));
        auto other = second->StartTransaction();
        try {
            other->Execute(QStringLiteral("UPDATE T SET W = 'c' WHERE K = 1"), {});
            QFAIL("the second update went through");
        } catch (const DbError& e) {
            // The two ways of failing, at once and after the timeout, must give the same kind of
            // error. Describe() puts the actual error into the output if they do not.
            QVERIFY2(e.kind == DbError::Kind::Locked, fbtest::Describe(e).constData());
        }
    }

    void commitRetainKeepsTheTransaction_data() {
        QTest::addColumn<bool>("retain");
        QTest::newRow("commit ends the transaction") << false;
        QTest::newRow("commit retaining keeps it") << true;
    }
    void commitRetainKeepsTheTransaction() {
        QFETCH(bool, retain);
        db::ConnectParams p = fbtest::EmbeddedParams(NewPath());
        p.commitRetain = retain;
        // The watcher is a separate connection, and its transaction starts after the commit. It
        // must see row 1 in both modes, since retaining keeps the transaction open but still makes
        // its work visible to others.
        FB_TRY({
            auto att = FreshDb(p);
            auto watcher = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            auto tra = att->StartTransaction();
            tra->Execute(QStringLiteral("INSERT INTO T (K) VALUES (1)"), {});
            tra->Commit();
            QCOMPARE(tra->Active(), retain);
            auto look = watcher->StartTransaction();
            QCOMPARE(Column(*look, QStringLiteral("SELECT K FROM T")),
                     QStringList{QStringLiteral("1")});
            if (retain) {
                // The same transaction object goes on working without a new StartTransaction().
                tra->Execute(QStringLiteral("INSERT INTO T (K) VALUES (2)"), {});
                tra->Commit();
            } else {
                // After a plain commit the object is spent, and using it must throw instead of
                // quietly starting another transaction.
                QVERIFY_THROWS_EXCEPTION(
                    DbError, tra->Execute(QStringLiteral("INSERT INTO T (K) VALUES (2)"), {}));
            }
        });
    }

    // What a transaction sees of a change another connection commits while it runs; a
    // serializable (consistency) reader reserves the table, so the writer is refused.
    void isolationDecidesWhatATransactionSees_data() {
        // Passed as an int because an enum type would have to be declared to Qt's metatype system
        // before it could be a column. The test casts it back.
        QTest::addColumn<int>("isolation");
        QTest::addColumn<bool>("writerRefused");
        QTest::addColumn<QString>("seen");
        QTest::newRow("read committed sees it")
            << int(db::Isolation::ReadCommitted) << false << QStringLiteral("1");
        QTest::newRow("repeatable read does not")
            << int(db::Isolation::RepeatableRead) << false << QStringLiteral("0");
        // The count stays 0 here for a different reason than in the row above: the insert never
        // took place.
        QTest::newRow("serializable locks the writer out")
            << int(db::Isolation::Serializable) << true << QStringLiteral("0");
    }
    void isolationDecidesWhatATransactionSees() {
        QFETCH(int, isolation);
        QFETCH(bool, writerRefused);
        QFETCH(QString, seen);
        db::ConnectParams p = fbtest::EmbeddedParams(NewPath());
        db::ConnectParams writerParams = p;
        // Reader and writer run in the same thread, so a writer that waited for the reader's lock
        // would wait for a transaction that cannot end meanwhile. The copy is also taken before
        // the isolation is set, which leaves the writer at the default level.
        writerParams.waitOnLocks = false;
        p.isolation = db::Isolation(isolation);
        // The reader counts once before the writer starts, so its transaction is already at work
        // on the table when the insert comes, and counts again in the same transaction afterwards.
        FB_TRY({
            auto reader = FreshDb(p);
            auto writer = db::Driver::Create(QStringLiteral("Interbase"))->Attach(writerParams);
            auto tra = reader->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM T")),
                     QStringList{QStringLiteral("0")});
            bool refused = false;
            try {
                // The insert has to be committed and not merely run, because even a read committed
                // transaction sees no uncommitted rows.
                ExecCommit(*writer, QStringLiteral("INSERT INTO T (K) VALUES (1)"));
            } catch (const DbError& e) {
                QVERIFY2(e.kind == DbError::Kind::Locked, fbtest::Describe(e).constData());
                refused = true;
            }
            QCOMPARE(refused, writerRefused);
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM T")), QStringList{seen});
        });
    }

    void roleIsTheSessionsRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("current");
        // CURRENT_ROLE gives the word NONE, not a null, when the session has no role.
        QTest::newRow("no role") << QString() << QStringLiteral("NONE");
        QTest::newRow("granted role") << QStringLiteral("CLERK") << QStringLiteral("CLERK");
        // Firebird 3 lets a user in with a role that was never granted, without it.
        QTest::newRow("role not granted") << QStringLiteral("RoleName") << QStringLiteral("NONE");
    }
    void roleIsTheSessionsRole() {
        QFETCH(QString, role);
        QFETCH(QString, current);
        // The role is created and granted over a first attachment, which ends with its block. The
        // session under test then attaches with the role already in place.
        const QString path = NewPath();
        FB_TRY({
            auto admin = FreshDb(fbtest::EmbeddedParams(path));
            ExecCommit(*admin, QStringLiteral("CREATE ROLE CLERK"));
            ExecCommit(*admin, QStringLiteral("GRANT CLERK TO USER SYSDBA"));
        });
        db::ConnectParams p = fbtest::EmbeddedParams(path);
        p.role = role;
        FB_TRY({
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE"))
                         .value(0)
                         .trimmed(),
                     current);
        });
    }

    // Dialect 1 reads double quotes as a string, dialect 3 as a quoted name.
    void dialectDecidesHowDoubleQuotesRead() {
        const QString path = NewPath();
        // Creates the database and lets go of it at once. Both dialects then read the same file
        // through attachments of their own.
        FB_TRY(FreshDb(fbtest::EmbeddedParams(path)));
        // The same text is run under both dialects. With one row holding K = 5, dialect 3 reads
        // the column and gives 5, while dialect 1 gives the letter K as a constant, once for that
        // one row.
        const QString sql = QStringLiteral("SELECT \"K\" FROM T");
        db::ConnectParams p = fbtest::EmbeddedParams(path);
        FB_TRY({
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K) VALUES (5)"));
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, sql), QStringList{QStringLiteral("5")});
        });
        // Only the dialect changes between the two halves. The row inserted in the first half is
        // committed, so the second half has a row to select from.
        p.dialect = 1;
        FB_TRY({
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, sql), QStringList{QStringLiteral("K")});
        });
    }

    void otherTypesComeBackAsText() {
        // RDB$DATABASE has exactly one row, so the count is 1 and there is one row to fetch. The
        // numeric must keep its declared scale and read 12.50, not 12.5. A column that is not a
        // character type reports a charLength of 0.
        FB_TRY({
            auto att = FreshDb();
            auto tra = att->StartTransaction();
            auto cursor = tra->Open(
                QStringLiteral(
                    "SELECT COUNT(*), CAST(12.50 AS NUMERIC(10,2)), DATE '2024-02-29', -7, "
                    "CAST(NULL AS INTEGER) FROM RDB$DATABASE"),
                {});
            QVERIFY(cursor->Fetch());
            QStringList values;
            for (int i = 0; i < 4; ++i)
                values << cursor->Text(i);
            QCOMPARE(values, (QStringList{QStringLiteral("1"), QStringLiteral("12.50"),
                                          QStringLiteral("2024-02-29"), QStringLiteral("-7")}));
            QVERIFY(cursor->Value(4).null);
            QCOMPARE(cursor->Columns().at(0).charLength, 0);
        });
    }

    void misuseFailsWithAMessage() {
        std::unique_ptr<db::Attachment> att;
        FB_TRY(att = FreshDb());
        auto tra = att->StartTransaction();
        // A SELECT yields rows, which Execute has no way to hand back, so it must be refused and
        // not run with its rows dropped.
        QVERIFY_THROWS_EXCEPTION(DbError, tra->Execute(QStringLiteral("SELECT K FROM T"), {}));
        // One placeholder and no value. Too few parameters must be an error, not a silent null.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 tra->Execute(QStringLiteral("INSERT INTO T (K) VALUES (?)"), {}));
        // The opposite case: two values for one placeholder, where the surplus must not be
        // ignored.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 tra->Open(QStringLiteral("SELECT K FROM T WHERE K = ?"),
                                           {Param::Text(QStringLiteral("1")), Param::Null()}));
        // Not SQL at all, so here the refusal comes from the database's own parser.
        QVERIFY_THROWS_EXCEPTION(DbError, tra->Open(QStringLiteral("SELEKT"), {}));
        // The transaction is still usable after refused calls.
        FB_TRY(QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM T")),
                        QStringList{QStringLiteral("0")}));
    }

    // Whatever order the caller lets go of its objects in, nothing crashes: a cursor or
    // transaction that outlived its attachment only fails with DbError.
    void objectsOutlivingTheirOwnersFailCleanly() {
        std::unique_ptr<db::Attachment> att;
        FB_TRY({
            att = FreshDb();
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K) VALUES (1)"));
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K) VALUES (2)"));
        });
        auto tra = att->StartTransaction();
        auto cursor = tra->Open(QStringLiteral("SELECT K FROM T"), {});
        // Puts a real row in the cursor, so that the null seen after the commit shows the row was
        // let go and not that none had been read.
        QVERIFY(cursor->Fetch());
        // Ends the transaction while its cursor is still open with a second row unread. The next
        // fetch must throw and not report a normal end of rows.
        tra->Commit();
        QVERIFY_THROWS_EXCEPTION(DbError, cursor->Fetch());
        QVERIFY(cursor->Value(0).null);

        auto tra2 = att->StartTransaction();
        auto cursor2 = tra2->Open(QStringLiteral("SELECT K FROM T"), {});
        att.reset(); // detaches, rolling back tra2
        QVERIFY(!tra2->Active());
        QVERIFY_THROWS_EXCEPTION(DbError, cursor2->Fetch());
        QVERIFY_THROWS_EXCEPTION(DbError, tra2->Execute(QStringLiteral("DELETE FROM T"), {}));
        // Rolling back a transaction that has already ended must do nothing: the call stands
        // outside any check, so an exception from it would fail the test.
        tra2->Rollback();
        // Releases the cursor and then its transaction with the attachment already gone, so
        // neither destructor may rely on it.
        cursor2.reset();
        tra2.reset();
    }

    // Without a character set named, a connection talks in the database's default. The
    // one found is kept for the next attach, which checks it: whatever the kept file
    // says, the connection ends in the database's own, and the file says it after.
    void keptDefaultCharsetIsChecked_data() {
        QTest::addColumn<QByteArray>("kept");
        // An empty value makes the test delete the file, so this row stands for a first attach and
        // not for a file with nothing in it.
        QTest::newRow("nothing kept yet") << QByteArray();
        QTest::newRow("kept right") << QByteArray("BIG_5");
        // A set the server knows but the wrong one for this database, so attaching with it can
        // succeed and only a comparison with the database's own set shows the mistake.
        QTest::newRow("changed since") << QByteArray("UTF8");
        QTest::newRow("a set the server does not know") << QByteArray("NO_SUCH_SET");
        QTest::newRow("not a name") << QByteArray("BIG_5; DROP");
    }
    void keptDefaultCharsetIsChecked() {
        QFETCH(QByteArray, kept);
        const QString cache = FDir->filePath(QStringLiteral("cache"));
        // Points the driver's cache into the scratch folder, so the test starts with an empty
        // cache and leaves the user's own alone.
        qputenv("MORVANE_CACHE_DIR", QFile::encodeName(cache));
        // Runs on every way out, including the early return of a failing check, so later tests do
        // not inherit the variable.
        const auto restore = qScopeGuard([] { qunsetenv("MORVANE_CACHE_DIR"); });
        db::ConnectParams p = fbtest::EmbeddedParams(NewPath());
        FB_TRY({
            db::ConnectParams creator = p;
            creator.charset = QStringLiteral("UTF8");
            auto att = CreateFirebirdDatabase(creator, QStringLiteral("BIG_5"));
            ExecCommit(*att, QStringLiteral("CREATE TABLE T (C10 CHAR(10))"));
            ExecCommit(*att, QStringLiteral("INSERT INTO T VALUES ('稅類')"));
        });
        // The file this database's character set is kept in: the only one there once
        // an attach found it.
        FB_TRY(db::Driver::Create(QStringLiteral("Interbase"))->Attach(p)->Detach());
        const QStringList files = QDir(cache).entryList({QStringLiteral("charset-*")});
        // Must hold before files.first() is used, as that call needs a list that is not empty.
        QCOMPARE(files.size(), 1);
        QFile file(cache + u'/' + files.first());
        if (kept.isEmpty()) {
            QVERIFY(file.remove());
        } else {
            // Closed again below, before the next attach, so that the driver finds the planted
            // bytes on disk.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(kept);
            file.close();
        }
        // Checked from two sides: the text must come back right, and the server's own monitoring
        // table must name BIG_5 for this connection. Correct text alone would not prove it, since
        // a UTF8 connection could return the same characters.
        FB_TRY({
            auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
            auto tra = att->StartTransaction();
            QCOMPARE(fbtest::Column(*tra, QStringLiteral("SELECT TRIM(C10) FROM T")),
                     QStringList{QStringLiteral("稅類")});
            QCOMPARE(fbtest::Column(
                         *tra, QStringLiteral(
                                   "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A "
                                   "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = "
                                   "A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = "
                                   "CURRENT_CONNECTION")),
                     QStringList{QStringLiteral("BIG_5")});
        });
        // In the row where the file was deleted, opening it succeeds only if the second attach
        // wrote it anew.
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so the file holds the bare name with no line end.
        QCOMPARE(file.readAll(), QByteArray("BIG_5"));
    }

    void pathWithChineseCharacters() {
        // Both the folder and the file name have characters outside ASCII, and the folder has a
        // blank as well, so the path must survive its conversion whole both when creating and when
        // attaching.
        const QString folder = FDir->filePath(QStringLiteral("資料 15"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/稅類.fdb");
        FB_TRY({
            CreateFirebirdDatabase(fbtest::EmbeddedParams(path), QStringLiteral("BIG_5"));
            QVERIFY(QFileInfo::exists(path));
            QVERIFY(db::Driver::Create(QStringLiteral("Firebird"))
                        ->Attach(fbtest::EmbeddedParams(path))
                        ->Connected());
        });
    }
};

// The guiless form sets up an application object without a display, which is enough for waiting
// and for running isql. The moc include after it is needed because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFbDriver)
#include "tst_fbdriver.moc"
