// The program over a slow office network: every request/answer turn (round trip) and
// byte between the client library and the Firebird server, counted by a proxy on
// loopback (bench/NetProxy), with an optional delay per turn that makes each round
// trip as slow as a branch office's line.
//
// For 200, 10,000 and 100,000 categories: opening the window (the program's start-up
// up to the first row shown), the window's pipeline alone (attach, open, fetch all),
// a plain loop over the client library doing the same fetch, and an isql session
// reading the same table (the references). Then one save and one delete, each the
// first (statement prepared) and the next (statement kept), against a raw prepared
// UPDATE or DELETE in a transaction of its own. Ratios are the program's figure over
// isql's (start-up) or the raw loop's (save, delete).
//
//   bench_net [--delay MS] [--sizes 200,10000,100000] [--plain]
//
// --plain talks to the server unencrypted (a server started with FB_WIRECRYPT=Enabled),
// so that NETPROXY_TRACE=1 can show each turn's operation.
//
// MS is the delay each way (10 makes a 20 ms round trip); 0 by default. The server is
// the private test server (scripts/fbserver.sh) named by MORVANE_FB_SERVER
// (127.0.0.1/PORT), MORVANE_FB_USER, MORVANE_FB_PASSWORD and MORVANE_FB_DATADIR, as
// scripts/bench-net.sh sets them.

#include "BenchKit.h"
#include "BenchWindow.h"
#include "NetProxy.h"
#include "RawFirebird.h"

#include "app/FrmMorvane.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TDBEdit.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>

namespace {

struct Server {
    uint16_t port = 0;
    QString user, password, dataDir;
    bool plain = qEnvironmentVariableIsSet("MORVANE_BENCH_PLAIN");
};

Server FromEnvironment() {
    Server s;
    const QString address = qEnvironmentVariable("MORVANE_FB_SERVER");
    s.port = uint16_t(address.section(u'/', 1).toUInt());
    s.user = qEnvironmentVariable("MORVANE_FB_USER");
    s.password = qEnvironmentVariable("MORVANE_FB_PASSWORD");
    s.dataDir = qEnvironmentVariable("MORVANE_FB_DATADIR");
    if (!address.startsWith(QLatin1String("127.0.0.1/")) || s.port == 0 || s.dataDir.isEmpty()) {
        std::fprintf(stderr, "bench_net needs the private test server: run scripts/bench-net.sh\n");
        std::exit(2);
    }
    return s;
}

// The server's copy of the generated database of `rows` categories.
QString ServerDatabase(const Server& s, int rows) {
    const QString path = s.dataDir + QStringLiteral("/net-%1.fdb").arg(rows);
    if (!QFileInfo::exists(path)) {
        const QString master = bench::Database(rows);
        QFile::copy(master, path + QStringLiteral(".part"));
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    return path;
}

QString Through(const bench::NetProxy& proxy, const QString& path) {
    return QStringLiteral("127.0.0.1/%1:%2").arg(proxy.Port()).arg(path);
}

struct Row {
    bench::NetCounts n;
    double seconds = 0;
};

template <class Work> Row Count(bench::NetProxy& proxy, Work work) {
    proxy.Take();
    const double t0 = bench::Now();
    work();
    Row r;
    r.seconds = bench::Now() - t0;
    r.n = proxy.Take();
    return r;
}

void Print(const char* what, const Row& r, const Row* ref = nullptr) {
    std::printf("  %-34s %6ld turns %9.1f KB up %9.1f KB down %8.3f s", what, r.n.turns,
                r.n.bytesUp / 1024.0, r.n.bytesDown / 1024.0, r.seconds);
    if (ref && ref->n.turns > 0 && ref->n.bytesUp > 0)
        std::printf("   %.2fx turns %.2fx up", double(r.n.turns) / double(ref->n.turns),
                    double(r.n.bytesUp) / double(ref->n.bytesUp));
    std::printf("\n");
    std::fflush(stdout);
}

// An isql session reading the whole table through the proxy.
void Isql(const Server& s, const QString& database) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), s.user,
                                        QStringLiteral("-password"), s.password, database});
    p.write("select * from NTAX_ITEM order by TAX_ITEM_NO;\nquit;\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "isql failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
}

// Child: opens the window as the program does on `database` (already through a proxy
// of the parent's) and waits until it shows the first row; prints nothing.
int WindowChild(int argc, char** argv, const Server& s, const QString& database) {
    TApplication app(argc, argv);
    bench::PrepareProcess();
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/connections.ini");
    ntax::WriteQuenzaEntry(ini, database, s.user, s.password, QString());
    if (s.plain) {
        QFile f(ini);
        f.open(QIODevice::Append);
        f.write("WireCrypt=Disabled\n");
    }
    qputenv("MORVANE_CONNECTIONS", ini.toUtf8());
    bench::OpenWindow();
    // The parent counts up to here, then what the window does once shown (starting to
    // listen for other clerks' saves).
    std::printf("shown\n");
    std::fflush(stdout);
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin)) std::_Exit(1);
    // Until the window listens (or 10 s, when the database has no log).
    const double start = bench::Now();
    while (!FormMorvane->LiveUpdates() && bench::Now() - start < 10)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::_Exit(0);
}

// The window's start-up up to the first row shown, and what it does after.
std::pair<Row, Row> Window(bench::NetProxy& proxy, const QString& database) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proxy.Take();
    const double t0 = bench::Now();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), database});
    p.waitForStarted(-1);
    while (p.state() == QProcess::Running && !p.canReadLine())
        p.waitForReadyRead(100);
    Row shown, after;
    shown.seconds = bench::Now() - t0;
    shown.n = proxy.Take();
    p.write("go\n");
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "the window did not open\n");
        std::exit(1);
    }
    after.n = proxy.Take();
    return {shown, after};
}

bench::Pipeline* OpenPipeline(const Server& s, const QString& database) {
    auto* pipe = new bench::Pipeline(database);
    pipe->conn->SetParams(
        pipe->conn->Params().replaceInStrings(QStringLiteral("User_Name=SYSDBA"),
                                              QStringLiteral("User_Name=") + s.user)
        << QStringLiteral("Password=") + s.password
        << (s.plain ? QStringLiteral("WireCrypt=Disabled") : QString()));
    pipe->Open();
    return pipe;
}

void StartUp(bench::NetProxy& proxy, const Server& s, int rows) {
    const QString database = Through(proxy, ServerDatabase(s, rows));
    std::printf("Opening, %d categories\n", rows);
    const Row isql = Count(proxy, [&] { Isql(s, database); });
    Print("isql reads the table", isql);
    const Row raw = Count(proxy, [&] {
        if (rawfb::FetchAll(database, bench::kSelect).rows != rows) std::exit(1);
    });
    Print("client-library loop, fetch all", raw, &isql);
    // The first start on a database finds out its character set; later ones know it.
    for (const char* what : {"pipeline, first start", "pipeline: attach, open, fetch all"}) {
        std::unique_ptr<bench::Pipeline> pipe;
        const Row pipeline = Count(proxy, [&] { pipe.reset(OpenPipeline(s, database)); });
        if (pipe->cds->RecordCount() != rows) std::exit(1);
        pipe.reset();
        Print(what, pipeline, &isql);
    }
    const auto [shown, after] = Window(proxy, database);
    Print("window: program start to first row", shown, &isql);
    if (shown.n.turnsPerConnection.size() > 1)
        std::printf("    of which on the window's connection %ld, on the listener's (in parallel) "
                    "%ld\n",
                    shown.n.turnsPerConnection[0], shown.n.turnsPerConnection[1]);
    Print("  then starting to listen", after);
}

void SaveAndDelete(bench::NetProxy& proxy, const Server& s) {
    // A copy of its own each run: the saves and deletes change it.
    const QString path = s.dataDir + QStringLiteral("/net-save.fdb");
    QFile::remove(path);
    QFile::copy(ServerDatabase(s, 200), path);
    const QString database = Through(proxy, path);
    std::unique_ptr<bench::Pipeline> pipe(OpenPipeline(s, database));
    rawfb::Updater update(database, QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? "
                                                   "WHERE TAX_ITEM_NO = ?"));
    rawfb::Updater remove(database, QStringLiteral("DELETE FROM NTAX_ITEM WHERE TAX_ITEM_NO = ? "
                                                   "OR TAX_ITEM_NO = ?"));
    TClientDataSet* cds = pipe->cds;
    std::printf("Saving and deleting one category\n");
    const auto save = [&](int n) {
        return Count(proxy, [&] {
            cds->Edit();
            pipe->fields[1]->SetAsString(QStringLiteral("網路更新%1").arg(n));
            cds->Post();
            if (cds->ChangeCount() != 0) std::exit(1);
        });
    };
    const auto rawSave = [&](int row) {
        return Count(proxy, [&] {
            update.Run("raw", QStringLiteral("G%1").arg(row, 9, 10, QLatin1Char('0')).toUtf8());
        });
    };
    cds->Last();
    const Row rawFirst = rawSave(100);
    const Row rawNext = rawSave(101);
    Print("raw UPDATE + commit", rawFirst);
    Print("raw UPDATE + commit, again", rawNext);
    Print("first save (statement prepared)", save(1), &rawFirst);
    Print("next save (statement kept)", save(2), &rawNext);
    // Rows whose values are all there: the where-all statement is the same text for
    // both, so the second finds it prepared (a null value words it otherwise).
    const auto del = [&](const QString& code) {
        cds->First();
        while (!cds->Eof() && pipe->fields[0]->AsString().trimmed() != code)
            cds->Next();
        return Count(proxy, [&] {
            cds->Delete();
            if (cds->ChangeCount() != 0) std::exit(1);
        });
    };
    const auto rawDel = [&](int row) {
        const QByteArray code = QStringLiteral("G%1").arg(row, 9, 10, QLatin1Char('0')).toUtf8();
        return Count(proxy, [&] { remove.Run(code, code); });
    };
    const Row rawDelFirst = rawDel(50);
    Print("raw DELETE + commit", rawDelFirst);
    Print("first delete (statement prepared)", del(QStringLiteral("G000000111")), &rawDelFirst);
    Print("next delete (statement kept)", del(QStringLiteral("G000000113")), &rawDelFirst);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (QByteArrayView(argv[i]) == "--plain") qputenv("MORVANE_BENCH_PLAIN", "1");
    const Server server = FromEnvironment();
    if (argc == 3 && QByteArrayView(argv[1]) == "--window")
        return WindowChild(argc, argv, server, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    bench::PrepareProcess();
    int delay = 0;
    QList<int> sizes = {200, 10000, 100000};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (QByteArrayView(argv[i]) == "--plain") {
            qputenv("MORVANE_BENCH_PLAIN", "1"); // the window's child process too
            --i;
            continue;
        }
        if (QByteArrayView(argv[i]) == "--delay") delay = std::atoi(argv[i + 1]);
        if (QByteArrayView(argv[i]) == "--sizes") {
            sizes.clear();
            for (const QByteArray& n : QByteArray(argv[i + 1]).split(','))
                sizes << n.toInt();
        }
    }
    rawfb::SetLogin(server.user, server.password,
                    server.plain ? QStringLiteral("WireCrypt = Disabled") : QString());
    bench::NetProxy proxy(server.port, delay);
    std::printf("Through a counting proxy, %d ms each way (round trip %d ms)\n", delay, 2 * delay);
    for (int rows : sizes)
        StartUp(proxy, server, rows);
    SaveAndDelete(proxy, server);
    return 0;
}
