// An assistive tool walking the grid's accessible table (every child, its name, role and
// place): for a filled 5 x 5 table, the anchor, and for the largest one, 2001 x 2001, at its
// top-left and bottom-right corners. The walk must cost about the same whatever the size.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>

#include "grid_window.h"
#include "platform/vcl/string_grid.h"

namespace {

using bench::Window;

void BM_WalkAccessibleTable(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const bool bottomRight = state.range(1) != 0;
    auto& w = Window(size);
    w.ScrollToCorner(bottomRight);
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
