// Waits that answer and a program that ends, against the private test server.
//
// Cancel: the window open on a server database, the server frozen (SIGSTOP), a
// database call on the window's thread; the time from the click on the wait box's
// Cancel to the call's end. Each round runs in a child process of its own.
//
// Ending: the real program (--program, the build's morvane by default) on a server
// database, ended by SIGTERM (which closes its window at once); the time from the
// signal to the process gone, in four states: plain; the server stopped (the
// listener retries); the server frozen under the window's open connection (closing
// detaches); the server restarted and frozen, so that the listener's new
// attach waits for it.
//
//   bench_ending [--rounds 5] [--program PATH] [--only cancel|ending]
//
// Targets: Cancel ends the wait within 1 s; the process ends within 0.3 s.
// Needs MORVANE_FB_SERVER, MORVANE_FB_USER, MORVANE_FB_PASSWORD, MORVANE_FB_DATADIR,
// MORVANE_FB_STOP and MORVANE_FB_START (the private server of scripts/fbserver.sh).

#include "BenchKit.h"
#include "BenchWindow.h"

#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>

#include <signal.h>

namespace {

using Server = bench::TestServer;

Server FromEnvironment() {
    return bench::ServerFromEnvironment("bench_ending");
}

// The server's process, from its folder (scripts/fbserver.sh keeps server.pid there).
pid_t ServerPid(const Server& s) {
    QFile f(QDir(s.dataDir).absoluteFilePath(QStringLiteral("../server.pid")));
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
}

void RunServerCommand(const char* Name) {
    QProcess::execute(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), qEnvironmentVariable(Name)});
}

// A copy of the generated database on the server, and a connection file naming it.
QString PrepareDatabase(const Server& s, const QString& Folder) {
    const QString path = s.dataDir + QStringLiteral("/ending.fdb");
    QFile::remove(path);
    QFile::copy(bench::Database(1000), path);
    const QString ini = Folder + QStringLiteral("/connections.ini");
    ntax::WriteQuenzaEntry(ini, s.address + u':' + path, s.user, s.password, QString());
    return ini;
}

// Child: prints the ms from the click on Cancel to the call's end.
int CancelChild(int argc, char** argv) {
    TApplication app(argc, argv);
    bench::PrepareProcess();
    const Server s = FromEnvironment();
    QTemporaryDir dir;
    qputenv("MORVANE_CONNECTIONS", PrepareDatabase(s, dir.path()).toUtf8());
    bench::OpenWindow();
    while (!FormMorvane->LiveUpdates())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const pid_t server = ServerPid(s);
    ::kill(server, SIGSTOP);
    double clicked = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (clicked > 0) return;
        QWidget* box = QApplication::activeModalWidget();
        auto* cancel = box ? box->findChild<QPushButton*>(QStringLiteral("cancel")) : nullptr;
        if (!cancel || !cancel->isEnabled()) return;
        clicked = bench::Now();
        cancel->click();
    });
    look.start(10);
    try {
        auto tr = FormMorvane->SQLConnection1->StartTransaction();
        auto c = tr->Open(QStringLiteral("SELECT COUNT(*) FROM NTAX_ITEM"), {});
        c->Fetch();
    } catch (const std::exception&) {
    }
    const double ended = bench::Now();
    ::kill(server, SIGCONT);
    std::printf("%.1f\n", clicked > 0 ? (ended - clicked) * 1e3 : -1.0);
    std::fflush(stdout);
    std::_Exit(0);
}

enum class TState { Plain, ServerStopped, ServerFrozen, FrozenUnderWindow };

// The ms from SIGTERM to the program gone, in State.
double EndingRound(const QString& Program, const QString& Ini, TState State, const Server& s) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MORVANE_CONNECTIONS"), Ini);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(Program, {});
    if (!p.waitForStarted(10000) || p.waitForFinished(3000)) return -1; // up and listening
    pid_t frozen = 0;
    if (State == TState::FrozenUnderWindow) {
        frozen = ServerPid(s);
        ::kill(frozen, SIGSTOP);
    } else if (State != TState::Plain) {
        RunServerCommand("MORVANE_FB_STOP");
        QThread::msleep(1000); // the listener found its connection gone
    }
    if (State == TState::ServerFrozen) {
        RunServerCommand("MORVANE_FB_START");
        frozen = ServerPid(s);
        ::kill(frozen, SIGSTOP);
        QThread::msleep(3200); // the listener's retry has begun, and waits for the server
    }
    QElapsedTimer t;
    t.start();
    ::kill(pid_t(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(10000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (frozen) ::kill(frozen, SIGCONT);
    if (State == TState::ServerStopped) RunServerCommand("MORVANE_FB_START");
    if (!ended) p.kill();
    return ended ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && QByteArrayView(argv[1]) == "--cancel-child") return CancelChild(argc, argv);
    QCoreApplication app(argc, argv);
    bench::PrepareProcess();
    const Server s = FromEnvironment();
    int rounds = 5;
    QString program = QStringLiteral(MORVANE_PATH), only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArrayView(argv[i]) == "--rounds") rounds = std::atoi(argv[i + 1]);
        if (QByteArrayView(argv[i]) == "--program") program = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArrayView(argv[i]) == "--only") only = QString::fromLatin1(argv[i + 1]);
    }
    if (only.isEmpty() || only == QLatin1String("cancel")) {
        QList<double> ms;
        for (int r = 0; r < rounds; ++r)
            ms << bench::RunChild({QStringLiteral("--cancel-child")}).value(0);
        std::sort(ms.begin(), ms.end());
        QStringList all;
        for (double m : ms)
            all << QString::number(m, 'f', 0);
        std::printf("Cancel against a frozen server, click to the call's end: median %.0f ms, "
                    "worst %.0f ms %s (<= 1000 ms) [%s]\n",
                    bench::Median(ms), ms.last(), bench::Verdict(ms.last(), 1000),
                    qPrintable(all.join(u' ')));
        std::fflush(stdout);
    }
    if (only.isEmpty() || only == QLatin1String("ending")) {
        QTemporaryDir dir;
        const QString ini = PrepareDatabase(s, dir.path());
        const std::pair<TState, const char*> states[] = {
            {TState::Plain, "plain"},
            {TState::ServerStopped, "server stopped, the listener retrying"},
            {TState::ServerFrozen, "server restarted and frozen, the listener attaching"},
            {TState::FrozenUnderWindow, "server frozen under the window's own connection"}};
        std::printf("The program ended by SIGTERM (%s), signal to process gone:\n",
                    qPrintable(program));
        for (const auto& [state, name] : states) {
            QList<double> ms;
            for (int r = 0; r < rounds; ++r)
                ms << EndingRound(program, ini, state, s);
            std::sort(ms.begin(), ms.end());
            QStringList all;
            for (double m : ms)
                all << QString::number(m, 'f', 0);
            std::printf("  %-52s median %5.0f ms, worst %5.0f ms %s (<= 300 ms) [%s]\n", name,
                        bench::Median(ms), ms.last(), bench::Verdict(ms.last(), 300),
                        qPrintable(all.join(u' ')));
            std::fflush(stdout);
        }
    }
    return 0;
}
