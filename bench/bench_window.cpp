// The whole window on 100,000 categories.
//
// Start-up: from the program's first line to the window shown with the first category
// in its edits (application object, reading the stored description, connecting,
// fetching every row, laying out and painting the window), against a raw fetch-all
// loop over the client library of the same rows. Each run is a child process of its
// own; runs alternate between the two; the best of each counts.
//
// Next: the cost of one step to the next row with the whole window attached to the
// data source (grid, eight edits, nine data-aware buttons; the close button sits in
// the toolbar too), against the same step on a client dataset with nothing attached.
// Three window figures: the dataset's Next alone (the notifications every attached
// control handles; the grid and the edits then show the new row once per event-loop
// turn), Next with the grid and the edits brought up to date at once (what one such
// turn costs before painting), and a click of the toolbar's next button followed by
// the repaint it causes, which is what a user waits for. Times are this thread's processor time,
// median of several walks of consecutive steps.
//
//   bench_window [ROWS] [--steps-only]   default: 100000; --steps-only skips start-up
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "BenchKit.h"
#include "BenchWindow.h"
#include "RawFirebird.h"

#include "app/FrmMorvane.h"
#include "dbbuttons/DBSBtn.h"
#include "platform/controls/TApplication.h"
#include "platform/controls/TDBEdit.h"
#include "platform/controls/TDBGrid.h"
#include "platform/controls/TPanel.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>

namespace {

constexpr int kRuns = 5;

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Points the program's "Quenza" connection at `path` (a connections.ini in `dir`).
void WriteConnections(const QString& dir, const QString& path) {
    const QString ini = dir + QStringLiteral("/connections.ini");
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ini));
        std::exit(1);
    }
    f.write((QStringLiteral("[Quenza]\n") +
             ntax::QuenzaEntry(path, QStringLiteral("SYSDBA"), QString()).join(u'\n'))
                .toUtf8());
    f.write("\n");
    f.close();
    qputenv("MORVANE_CONNECTIONS", ini.toUtf8());
}

// Child: one start-up, printed as "seconds rows".
int Child(int argc, char** argv, const QString& mode, const QString& path) {
    if (mode == QLatin1String("raw")) {
        QCoreApplication app(argc, argv);
        bench::PrepareProcess();
        const double t0 = bench::Now();
        const int64_t rows = rawfb::FetchAll(path, bench::kSelect).rows;
        std::printf("%.6f %lld\n", bench::Now() - t0, static_cast<long long>(rows));
        return 0;
    }
    const double t0 = bench::Now();
    TApplication app(argc, argv);
    bench::PrepareProcess();
    bench::OpenWindow();
    const double seconds = bench::Now() - t0;
    std::printf("%.6f %d\n", seconds, FormMorvane->CDS_TaxItem->RecordCount());
    std::fflush(stdout);
    // The embedded engine's threads may hold the process at exit; the figure is out.
    std::_Exit(0);
}

// Processor seconds per step, median of `walks` walks of `steps` steps (fewer on a
// short table) from the first row; `step` moves one row.
template <class Step> double PerStep(TDataSet* cds, int walks, int steps, Step step) {
    steps = std::min(steps, cds->RecordCount() - 1);
    QList<double> perStep;
    for (int w = 0; w < walks; ++w) {
        cds->First();
        QCoreApplication::processEvents();
        const double t0 = ThreadCpu();
        for (int i = 0; i < steps; ++i)
            step();
        perStep << (ThreadCpu() - t0) / steps;
        if (cds->RecNo() != steps + 1) {
            std::fprintf(stderr, "walked to row %d, not %d\n", cds->RecNo(), steps + 1);
            std::exit(1);
        }
    }
    return bench::Median(perStep);
}

// Start-up: the window against the raw fetch, each run a child process of its own.
void StartUp(const QString& path, int rows) {
    QList<double> rawT, winT;
    bench::RunChild({"--child", "raw", path}); // warm the file cache
    for (int r = 0; r < kRuns; ++r)
        for (const char* mode : {"raw", "window"}) {
            const QList<double> v = bench::RunChild({"--child", mode, path});
            if (int(v.value(1)) != rows) {
                std::fprintf(stderr, "%s read %d rows, not %d\n", mode, int(v.value(1)), rows);
                std::exit(1);
            }
            (mode[0] == 'r' ? rawT : winT) << v[0];
        }
    const double rt = *std::min_element(rawT.begin(), rawT.end());
    const double wt = *std::min_element(winT.begin(), winT.end());
    std::printf("Start-up with %d categories (best of %d runs, wall clock)\n", rows, kRuns);
    std::printf("  raw fetch of every row          %8.3f s\n", rt);
    std::printf("  window showing the first row    %8.3f s   %.2fx the raw fetch\n", wt, wt / rt);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && QByteArrayView(argv[1]) == "--child")
        return Child(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    TApplication app(argc, argv);
    bench::PrepareProcess();
    const int rows = argc >= 2 ? std::atoi(argv[1]) : 100000;
    const bool stepsOnly = argc >= 3 && QByteArrayView(argv[2]) == "--steps-only";
    const QString path = bench::Database(rows);
    QTemporaryDir dir;
    WriteConnections(dir.path(), path);
    if (!stepsOnly) StartUp(path, rows);

    // --- one Next step
    const int walks = 7;
    double bare = 0;
    {
        bench::Pipeline pipe(path);
        pipe.Open();
        bare = PerStep(pipe.cds, walks, 20000, [&] { pipe.cds->Next(); });
    }
    bench::OpenWindow();
    TClientDataSet* cds = FormMorvane->CDS_TaxItem;
    TDBSpeedButton* next = FormMorvane->dbSBtnNext;
    const double attached = PerStep(cds, walks, 5000, [&] { cds->Next(); });
    // The grid and the edits show the new row once per event-loop turn; their
    // accessors bring them up to date at once, without the repaint.
    const std::vector<TDBEdit*> edits = {
        FormMorvane->DBEdit7, FormMorvane->DBEdit8, FormMorvane->DBEdit1, FormMorvane->DBEdit2,
        FormMorvane->DBEdit3, FormMorvane->DBEdit4, FormMorvane->DBEdit5, FormMorvane->DBEdit6};
    const double shown = PerStep(cds, walks, 1000, [&] {
        cds->Next();
        FormMorvane->DBGrid1->View();
        for (TDBEdit* e : edits)
            e->EditWidget();
    });
    const double clicked = PerStep(cds, walks, 1000, [&] {
        next->Click();
        QCoreApplication::processEvents();
    });
    // Where the attached cost goes: take the grid off, then the edits; the buttons stay.
    FormMorvane->DBGrid1->SetDataSource(nullptr);
    const double noGrid = PerStep(cds, walks, 5000, [&] { cds->Next(); });
    for (TDBEdit* e : edits)
        e->SetDataSource(nullptr);
    const double buttonsOnly = PerStep(cds, walks, 20000, [&] { cds->Next(); });

    std::printf("One Next step on %d categories (processor time per step, median of %d walks)\n",
                rows, walks);
    std::printf("  nothing attached                                   %9.2f us\n", bare * 1e6);
    std::printf("  whole window attached: dataset Next                %9.2f us   %.0fx\n",
                attached * 1e6, attached / bare);
    std::printf("    of which the grid                                %9.2f us\n",
                (attached - noGrid) * 1e6);
    std::printf("    of which the eight edits                         %9.2f us\n",
                (noGrid - buttonsOnly) * 1e6);
    std::printf("    of which the nine buttons                        %9.2f us\n",
                (buttonsOnly - bare) * 1e6);
    std::printf("  dataset Next, grid and edits brought up to date    %9.2f us   %.0fx\n",
                shown * 1e6, shown / bare);
    std::printf("  whole window attached: next button click + repaint %9.2f us   %.0fx\n",
                clicked * 1e6, clicked / bare);
    std::fflush(stdout);
    std::_Exit(0);
}
