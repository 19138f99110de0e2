// Opening the window's data: the pipeline (connection, SQL dataset, provider, client
// dataset holding every row) against a raw fetch-all loop over the client library,
// for 10,000, 100,000 and 1,000,000 categories. Each measurement runs in a child
// process of its own, so each peak memory figure is that run's alone; runs alternate
// between the two and the best time and the median peak count.
//
//   bench_fetch [ROWS...]        default: 10000 100000 1000000
//
// Targets: time at most 1.25x the raw loop's, peak memory at most 1.5x.

#include "BenchKit.h"
#include "RawFirebird.h"

#include <QStringList>

namespace {

constexpr int kRuns = 5;

// Processor seconds of the whole process (the engine's threads included).
double ProcessCpu() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Child: opens `path` one way and prints "seconds peakKb startKb rows cpuSeconds".
int Child(const QString& mode, const QString& path) {
    bench::PrepareProcess();
    const long startKb = bench::StatusKb("VmRSS");
    const double t0 = bench::Now();
    const double c0 = ProcessCpu();
    int64_t rows = 0;
    std::unique_ptr<bench::Pipeline> pipe;
    if (mode == QLatin1String("raw")) {
        rows = rawfb::FetchAll(path, bench::kSelect).rows;
    } else {
        pipe = std::make_unique<bench::Pipeline>(path);
        pipe->Open();
        rows = pipe->cds->RecordCount();
    }
    const double seconds = bench::Now() - t0;
    const double cpu = ProcessCpu() - c0;
    std::printf("%.6f %ld %ld %lld %.6f\n", seconds, bench::StatusKb("VmHWM"), startKb,
                (long long)rows, cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child")) return Child(args.value(1), args.value(2));

    bench::PrepareProcess();
    QList<int> sizes;
    for (const QString& a : args)
        sizes << a.toInt();
    if (sizes.isEmpty()) sizes = {10000, 100000, 1000000};

    std::printf("open-and-fetch-all: pipeline vs raw fbclient loop (%d runs each, alternating)\n",
                kRuns);
    std::printf("%9s | %9s %9s %6s | %9s %9s %6s | %9s %9s %6s\n", "rows", "raw s", "pipe s",
                "time", "raw MB", "pipe MB", "peak", "raw +MB", "pipe +MB", "growth");
    for (int n : sizes) {
        const QString path = bench::Database(n);
        QList<double> rawT, pipeT, rawPeak, pipePeak, rawGrow, pipeGrow, rawCpu, pipeCpu;
        bench::RunChild({"--child", "raw", path}); // warm the file cache
        for (int r = 0; r < kRuns; ++r) {
            for (const char* mode : {"raw", "pipeline"}) {
                const QList<double> v = bench::RunChild({"--child", mode, path});
                if (int(v.value(3)) != n) {
                    std::fprintf(stderr, "%s read %d rows, not %d\n", mode, int(v.value(3)), n);
                    return 1;
                }
                const bool raw = mode[0] == 'r';
                (raw ? rawT : pipeT) << v[0];
                (raw ? rawCpu : pipeCpu) << v[4];
                (raw ? rawPeak : pipePeak) << v[1] / 1024.0;
                (raw ? rawGrow : pipeGrow) << (v[1] - v[2]) / 1024.0;
            }
        }
        const double rt = *std::min_element(rawT.begin(), rawT.end());
        const double pt = *std::min_element(pipeT.begin(), pipeT.end());
        const double rp = bench::Median(rawPeak), pp = bench::Median(pipePeak);
        const double rg = bench::Median(rawGrow), pg = bench::Median(pipeGrow);
        std::printf("%9d | %9.3f %9.3f %5.2fx | %9.1f %9.1f %5.2fx | %9.1f %9.1f %5.2fx\n", n, rt,
                    pt, pt / rt, rp, pp, pp / rp, rg, pg, pg / rg);
        const double rc = *std::min_element(rawCpu.begin(), rawCpu.end());
        const double pc = *std::min_element(pipeCpu.begin(), pipeCpu.end());
        std::printf("%9s   time %s (<= 1.25x), peak memory %s (<= 1.5x); processor time %.3f s vs "
                    "%.3f s: %.2fx\n",
                    "", bench::Verdict(pt / rt, 1.25), bench::Verdict(pp / rp, 1.5), rc, pc,
                    pc / rc);
        std::fflush(stdout);
    }
    return 0;
}
