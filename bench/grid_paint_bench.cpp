// One full repaint of the grid's screen, for a small table and for a filled 2001 x 2001 one at
// its top-left and bottom-right corners: the cost must not grow with the table. And for a small
// table one of whose cells holds a loaded text of megabytes, against the small table as the
// anchor: the cost must not grow with the text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <memory>
#include <string>

#include "grid_window.h"
#include "platform/vcl/string_grid.h"

namespace {

using bench::Window;

void BM_RepaintScreen(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const bool bottomRight = state.range(1) != 0;
    auto& w = Window(size);
    w.ScrollToCorner(bottomRight);
    for (auto _ : state) {
        w.grid->viewport()->render(&w.image);
        benchmark::DoNotOptimize(w.image.constBits());
    }
    state.SetLabel(bottomRight ? "bottom-right" : "top-left");
}
BENCHMARK(BM_RepaintScreen)
    ->Args({5, 0})
    ->Args({2001, 0})
    ->Args({2001, 1})
    ->Unit(benchmark::kMillisecond);

// The small table with one cell (in view) holding a text of state.range(0) MiB.
void BM_RepaintScreenWithLongText(benchmark::State& state) {
    static bench::GridWindow w(5);
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) text += "Привет, мир! ";
    w.grid->SetCells(2, 2, text);
    text.clear();
    text.shrink_to_fit();
    for (auto _ : state) {
        w.grid->viewport()->render(&w.image);
        benchmark::DoNotOptimize(w.image.constBits());
    }
    state.SetLabel(std::to_string(state.range(0)) + " MiB in one cell");
}
BENCHMARK(BM_RepaintScreenWithLongText)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

// Scrolling one row down and repainting, as a held arrow key or the wheel does.
void BM_ScrollOneRowAndRepaint(benchmark::State& state) {
    auto& w = Window(2001);
    auto* v = w.grid->verticalScrollBar();
    v->setValue(0);
    for (auto _ : state) {
        v->setValue(v->value() + 1 > v->maximum() ? 0 : v->value() + 1);
        w.grid->viewport()->render(&w.image);
        benchmark::DoNotOptimize(w.image.constBits());
    }
}
BENCHMARK(BM_ScrollOneRowAndRepaint)->Unit(benchmark::kMillisecond);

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
