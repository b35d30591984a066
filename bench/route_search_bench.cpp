// The whole route search (completeness check and walk) on a filled table of 2000 bases: a walk
// of a few long steps and one that visits every base.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/vcl/string_grid_store.h"
#include "route/route_search.h"
#include "table/base_count.h"
#include "table/table_setup.h"

namespace {

constexpr int kCount = table::kMaxBases;

// A set-up table with every road right of the diagonal given the length length(col, row).
vcl::StringGridStore FilledTable(const std::function<int(int, int)>& length) {
    vcl::StringGridStore grid;
    table::SetUpTable(grid, kCount);
    for (int row = 1; row < kCount; ++row) {
        for (int col = row + 1; col <= kCount; ++col) {
            grid.SetCells(col, row, std::to_string(length(col, row)));
        }
    }
    return grid;
}

void RunSearch(benchmark::State& state, const vcl::StringGridStore& grid) {
    std::string route;
    for (auto _ : state) {
        auto warning = route::FindRoute(grid, kCount, route);
        benchmark::DoNotOptimize(warning);
        benchmark::DoNotOptimize(route.data());
    }
    if (route.empty()) state.SkipWithError("no route");
    state.counters["route_chars"] = static_cast<double>(route.size());
}

// The shortest road out of each base leads 500 bases on: 1->501->1001->1501->2000.
void BM_FewSteps(benchmark::State& state) {
    static const auto grid =
        FilledTable([](int col, int row) { return std::abs(col - row - 500) + 1; });
    RunSearch(state, grid);
}
BENCHMARK(BM_FewSteps)->Unit(benchmark::kMillisecond);

// The nearest base is always the next-numbered one: 1999 steps.
void BM_EveryBase(benchmark::State& state) {
    static const auto grid = FilledTable([](int col, int row) { return col - row; });
    RunSearch(state, grid);
}
BENCHMARK(BM_EveryBase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
