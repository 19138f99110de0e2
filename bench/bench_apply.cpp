// Saving one edited category: the window's path (Edit, a new name, Post, and the
// after-post handler applying the change as one UPDATE located by every column in a
// transaction of its own, then reading the row again) against a raw loop running a
// prepared, parameterized UPDATE located by the code, each in its own transaction,
// over the same client library.
// Rounds alternate between the two; the median round counts.
//
//   bench_apply [OPS_PER_ROUND [CATEGORIES]]    defaults 200 and 10000
//
// Targets: at most 1.1x the raw UPDATE plus commit with forced writes, 1.3x without,
// and the same per save at 10,000 and at 1,000,000 categories (within 10%).

#include "BenchKit.h"
#include "RawFirebird.h"

#include "app/CategoryWork.h"

namespace {
int kRows = 10000;
constexpr int kRounds = 7;
} // namespace

namespace {

struct Figures {
    double raw, pipeline;
};

// Median seconds per operation of each side over `path`.
Figures Measure(const QString& path, int ops) {
    bench::Pipeline pipe(path);
    // As the window saves: through the clerk's work, which reads the saved row again.
    TCategoryWork work(pipe.cds, {});
    pipe.cds->AfterPost = [&work](TDataSet*) { work.Apply(); };
    pipe.Open();
    rawfb::Updater raw(
        path, QStringLiteral("UPDATE NTAX_ITEM SET TAX_ITEM_NAME = ? WHERE TAX_ITEM_NO = ?"));
    TClientDataSet* cds = pipe.cds;

    // Each side changes rows no earlier round changed (a row's first update costs the
    // same everywhere, later ones add back versions), the window from the first row
    // on, the raw loop from the middle on, so neither finds the other's change.
    QList<double> rawPerOp, pipePerOp;
    cds->First();
    int serial = 0;
    for (int round = 0; round < kRounds; ++round) {
        double t0 = bench::Now();
        for (int i = 0; i < ops; ++i) {
            const int row = kRows / 2 + (serial + i) % (kRows / 2) + 1;
            const QByteArray code =
                QStringLiteral("G%1").arg(row, 9, 10, QLatin1Char('0')).toUtf8();
            if (raw.Run(QStringLiteral("原始更新%1").arg(serial + i).toUtf8(), code) != 1) {
                std::fprintf(stderr, "raw update missed %s\n", code.constData());
                std::exit(1);
            }
        }
        rawPerOp << (bench::Now() - t0) / ops;

        t0 = bench::Now();
        for (int i = 0; i < ops; ++i) {
            cds->Edit();
            pipe.fields[1]->SetAsString(QStringLiteral("視窗更新%1").arg(serial + i));
            cds->Post(); // the after-post handler applies it
            cds->Next();
        }
        pipePerOp << (bench::Now() - t0) / ops;
        if (cds->ChangeCount() != 0) {
            std::fprintf(stderr, "changes left pending\n");
            std::exit(1);
        }
        serial += ops;
    }
    return {bench::Median(rawPerOp), bench::Median(pipePerOp)};
}

void Report(const char* what, const Figures& f, double limit) {
    const double ratio = f.pipeline / f.raw;
    std::printf("  %-40s raw %7.3f ms/op, pipeline %7.3f ms/op: %.2fx  %s (<= %.1fx)\n", what,
                f.raw * 1e3, f.pipeline * 1e3, ratio, bench::Verdict(ratio, limit), limit);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 2) kRows = std::max(1000, std::atoi(argv[2]));
    const int ops = std::min(argc > 1 ? std::atoi(argv[1]) : 200, kRows / 2 / kRounds);
    bench::PrepareProcess();
    // A fresh copy each run: earlier runs' updates would leave back versions behind.
    const QString master = bench::Database(kRows, QStringLiteral("apply"));
    const QString path = bench::BenchDir() + QStringLiteral("/apply-run.fdb");

    std::printf("post+apply vs raw UPDATE+commit, %d categories (%d rounds of %d, median round)\n",
                kRows, kRounds, ops);
    QFile::remove(path);
    QFile::copy(master, path);
    Report("forced writes (as created; the real case)", Measure(path, ops), 1.1);
    QFile::remove(path);
    QFile::copy(master, path);
    rawfb::SetForcedWrites(path, false);
    Report("no forced writes (no disk wait)", Measure(path, ops), 1.3);
    QFile::remove(path);
    return 0;
}
