#pragma once
// Shared by the benchmarks: databases of N generated categories (made once and kept
// in $MORVANE_BENCH_DIR, default /tmp/morvane-bench-<uid>), the window's pipeline on
// one of them, clocks and memory readings, and running one measurement in a child
// process of its own so that its peak memory is its own.

#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSQLConnection.h"
#include "platform/data/TSQLDataSet.h"
#include "platform/firebird/FirebirdDriver.h"
#include "tools/NtaxDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include <unistd.h>

namespace bench {

inline const QString kSelect = QStringLiteral("select * from NTAX_ITEM\r\norder By TAX_ITEM_NO");

// The private test server a benchmark runs against (scripts/fbserver.sh), from the
// variables scripts/bench-net.sh exports; Bench names the benchmark in the complaint
// when they are missing (and the process ends).
struct TestServer {
    QString address, user, password, dataDir;
};
inline TestServer ServerFromEnvironment(const char* Bench) {
    TestServer s{qEnvironmentVariable("MORVANE_FB_SERVER"), qEnvironmentVariable("MORVANE_FB_USER"),
                 qEnvironmentVariable("MORVANE_FB_PASSWORD"),
                 qEnvironmentVariable("MORVANE_FB_DATADIR")};
    if (s.address.isEmpty() || s.dataDir.isEmpty()) {
        std::fprintf(
            stderr, "%s needs the private test server: run MORVANE_BENCH=%s scripts/bench-net.sh\n",
            Bench, Bench);
        std::exit(2);
    }
    return s;
}

inline double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor seconds this thread has used: unlike the wall clock, not counting the
// time other processes on a busy machine take from it.
inline double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Kilobytes from /proc/self/status: "VmHWM" (peak) or "VmRSS" (now).
inline long StatusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The same lock folder for the raw loops as the driver uses, so both run alike.
inline void PrepareProcess() {
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        const QString dir = QStringLiteral("/tmp/morvane-firebird-%1").arg(getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    }
    RegisterFirebirdDriver();
}

inline QString BenchDir() {
    QString dir = qEnvironmentVariable("MORVANE_BENCH_DIR");
    if (dir.isEmpty()) dir = QStringLiteral("/tmp/morvane-bench-%1").arg(getuid());
    QDir().mkpath(dir);
    return dir;
}

inline db::ConnectParams Params(const QString& path) {
    db::ConnectParams p;
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    return p;
}

// A database with `rows` generated categories, made on first use and kept.
inline QString Database(int rows, const QString& tag = QStringLiteral("ntax")) {
    const QString path = BenchDir() + QStringLiteral("/%1-%2.fdb").arg(tag).arg(rows);
    const QString done = path + QStringLiteral(".complete");
    if (QFileInfo::exists(path) && QFileInfo::exists(done)) return path;
    QFile::remove(path);
    std::fprintf(stderr, "making %s (%d categories)...\n", qPrintable(path), rows);
    {
        auto att = ntax::CreateDatabase(Params(path));
        ntax::InsertGenerated(*att, rows);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return path;
}

// The window's pipeline over `path`, not opened yet.
struct Pipeline {
    std::unique_ptr<TComponent> form = std::make_unique<TComponent>();
    TSQLConnection* conn = new TSQLConnection(form.get());
    TSQLDataSet* sql = new TSQLDataSet(form.get());
    TDataSetProvider* dsp = new TDataSetProvider(form.get());
    TClientDataSet* cds = new TClientDataSet(form.get());
    TDataSource* ds = new TDataSource(form.get());
    std::vector<TStringField*> fields;

    explicit Pipeline(const QString& path) {
        cds->SetKeyField(QStringLiteral("TAX_ITEM_NO"));
        conn->SetName(QStringLiteral("SQLConnection1"));
        conn->SetDriverName(QStringLiteral("Interbase"));
        conn->SetLoginPrompt(false);
        conn->SetParams({QStringLiteral("DriverName=Interbase"), QStringLiteral("Database=") + path,
                         QStringLiteral("User_Name=SYSDBA"), QStringLiteral("SQLDialect=3"),
                         QStringLiteral("WaitOnLocks=True"), QStringLiteral("CommitRetain=False"),
                         QStringLiteral("Interbase TransIsolation=ReadCommited"),
                         QStringLiteral("Trim Char=False")});
        sql->SetName(QStringLiteral("SQL_TaxItem"));
        sql->SetSQLConnection(conn);
        sql->SetCommandText(kSelect);
        dsp->SetName(QStringLiteral("DSP_TaxItem"));
        dsp->SetDataSet(sql);
        dsp->SetOptions(TDataSetProvider::poAllowCommandText);
        cds->SetName(QStringLiteral("CDS_TaxItem"));
        cds->SetProviderName(QStringLiteral("DSP_TaxItem"));
        static const int sizes[] = {10, 30, 10, 30, 2, 10, 30, 2};
        for (int i = 0; i < 8; ++i) {
            auto* f = new TStringField(form.get());
            f->SetFieldName(ntax::Columns().at(i));
            f->SetSize(sizes[i]);
            f->SetRequired(i == 0 || i == 2 || i == 5);
            f->SetDataSet(cds);
            fields.push_back(f);
        }
        cds->AfterPost = [this](TDataSet*) { cds->ApplyUpdates(0); };
        cds->AfterDelete = [this](TDataSet*) { cds->ApplyUpdates(0); };
        cds->AfterCancel = [this](TDataSet*) { cds->CancelUpdates(); };
        ds->SetDataSet(cds);
    }
    void Open() {
        conn->Open();
        cds->Open();
    }
};

// Runs this program again with `args` and returns the numbers its last output line
// holds.
inline QList<double> RunChild(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(args.join(' ')));
        std::exit(1);
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    QList<double> numbers;
    for (const QByteArray& n : lines.last().split(' '))
        numbers << n.toDouble();
    return numbers;
}

inline double Median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty()    ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline const char* Verdict(double ratio, double limit) {
    return ratio <= limit ? "ok" : "OVER";
}

} // namespace bench
