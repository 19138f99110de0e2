// Work beside the user-interface thread and its result brought back: a result comes
// back on the receiver's thread, a failure to its handler, nothing once the return
// point is closed; the program's end waits for running work only as long as it is told.

#include "platform/classes/TBackground.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

class TstBackground : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultComesBackOnTheReceiversThread() {
        QObject receiver;
        background::TReturnPoint back(&receiver);
        QThread* workedOn = nullptr;
        QThread* tookOn = nullptr;
        int result = 0;
        const auto task = background::Run<int>(
            back,
            [&] {
                workedOn = QThread::currentThread();
                return 42;
            },
            [&](int R) {
                tookOn = QThread::currentThread();
                result = R;
            });
        QVERIFY(task->WaitFor(5000));
        QTRY_COMPARE(result, 42);
        QVERIFY(workedOn != QThread::currentThread());
        QCOMPARE(tookOn, QThread::currentThread());
        QVERIFY(!task->Error());
    }

    void failureComesBackToItsHandler() {
        QObject receiver;
        background::TReturnPoint back(&receiver);
        QString said;
        bool took = false;
        background::Run<int>(
            back, []() -> int { throw std::runtime_error("no server"); }, [&](int) { took = true; },
            [&](std::exception_ptr E) {
                try {
                    std::rethrow_exception(E);
                } catch (const std::exception& e) {
                    said = QString::fromUtf8(e.what());
                }
            });
        QTRY_COMPARE(said, QStringLiteral("no server"));
        QVERIFY(!took);
    }

    // A receiver that goes (its point closed) gets nothing: neither what was on its
    // way already nor what comes later.
    void closedPointDeliversNothing_data() {
        QTest::addColumn<bool>("closedBeforeTheResult");
        QTest::newRow("closed while the work runs") << true;
        QTest::newRow("closed with the result on its way") << false;
    }
    void closedPointDeliversNothing() {
        QFETCH(bool, closedBeforeTheResult);
        QObject receiver;
        background::TReturnPoint back(&receiver);
        std::atomic<bool> release{false};
        bool took = false;
        const auto task = background::Run<int>(
            back,
            [&] {
                while (!release)
                    QThread::msleep(1);
                return 1;
            },
            [&](int) { took = true; });
        if (closedBeforeTheResult) back.Close();
        release = true;
        QVERIFY(task->WaitFor(5000)); // posted (or dropped), not run yet
        if (!closedBeforeTheResult) back.Close();
        QTest::qWait(50);
        QVERIFY(!took);
    }

    void settleWaitsAsLongAsItIsTold() {
        std::atomic<bool> release{false};
        const auto task = background::Start([&] {
            while (!release)
                QThread::msleep(1);
        });
        QVERIFY(!background::Settle(50));
        release = true;
        QVERIFY(background::Settle(5000));
        QVERIFY(task->Done());
    }
};

QTEST_GUILESS_MAIN(TstBackground)
#include "tst_background.moc"
