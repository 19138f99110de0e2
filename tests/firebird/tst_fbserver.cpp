// The Firebird driver against a real server on loopback: credentials, addresses,
// several users at once, and the server going away under an open connection.

#include "FbTestSupport.h"
#include "NetProxy.h"

#include <atomic>

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

using db::DbError;
using db::Param;
using fbtest::Column;
using fbtest::ExecCommit;

class TestFbServer : public QObject {
    Q_OBJECT

    db::ConnectParams FParams; // a fresh database on the server, created in init()

    // The test server's port, and this test's database through a proxy in front of it.
    static uint16_t ServerPort() {
        return uint16_t(qEnvironmentVariable("MORVANE_FB_SERVER").section(u'/', 1).toUInt());
    }
    db::ConnectParams Through(const bench::NetProxy& Proxy) const {
        db::ConnectParams p = FParams;
        p.database = QStringLiteral("127.0.0.1/%1:%2")
                         .arg(Proxy.Port())
                         .arg(FParams.database.section(u':', 1));
        return p;
    }

    std::unique_ptr<db::Attachment> Attach(const db::ConnectParams& p) {
        return db::Driver::Create(QStringLiteral("Interbase"))->Attach(p);
    }

private Q_SLOTS:
    void initTestCase() {
        SKIP_WITHOUT_SERVER();
        RegisterFirebirdDriver();
    }

    void init() {
        FParams = fbtest::ServerParams();
        FB_TRY({
            auto att = CreateFirebirdDatabase(FParams, QStringLiteral("BIG_5"));
            ExecCommit(*att, QStringLiteral("CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, "
                                            "C10 CHAR(10), W VARCHAR(30))"));
            ExecCommit(*att, QStringLiteral("INSERT INTO T (K, C10, W) VALUES (1, ?, 'one')"),
                       {Param::Text(QStringLiteral("稅類"))});
        });
    }

    void cleanup() {
        // The server stopped by a test must be back for the next one.
        if (qEnvironmentVariableIsSet("MORVANE_FB_START"))
            fbtest::RunServerCommand("MORVANE_FB_START");
    }

    void charValuesHaveTheirDeclaredLengthOverTheNetwork() {
        FB_TRY({
            auto att = Attach(FParams);
            auto tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT C10 FROM T")),
                     QStringList{QStringLiteral("稅類        ")});
        });
    }

    void wrongCredentialsAreALoginError_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << QString() << QStringLiteral("Not-The-Pw-481");
        QTest::newRow("unknown user")
            << QStringLiteral("NOBODY_HERE") << QStringLiteral("Pw-Secret-77");
        QTest::newRow("no password") << QString() << QString();
    }
    void wrongCredentialsAreALoginError() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        db::ConnectParams p = FParams;
        if (!user.isEmpty()) p.user = user;
        p.password = password;
        try {
            Attach(p);
            QFAIL("attached with wrong credentials");
        } catch (const DbError& e) {
            QVERIFY2(e.kind == DbError::Kind::Login, fbtest::Describe(e).constData());
            if (!password.isEmpty()) QVERIFY2(!e.Message().contains(password), e.what());
            QVERIFY2(!e.Message().contains(FParams.password) || FParams.password.isEmpty(),
                     e.what());
        }
    }

    // A server that does not offer an encrypted wire (a second private server, set up
    // so) is refused while WireCrypt is Required, the default, with words that say so
    // and how to relax it; Enabled lets an old server in.
    void unencryptedServerIsRefusedByDefault() {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fbplain-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString script = QStringLiteral(MORVANE_FBSERVER_SCRIPT);
        const auto run = [&](const QStringList& Args, const QString& Crypt = QString()) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!Crypt.isEmpty()) env.insert(QStringLiteral("FB_WIRECRYPT"), Crypt);
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("/bin/sh"), QStringList{script} + Args);
            p.waitForFinished(60000);
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        const QString port = run({QStringLiteral("freeport"), QStringLiteral("3200")});
        const QString password = QStringLiteral("plain%1").arg(QCoreApplication::applicationPid());
        run({QStringLiteral("init"), dir.path(), port, password}, QStringLiteral("Disabled"));
        run({QStringLiteral("start"), dir.path()});
        const auto stop = qScopeGuard([&] { run({QStringLiteral("stop"), dir.path()}); });
        db::ConnectParams p;
        p.database = QStringLiteral("127.0.0.1/%1:%2/data/plain.fdb").arg(port, dir.path());
        p.user = QStringLiteral("SYSDBA");
        p.password = password;
        p.wireCrypt = db::ConnectParams::WireCrypt::Enabled;
        FB_TRY(CreateFirebirdDatabase(p, QStringLiteral("UTF8"))->Detach());
        p.wireCrypt = db::ConnectParams::WireCrypt::Required;
        try {
            Attach(p);
            QFAIL("attached to a server without encryption");
        } catch (const DbError& e) {
            QVERIFY2(e.Message().contains(QLatin1String("The database server does not offer an "
                                                        "encrypted connection")),
                     e.what());
            QVERIFY2(e.Message().contains(QLatin1String("WireCrypt=Enabled")), e.what());
        }
        p.wireCrypt = db::ConnectParams::WireCrypt::Enabled;
        FB_TRY(Attach(p)->Detach());
    }

    void missingFileOnTheServerIsNotFound() {
        db::ConnectParams p = FParams;
        p.database =
            qEnvironmentVariable("MORVANE_FB_SERVER") + QStringLiteral(":/nonexistent/none.fdb");
        try {
            Attach(p);
            QFAIL("attached to a missing file");
        } catch (const DbError& e) {
            QVERIFY2(e.kind == DbError::Kind::NotFound, fbtest::Describe(e).constData());
            QVERIFY2(!e.Message().contains(p.password) || p.password.isEmpty(), e.what());
        }
    }

    void updateOfARowAnotherUserHoldsIsAConflict() {
        db::ConnectParams p = FParams;
        p.waitOnLocks = false;
        std::unique_ptr<db::Attachment> first, second;
        FB_TRY({
            first = Attach(p);
            second = Attach(p);
        });
        auto holder = first->StartTransaction();
        FB_TRY(holder->Execute(QStringLiteral("UPDATE T SET W = 'first' WHERE K = 1"), {}));
        auto other = second->StartTransaction();
        try {
            other->Execute(QStringLiteral("UPDATE T SET W = 'second' WHERE K = 1"), {});
            QFAIL("the second update went through");
        } catch (const DbError& e) {
            QVERIFY2(e.kind == DbError::Kind::Locked, fbtest::Describe(e).constData());
        }
        other->Rollback();
        FB_TRY(holder->Commit());
        FB_TRY({
            auto tra = second->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT W FROM T")),
                     QStringList{QStringLiteral("first")});
        });
    }

    // The server goes away under an open connection: the next call fails at once with
    // DbError(Lost), nothing crashes when the objects are let go, and once the server is
    // back a new connection works.
    // Rows travel compressed unless the settings turn it off: CHAR columns go padded
    // to their length, which over a slow line costs more than anything else.
    void rowsTravelCompressedUnlessTurnedOff() {
        bench::NetProxy proxy(ServerPort());
        db::ConnectParams through = Through(proxy);
        using Read = std::pair<int, long>; // rows read, bytes from the server
        const auto bytesDown = [&](bool compressed) {
            through.wireCompression = compressed;
            proxy.Take();
            auto att = Attach(through);
            auto tra = att->StartTransaction();
            const int rows = Column(*tra, QStringLiteral("SELECT C10 FROM T")).size();
            tra->Commit();
            att->Detach();
            return Read{rows, proxy.Take().bytesDown};
        };
        FB_TRY({
            auto att = Attach(FParams);
            ExecCommit(*att, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 2; BEGIN "
                                            "WHILE (I <= 3000) DO BEGIN INSERT INTO T (K, C10) "
                                            "VALUES (:I, 'x'); I = I + 1; END END"));
            const Read off = bytesDown(false);
            const Read on = bytesDown(true);
            QCOMPARE(off.first, 3000);
            QCOMPARE(on.first, 3000);
            QVERIFY2(
                on.second * 3 < off.second,
                qPrintable(
                    QStringLiteral("%1 bytes compressed; not: %2").arg(on.second).arg(off.second)));
        });
    }

    // Listening for an event costs the network nothing while nothing happens: the
    // engine's first delivery (where the counts stand) and each event are answered with
    // one new request, never with a stream of requests and cancels. A commit that posts
    // the event fires once.
    void eventsAreAwaitedQuietly() {
        bench::NetProxy proxy(ServerPort());
        db::ConnectParams through = Through(proxy);
        FB_TRY({
            auto att = Attach(through);
            std::atomic<int> fired{0};
            auto subscription = att->Subscribe(QStringLiteral("E"), [&] { ++fired; });
            QVERIFY(subscription);
            const auto idleTurns = [&] {
                QTest::qWait(300); // the delivery in flight arrives
                proxy.Take();
                QTest::qWait(700);
                return proxy.Take().turns;
            };
            QCOMPARE(idleTurns(), 0L);
            QCOMPARE(fired.load(), 0);
            auto other = Attach(FParams);
            ExecCommit(*other, QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'E'; END"));
            QTRY_COMPARE(fired.load(), 1);
            QCOMPARE(idleTurns(), 0L);
            QCOMPARE(fired.load(), 1);
        });
    }

    // A subscription whose server went away says it no longer listens, so that its
    // owner can listen again once the server is back.
    void subscriptionKnowsItsServerWentAway() {
        SKIP_WITHOUT_SERVER_CONTROL();
        std::unique_ptr<db::Attachment> att;
        std::unique_ptr<db::EventSubscription> subscription;
        FB_TRY({
            att = Attach(FParams);
            subscription = att->Subscribe(QStringLiteral("E"), [] {});
        });
        QVERIFY(subscription);
        QTest::qWait(300);
        QVERIFY(subscription->Listening());
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_STOP"));
        QTRY_VERIFY_WITH_TIMEOUT(!subscription->Listening(), 30000);
        subscription.reset();
        att.reset();
        // Listening again once the server is back works as the first time did.
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
        std::atomic<int> fired{0};
        FB_TRY({
            att = Attach(FParams);
            subscription = att->Subscribe(QStringLiteral("E"), [&] { ++fired; });
            QTest::qWait(300);
            auto other = Attach(FParams);
            ExecCommit(*other, QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'E'; END"));
        });
        QTRY_COMPARE(fired.load(), 1);
        subscription.reset();
        FB_TRY(att->Detach());
    }

    void serverGoneUnderAnOpenConnection() {
        if (!qEnvironmentVariableIsSet("MORVANE_FB_STOP") ||
            !qEnvironmentVariableIsSet("MORVANE_FB_START"))
            QSKIP("MORVANE_FB_STOP/MORVANE_FB_START are not set");
        std::unique_ptr<db::Attachment> att;
        std::unique_ptr<db::Transaction> tra;
        FB_TRY({
            att = Attach(FParams);
            tra = att->StartTransaction();
            QCOMPARE(Column(*tra, QStringLiteral("SELECT COUNT(*) FROM T")),
                     QStringList{QStringLiteral("1")});
        });
        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_STOP"));

        QElapsedTimer clock;
        clock.start();
        try {
            tra->Execute(QStringLiteral("UPDATE T SET W = 'lost' WHERE K = 1"), {});
            tra->Commit();
            QFAIL("the update went through with the server stopped");
        } catch (const DbError& e) {
            QVERIFY2(e.kind == DbError::Kind::Lost, fbtest::Describe(e).constData());
        }
        QVERIFY2(clock.elapsed() < 30000, "the failure took too long to arrive");
        QVERIFY(!att->Connected());
        QVERIFY(!tra->Active());
        QVERIFY_THROWS_EXCEPTION(DbError, att->StartTransaction());
        tra->Rollback(); // nothing to undo any more; must not throw
        tra.reset();
        att.reset();

        QVERIFY(fbtest::RunServerCommand("MORVANE_FB_START"));
        FB_TRY({
            auto again = Attach(FParams);
            auto check = again->StartTransaction();
            QCOMPARE(Column(*check, QStringLiteral("SELECT W FROM T")),
                     QStringList{QStringLiteral("one")});
        });
    }
};

QTEST_GUILESS_MAIN(TestFbServer)
#include "tst_fbserver.moc"
