// The set-up of the distance table for 100, 1000 and 2000 bases, on a fresh table and again on
// a table already set up (the second "ОК"), with the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "peak_memory.h"
#include "platform/vcl/string_grid_store.h"
#include "table/table_setup.h"

namespace {

void BM_SetUpFreshTable(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<vcl::StringGridStore>();
        state.ResumeTiming();
        table::SetUpTable(*grid, count);
        benchmark::DoNotOptimize(grid->Cells(count, count));
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = bench::PeakResidentMiB();
}
BENCHMARK(BM_SetUpFreshTable)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SetUpAgain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vcl::StringGridStore grid;
    table::SetUpTable(grid, count);
    for (auto _ : state) {
        table::SetUpTable(grid, count);
        benchmark::DoNotOptimize(grid.Cells(count, count));
    }
    state.counters["peak_MiB"] = bench::PeakResidentMiB();
}
BENCHMARK(BM_SetUpAgain)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
