// The find bar on 100,000 categories: what one keystroke costs, that is one search
// from the first category with the bar's own index (TCategoryIndex), which reads the
// rows once and again only when they change. The worst case is a text that matches
// nothing, which looks at every category's code and name; the target is under 20 ms
// per keystroke. The first keystroke, which reads the rows, is shown apart. Times
// are this thread's processor time, the median of several searches.
//
//   bench_find [ROWS]   default: 100000

#include "BenchKit.h"

#include "app/FindBar.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kRepeats = 7;
constexpr double kTargetMs = 20.0;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::PrepareProcess();
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    RegisterFirebirdDriver();
    bench::Pipeline p(bench::Database(rows));
    p.Open();
    std::printf("%d categories\n", p.cds->RecordCount());
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"code of the first category", QStringLiteral("G000000001")},
        {"code in the middle", QStringLiteral("G0000%1").arg(rows / 2, 5, 10, QLatin1Char('0'))},
        {"letter case aside", QStringLiteral("g00009")},
        {"nothing matches (every row looked at)", QStringLiteral("找不到的字")},
    };
    TCategoryIndex index;
    const double start = bench::ThreadCpu();
    index.Find(*p.cds, p.fields[0], p.fields[1], QStringLiteral("G"), 0, +1, true);
    std::printf("%-36s             %7.2f ms (once)\n", "first keystroke: the rows read",
                (bench::ThreadCpu() - start) * 1000.0);
    bool within = true;
    for (const auto& c : cases) {
        QList<double> ms;
        int found = -1;
        for (int i = 0; i < kRepeats; ++i) {
            const double begin = bench::ThreadCpu();
            found = index.Find(*p.cds, p.fields[0], p.fields[1], c.text, 0, +1, true);
            ms << (bench::ThreadCpu() - begin) * 1000.0;
        }
        const double median = bench::Median(ms);
        within = within && median < kTargetMs;
        std::printf("%-36s row %7d  %7.2f ms per keystroke  %s\n", c.what, found, median,
                    bench::Verdict(median / kTargetMs, 1.0));
    }
    std::printf("target: under %.0f ms per keystroke: %s\n", kTargetMs, within ? "met" : "NOT met");
    return 0;
}
