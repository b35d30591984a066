// An assistive tool walking the grid's accessible table (every child, its name, role and
// place): for a 5 x 5 table, the anchor, and for the largest one, 2001 x 2001, at its top-left
// and bottom-right corners. The walk must cost about the same whatever the table's size.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <memory>

#include "platform/vcl/string_grid.h"

namespace {

struct GridWindow {
    QWidget window;
    vcl::TStringGrid* grid = nullptr;

    explicit GridWindow(int size) {
        window.resize(873, 450);
        grid = new vcl::TStringGrid(&window);
        grid->setGeometry(16, 56, 841, 289);
        grid->SetColCount(size);
        grid->SetRowCount(size);
        grid->SetCells(size - 1, size - 1, "0");
        window.show();
        QApplication::processEvents();
    }
};

GridWindow& Window(int size) {
    static std::unique_ptr<GridWindow> small;
    static std::unique_ptr<GridWindow> large;
    auto& slot = size < 100 ? small : large;
    if (!slot) slot = std::make_unique<GridWindow>(size);
    return *slot;
}

void BM_WalkAccessibleTable(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const bool bottomRight = state.range(1) != 0;
    auto& w = Window(size);
    auto* h = w.grid->horizontalScrollBar();
    auto* v = w.grid->verticalScrollBar();
    h->setValue(bottomRight ? h->maximum() : 0);
    v->setValue(bottomRight ? v->maximum() : 0);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w.grid);
    int children = 0;
    for (auto _ : state) {
        children = table->childCount();
        for (int i = 0; i < children; ++i) {
            QAccessibleInterface* cell = table->child(i);
            benchmark::DoNotOptimize(cell->text(QAccessible::Name));
            benchmark::DoNotOptimize(cell->role());
            benchmark::DoNotOptimize(cell->rect());
        }
    }
    state.counters["children"] = children;
    state.SetLabel(bottomRight ? "bottom-right" : "top-left");
}
BENCHMARK(BM_WalkAccessibleTable)
    ->Args({5, 0})
    ->Args({2001, 0})
    ->Args({2001, 1})
    ->Args({5, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
