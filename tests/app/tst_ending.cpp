// The program ends, and ends soon, whatever it is doing: a termination signal while the
// start-up error box is open or while the window is open, and the display going away.
// It runs the real program in a process of its own, since ending is the point; after it
// has ended, its database opens again (the embedded engine's locks went with it).

#include "AppTestKit.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <signal.h>

using apptest::TestDatabase;

namespace {

// How long the program may take to end; the program's own deadline is shorter.
constexpr int kEndWithinMs = 6000;
// Enough for the program to be up (its window or its error box shown) on a busy machine.
constexpr int kSettleMs = 3000;

std::vector<apptest::Row> Categories() {
    return {{"01", "米糧雜糧", "4541-11", "米糧批發", "06", "4721-11", "米糧零售", "08"}};
}

} // namespace

class TstEnding : public QObject {
    Q_OBJECT

    // Starts the program; false when it is not running kSettleMs later.
    bool StartProgram(QProcess& Program, const QProcessEnvironment& Env) {
        Program.setProcessEnvironment(Env);
        Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Program.start(QStringLiteral(MORVANE_PATH), {});
        if (!Program.waitForStarted(10000)) return false;
        return !Program.waitForFinished(kSettleMs);
    }

    QProcessEnvironment Offscreen() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private Q_SLOTS:
    void initTestCase() { RegisterFirebirdDriver(); }

    // SIGTERM, SIGINT or SIGHUP: the program ends at once, whether its window is up or
    // the box reporting a failed start-up waits for an answer.
    void signalEndsTheProgram_data() {
        QTest::addColumn<bool>("startUpFails");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        // One exit status per signal, whatever the program was showing: 128 + its number.
        QTest::newRow("SIGTERM, start-up error box open") << true << int(SIGTERM) << 143;
        QTest::newRow("SIGINT, start-up error box open") << true << int(SIGINT) << 130;
        QTest::newRow("SIGTERM, window open") << false << int(SIGTERM) << 143;
        QTest::newRow("SIGHUP, window open") << false << int(SIGHUP) << 129;
    }
    void signalEndsTheProgram() {
        QFETCH(bool, startUpFails);
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        TestDatabase db(Categories());
        if (startUpFails) db.PointAtMissingDatabase();
        QProcess program;
        QVERIFY2(StartProgram(program, Offscreen()), "the program did not stay up");
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), signal);
        QVERIFY2(program.waitForFinished(kEndWithinMs), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        qInfo("ended %lld ms after the signal", qint64(clock.elapsed()));
        QCOMPARE(db.TrimmedRows().size(), Categories().size());
    }

    // The X display goes away under the open window: the program ends by itself.
    void lostDisplayEndsTheProgram() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) QSKIP("Xvfb is not installed");
        QProcess server;
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted(10000));
        QByteArray display;
        for (int i = 0; i < 100 && !display.endsWith('\n'); ++i) {
            server.waitForReadyRead(100);
            display += server.readAllStandardOutput();
        }
        QVERIFY2(display.endsWith('\n'), "Xvfb did not say its display");

        TestDatabase db(Categories());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"),
                   QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
        env.remove(QStringLiteral("XAUTHORITY"));
        QProcess program;
        QVERIFY2(StartProgram(program, env), "the program did not stay up");
        server.kill();
        server.waitForFinished();
        QVERIFY2(program.waitForFinished(kEndWithinMs), "the program did not end");
        QCOMPARE(db.TrimmedRows().size(), Categories().size());
    }
};

QTEST_GUILESS_MAIN(TstEnding)
#include "tst_ending.moc"
