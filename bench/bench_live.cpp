// Other clerks' saves, live: the time from another connection's commit to the changed
// row shown in the window, at 1,000 and 100,000 categories, and the longest the
// window's event loop stood still meanwhile (the largest gap of a 2 ms timer, less
// its 2 ms). Each size runs in a child process of its own with the whole window open
// on a database of the private test server; another thread commits one change of a
// random category's name every 300 ms. With --delay, the window's connections (its
// own and its listener's) run through a proxy that holds each burst that many ms each
// way (--delay 10: a 20 ms round trip); the other clerk's connection is direct.
//
//   bench_live [--sizes 1000,100000] [--changes 30] [--delay 10]
//
// With --memory N, the window stays idle while the other clerk saves 200 changes (the
// warm-up) and then N more, 30 ms apart; it prints the process's resident memory after
// the warm-up and at the end (each after giving freed memory back to the system).
//
//   bench_live --memory 1000 [--sizes 1000]
//
// Targets: under 1 s from commit to row at 100,000 categories; no stall over 50 ms.
// Run it as MORVANE_BENCH=bench_live scripts/bench-net.sh, which starts the server.

#include "BenchKit.h"
#include "BenchWindow.h"
#include "NetProxy.h"

#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <thread>

#include <malloc.h>

namespace {

using Server = bench::TestServer;

Server FromEnvironment() {
    return bench::ServerFromEnvironment("bench_live");
}

// A fresh copy of the generated database of `rows` categories on the server; its path.
QString ServerDatabase(const Server& s, int rows) {
    const QString path = s.dataDir + QStringLiteral("/live-%1.fdb").arg(rows);
    QFile::remove(path);
    QFile::copy(bench::Database(rows), path);
    return path;
}

uint16_t PortOf(const QString& Address) {
    return uint16_t(Address.section(u'/', 1).toUInt());
}

// The resident memory of this process in KB, after freed memory went back.
long ResidentKb() {
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

constexpr int kWarmUp = 200;

QString Code(int k) {
    return QStringLiteral("G%1").arg(k, 9, 10, QLatin1Char('0'));
}

// Child: prints "median_ms worst_ms stall_ms", or with Memory "warm_kb end_kb".
int Child(int argc, char** argv, int rows, int changes, int delayMs, bool Memory) {
    TApplication app(argc, argv);
    bench::PrepareProcess();
    const Server s = FromEnvironment();
    const QString path = ServerDatabase(s, rows);
    const QString database = s.address + u':' + path;
    // The window's line: through the proxy when it is a slow one.
    std::unique_ptr<bench::NetProxy> proxy;
    QString windowDatabase = database;
    if (delayMs > 0) {
        proxy = std::make_unique<bench::NetProxy>(PortOf(s.address), delayMs);
        windowDatabase = QStringLiteral("127.0.0.1/%1:%2").arg(proxy->Port()).arg(path);
    }
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/connections.ini");
    ntax::WriteQuenzaEntry(ini, windowDatabase, s.user, s.password, QString());
    qputenv("MORVANE_CONNECTIONS", ini.toUtf8());
    bench::OpenWindow();
    QWidget* w = FormMorvane->Widget();
    while (!FormMorvane->LiveUpdates())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    TClientDataSet* cds = FormMorvane->CDS_TaxItem;
    const TField* name = FormMorvane->CDS_TaxItemTAX_ITEM_NAME;

    // The event loop's pulse: the largest gap between two ticks.
    double lastTick = bench::Now(), worstGap = 0;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const double now = bench::Now();
        worstGap = std::max(worstGap, now - lastTick);
        lastTick = now;
    });

    // The other clerk, on a thread and a connection of its own.
    if (Memory) changes += kWarmUp;
    const int apartMs = Memory ? 30 : 300;
    std::vector<int> picked(size_t(changes), 0);
    for (size_t i = 0; i < picked.size(); ++i)
        picked[i] = Memory ? 1 + int((i * 7919) % size_t(rows)) // apart: each one is seen
                           : 1 + int(QRandomGenerator::global()->bounded(rows));
    std::vector<std::atomic<double>> committedAt(static_cast<size_t>(changes));
    for (auto& t : committedAt)
        t = 0;
    db::ConnectParams cp = TSQLConnection::ConnectParamsFrom(
        {QStringLiteral("Database=") + database, QStringLiteral("User_Name=") + s.user,
         QStringLiteral("Password=") + s.password});
    std::thread other([&] {
        auto att = db::Driver::Create(QStringLiteral("Interbase"))->Attach(cp);
        for (int i = 0; i < changes; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(apartMs));
            auto tr = att->StartTransaction();
            tr->Execute(QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE "
                                       "TAX_ITEM_NO = ?"),
                        {db::Param::Text(QStringLiteral("即時%1").arg(i)),
                         db::Param::Text(Code(picked[size_t(i)]))});
            tr->Commit();
            committedAt[size_t(i)] = bench::Now();
        }
        att->Detach();
    });

    lastTick = bench::Now();
    pulse.start(2);
    QList<double> latency;
    long warmKb = 0;
    for (int i = 0; i < changes; ++i) {
        if (Memory && i == kWarmUp) warmKb = ResidentKb();
        const QString expected = QStringLiteral("即時%1").arg(i);
        const int row = picked[size_t(i)] - 1; // codes are G000000001 on, in order
        const double start = bench::Now();
        while (cds->FieldValueAt(row, name).toString().trimmed() != expected) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (bench::Now() - start > 20) {
                std::fprintf(stderr, "change %d never shown\n", i);
                std::_Exit(1);
            }
        }
        w->repaint(); // shown: the grid painted with it
        latency << (bench::Now() - committedAt[size_t(i)]) * 1e3;
    }
    pulse.stop();
    other.join();
    std::sort(latency.begin(), latency.end());
    if (Memory) {
        // Idle for a moment: what the last saves left behind settles.
        const double until = bench::Now() + 1;
        while (bench::Now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::printf("%ld %ld\n", warmKb, ResidentKb());
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::printf("%.1f %.1f %.1f\n", bench::Median(latency), latency.last(),
                std::max(0.0, worstGap * 1e3 - 2));
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 6 && QByteArrayView(argv[1]) == "--child")
        return Child(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]) != 0);
    QCoreApplication app(argc, argv);
    bench::PrepareProcess();
    FromEnvironment();
    QList<int> sizes = {1000, 100000};
    int changes = 30, delay = 0, memory = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArrayView(argv[i]) == "--changes") changes = std::atoi(argv[i + 1]);
        if (QByteArrayView(argv[i]) == "--delay") delay = std::atoi(argv[i + 1]);
        if (QByteArrayView(argv[i]) == "--memory") memory = std::atoi(argv[i + 1]);
        if (QByteArrayView(argv[i]) == "--sizes") {
            sizes.clear();
            for (const QByteArray& n : QByteArray(argv[i + 1]).split(','))
                sizes << n.toInt();
        }
    }
    if (memory > 0) {
        std::printf("An idle window's resident memory over another clerk's saves (%d to warm up, "
                    "then %d, 30 ms apart; the window's line %d ms each way)\n",
                    kWarmUp, memory, delay);
        for (int rows : sizes) {
            const QList<double> v = bench::RunChild({QStringLiteral("--child"),
                                                     QString::number(rows), QString::number(memory),
                                                     QString::number(delay), QStringLiteral("1")});
            const double grown = v.value(1) - v.value(0);
            std::printf("  %7d categories: %.0f KB after the warm-up, %.0f KB after %d more; "
                        "grown %.0f KB (%.1f KB a save) %s (<= 2048 KB)\n",
                        rows, v.value(0), v.value(1), memory, grown, grown / memory,
                        bench::Verdict(grown, 2048));
            std::fflush(stdout);
        }
        return 0;
    }
    std::printf("Another clerk's commit to the row shown (%d changes, 300 ms apart; the "
                "window's line %d ms each way)\n",
                changes, delay);
    for (int rows : sizes) {
        const QList<double> v = bench::RunChild({QStringLiteral("--child"), QString::number(rows),
                                                 QString::number(changes), QString::number(delay),
                                                 QStringLiteral("0")});
        std::printf("  %7d categories: median %6.1f ms, worst %6.1f ms %s (< 1000 ms); longest "
                    "stall %5.1f ms %s (<= 50 ms)\n",
                    rows, v.value(0), v.value(1), bench::Verdict(v.value(1), 1000), v.value(2),
                    bench::Verdict(v.value(2), 50));
        std::fflush(stdout);
    }
    return 0;
}
