// Walking the client dataset with Next from the first row to the last with ten data
// links attached, as the window has them: eight edits reading their field, a grid
// showing twenty rows and reading the current row, a toolbar button reading the
// dataset's state. The cost per row must not grow with the number of rows: the figure
// at 1,000,000 rows is set against the one at 10,000 (and both against a walk with no
// links attached). Times are the thread's processor time, best of many walks.
//
//   bench_scroll

#include "BenchKit.h"

#include "platform/data/TDataLink.h"

namespace {

QString sink; // keeps the reads from being optimised away

class EditLink : public TDataLink {
public:
    explicit EditLink(TField* f) : field(f) {}

protected:
    void RecordChanged(TField*) override { sink = field->AsString(); }
    void DataSetScrolled(int) override { RecordChanged(nullptr); }

private:
    TField* field;
};

class GridLink : public TDataLink {
public:
    GridLink(TField* a, TField* b) : code(a), name(b) { SetBufferCount(20); }
    int moved = 0;

protected:
    void DataSetScrolled(int distance) override {
        moved += distance;
        sink = code->AsString() + name->AsString();
    }

private:
    TField *code, *name;
};

class ButtonLink : public TDataLink {
public:
    bool enabled = false;

protected:
    void DataSetChanged() override { update(); }
    void DataSetScrolled(int) override { update(); }
    void EditingChanged() override { update(); }

private:
    void update() { enabled = DataSet() && !DataSet()->Eof() && DataSet()->State() == dsBrowse; }
};

// Processor seconds per row for one walk from First to the end.
double Walk(TClientDataSet* cds, int expected) {
    cds->First();
    int n = 1;
    const double t0 = bench::ThreadCpu();
    while (true) {
        cds->Next();
        if (cds->Eof()) break;
        ++n;
    }
    const double t = bench::ThreadCpu() - t0;
    if (n != expected) {
        std::fprintf(stderr, "walked %d rows, not %d\n", n, expected);
        std::exit(1);
    }
    return t / n;
}

struct Figures {
    double bare, linked;
};

Figures Measure(int rows) {
    bench::Pipeline pipe(bench::Database(rows));
    pipe.Open();
    // Enough walks that each figure covers a few million steps.
    const int walks = std::max(3, 3000000 / rows);
    QList<double> bare, linked;
    for (int r = 0; r < walks; ++r)
        bare << Walk(pipe.cds, rows);
    std::vector<std::unique_ptr<TDataLink>> links;
    for (int i = 0; i < 8; ++i)
        links.push_back(std::make_unique<EditLink>(pipe.fields[size_t(i)]));
    links.push_back(std::make_unique<GridLink>(pipe.fields[0], pipe.fields[1]));
    links.push_back(std::make_unique<ButtonLink>());
    for (auto& l : links)
        l->SetDataSource(pipe.ds);
    for (int r = 0; r < walks; ++r)
        linked << Walk(pipe.cds, rows);
    links.clear();
    return {*std::min_element(bare.begin(), bare.end()),
            *std::min_element(linked.begin(), linked.end())};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::PrepareProcess();
    const Figures small = Measure(10000);
    const Figures large = Measure(1000000);
    std::printf("Next through every row (processor time per row, best walk of many)\n");
    std::printf("  %9s | %12s | %12s\n", "rows", "no links", "ten links");
    std::printf("  %9d | %9.0f ns | %9.0f ns\n", 10000, small.bare * 1e9, small.linked * 1e9);
    std::printf("  %9d | %9.0f ns | %9.0f ns\n", 1000000, large.bare * 1e9, large.linked * 1e9);
    const double ratio = large.linked / small.linked;
    std::printf("  per-row cost with ten links, 1,000,000 vs 10,000 rows: %.2fx  %s (O(1) per row: "
                "no growth with the row count beyond cache effects, <= 2x)\n",
                ratio, bench::Verdict(ratio, 2.0));
    return 0;
}
