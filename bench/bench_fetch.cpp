// Opening the window's data: the pipeline (connection, SQL dataset, provider, client
// dataset holding every row) against two raw fetch-all loops over the client library
// on a BIG_5 database, for 10,000, 100,000 and 1,000,000 categories:
//   compact  the reference: UTF-8 connection, rows packed compactly (RawFirebird.h);
//   raw      the first loop: UTF-8 connection, each value whole in one growing arena.
// Each measurement runs in a child process of its own, so each peak memory figure is
// that run's alone; runs alternate between the three, the best time and the median
// peak count.
//
//   bench_fetch [ROWS...]        default: 10000 100000 1000000
//
// Targets: against the compact loop, time at most 0.75x and peak memory at most 1.15x;
// against the first loop, time at most 1.25x and peak memory at most 1.5x.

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
    } else if (mode == QLatin1String("compact")) {
        rows = rawfb::FetchAllCompact(path, bench::kSelect).rows;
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

    std::printf("open-and-fetch-all: pipeline vs the compact UTF-8 loop and the first raw loop "
                "(%d runs each, alternating)\n",
                kRuns);
    std::printf("%9s | %9s %9s %9s | %8s %8s | %9s %9s %9s | %8s %8s\n", "rows", "compact s",
                "raw s", "pipe s", "/compact", "/raw", "compactMB", "raw MB", "pipe MB", "/compact",
                "/raw");
    const char* modes[] = {"compact", "raw", "pipeline"};
    for (int n : sizes) {
        const QString path = bench::Database(n);
        QList<double> time[3], peak[3], grow[3], cpu[3];
        bench::RunChild({"--child", "raw", path}); // warm the file cache
        for (int r = 0; r < kRuns; ++r) {
            for (int m = 0; m < 3; ++m) {
                const QList<double> v = bench::RunChild({"--child", modes[m], path});
                if (int(v.value(3)) != n) {
                    std::fprintf(stderr, "%s read %d rows, not %d\n", modes[m], int(v.value(3)), n);
                    return 1;
                }
                time[m] << v[0];
                cpu[m] << v[4];
                peak[m] << v[1] / 1024.0;
                grow[m] << (v[1] - v[2]) / 1024.0;
            }
        }
        double t[3], p[3], g[3], c[3];
        for (int m = 0; m < 3; ++m) {
            t[m] = *std::min_element(time[m].begin(), time[m].end());
            c[m] = *std::min_element(cpu[m].begin(), cpu[m].end());
            p[m] = bench::Median(peak[m]);
            g[m] = bench::Median(grow[m]);
        }
        std::printf("%9d | %9.3f %9.3f %9.3f | %7.2fx %7.2fx | %9.1f %9.1f %9.1f | %7.2fx %7.2fx\n",
                    n, t[0], t[1], t[2], t[2] / t[0], t[2] / t[1], p[0], p[1], p[2], p[2] / p[0],
                    p[2] / p[1]);
        std::printf("%9s   vs compact: time %s (<= 0.75x), peak %s (<= 1.15x); vs raw: time %s "
                    "(<= 1.25x), peak %s (<= 1.5x)\n",
                    "", bench::Verdict(t[2] / t[0], 0.75), bench::Verdict(p[2] / p[0], 1.15),
                    bench::Verdict(t[2] / t[1], 1.25), bench::Verdict(p[2] / p[1], 1.5));
        std::printf("%9s   growth over the start: compact %.1f MB, raw %.1f MB, pipeline %.1f MB "
                    "(%.0f / %.0f / %.0f B a row); processor s %.3f / %.3f / %.3f\n",
                    "", g[0], g[1], g[2], g[0] * 1048576 / n, g[1] * 1048576 / n,
                    g[2] * 1048576 / n, c[0], c[1], c[2]);
        std::fflush(stdout);
    }
    return 0;
}
