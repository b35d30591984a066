// Loading tables of 5, 50 and 2000 bases through the workbook routine and the in-process
// spreadsheet application, beside the same file read by liborcus alone (through its import
// interfaces into a plain array), and the peak memory of a process that loads the full table.
// Compare CPU times in one run, alternated:
//   workbook_load_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// The full table also loads as the program loads it, through the reader process, each load in a
// fresh process of its own with transparent huge pages allowed (thp:1) or switched off (thp:0),
// beside liborcus alone in the same kind of process; the time is the processor time of the
// loading process and the reader together, and the counters the peaks of both:
//   workbook_load_bench --benchmark_filter='Process' --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// A sheet of the same size whose every cell shows a shared text of its own, 8 letters long
// (about 30 MB), loads the same way beside the full table of numbers, with huge pages allowed:
//   workbook_load_bench --benchmark_filter='SheetProcess' --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <string>
#include <vector>

#include "full_table.h"
#include "peak_memory.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "workbook/big_text_workbooks.h"
#include "workbook/load_grid_from_workbook.h"
#include "workbook/save_grid_to_workbook.h"
#include "workbook_bench_main.h"

namespace {

using bench::BenchFolder;
using bench::StartApplication;
using bench::TableOfSize;

// A workbook of the table of this size saved by the program.
const std::string& SavedTable(int size) {
    static std::map<int, std::string> files;
    auto [found, added] = files.try_emplace(size);
    if (added) {
        StartApplication();
        found->second = (BenchFolder() / ("table" + std::to_string(size) + ".xlsx")).string();
        if (!SaveGridToWorkbook(const_cast<vcl::StringGridStore&>(TableOfSize(size)),
                                found->second)) {
            std::abort();
        }
    }
    return found->second;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(6)->Arg(51)->Arg(bench::kSize)->Unit(benchmark::kMillisecond);
}

void BM_LoadProgram(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::string& path = SavedTable(size);
    for (auto _ : state) {
        vcl::StringGridStore grid;
        if (!LoadGridFromWorkbook(grid, path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(grid.Cells(size - 1, size - 1));
    }
}
BENCHMARK(BM_LoadProgram)->Apply(Sizes);

namespace iface = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

// The least a reader through liborcus's import interfaces does: every value into a plain array.
class ValuesSheet final : public iface::import_sheet {
  public:
    explicit ValuesSheet(int size)
        : size_(size), values(static_cast<size_t>(size) * static_cast<size_t>(size)) {}
    int size_;
    std::vector<double> values;

    void set_auto(row_t, col_t, std::string_view) override {}
    void set_string(row_t, col_t, orcus::spreadsheet::string_id_t) override {}
    void set_value(row_t row, col_t col, double value) override {
        if (row < size_ && col < size_) {
            values[static_cast<size_t>(row) * static_cast<size_t>(size_) +
                   static_cast<size_t>(col)] = value;
        }
    }
    void set_bool(row_t, col_t, bool) override {}
    void set_date_time(row_t, col_t, int, int, int, int, int, double) override {}
    void set_format(row_t, col_t, size_t) override {}
    void set_format(row_t, col_t, row_t, col_t, size_t) override {}
    void fill_down_cells(row_t, col_t, row_t) override {}
#if ROUTEFINDER_ORCUS_ROW_FORMATS
    void set_column_format(col_t, col_t, std::size_t) override {}
    void set_row_format(row_t, std::size_t) override {}
#endif
    orcus::spreadsheet::range_size_t get_sheet_size() const override { return {1048576, 16384}; }
};

class A1Resolver final : public iface::import_reference_resolver {
  public:
    orcus::spreadsheet::src_address_t resolve_address(std::string_view address) override {
        orcus::spreadsheet::src_address_t result{0, 0, 0};
        size_t i = 0;
        int col = 0;
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i) {
            col = col * 26 + (address[i] - 'A' + 1);
        }
        int row = 0;
        for (; i < address.size(); ++i) row = row * 10 + (address[i] - '0');
        result.row = row - 1;
        result.column = col - 1;
        return result;
    }
    orcus::spreadsheet::src_range_t resolve_range(std::string_view range) override {
        const auto a = resolve_address(range.substr(0, range.find(':')));
        return {a, a};
    }
};

class ValuesFactory final : public iface::import_factory {
  public:
    explicit ValuesFactory(int size) : sheet(size) {}
    ValuesSheet sheet;
    A1Resolver resolver;
    iface::import_reference_resolver* get_reference_resolver(
        orcus::spreadsheet::formula_ref_context_t) override {
        return &resolver;
    }
    iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t index,
                                      std::string_view) override {
        return index == 0 ? &sheet : nullptr;
    }
    iface::import_sheet* get_sheet(std::string_view) override { return &sheet; }
    iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override {
        return index == 0 ? &sheet : nullptr;
    }
    void finalize() override {}
};

void LoadWithLibraryAlone(int size, const std::string& path) {
    ValuesFactory factory(size);
    orcus::orcus_xlsx reader(&factory);
    reader.read_file(path);
    benchmark::DoNotOptimize(factory.sheet.values.back());
}

void BM_LoadLibraryAlone(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::string& path = SavedTable(size);
    for (auto _ : state) LoadWithLibraryAlone(size, path);
}
BENCHMARK(BM_LoadLibraryAlone)->Apply(Sizes);

// Processor time of this process and of the children it waited for, in seconds; of the children
// alone with RUSAGE_CHILDREN only.
double ProcessorSeconds(std::initializer_list<int> whose = {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    double total = 0;
    for (const int who : whose) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// One load of a sheet of the full table's size in a fresh process: the program's load through
// the reader process (as the program starts it, with the program's limits but a longer wall time
// for a busy machine), or liborcus alone.
void MeasureLoadInProcess(benchmark::State& state, bool throughReader, const std::string& path,
                          bool hugePages) {
    bench::LoadMeasures measures;
    double readerSeconds = 0;
    for (auto _ : state) {
        measures = bench::MeasureLoadingProcess(state, throughReader ? "reader" : "orcus",
                                                hugePages, path);
        state.SetIterationTime(measures.processorSeconds);
        readerSeconds += measures.childSeconds;
    }
    if (throughReader) {
        state.counters["reader_cpu_ms"] =
            1000 * readerSeconds / static_cast<double>(state.iterations());
    }
    state.counters["program_peak_MiB"] = measures.ownPeakMiB;
    state.counters["reader_peak_MiB"] = measures.childPeakMiB;
    state.counters["peak_MiB"] = measures.ownPeakMiB + measures.childPeakMiB;
}

void BM_LoadProgramProcess(benchmark::State& state) {
    MeasureLoadInProcess(state, true, SavedTable(bench::kSize), state.range(0) != 0);
}
BENCHMARK(BM_LoadProgramProcess)
    ->ArgName("thp")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_LoadLibraryAloneProcess(benchmark::State& state) {
    MeasureLoadInProcess(state, false, SavedTable(bench::kSize), state.range(0) != 0);
}
BENCHMARK(BM_LoadLibraryAloneProcess)
    ->ArgName("thp")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The full table, all numbers, or the sheet of different texts, through the reader process.
void BM_LoadSheetProcess(benchmark::State& state) {
    static const std::string distinctTexts = [] {
        const auto file = BenchFolder() / "texts.xlsx";
        std::ofstream(file, std::ios::binary)
            << big_text_workbooks::XlsxDistinctSharedTexts(bench::kSize);
        return file.string();
    }();
    const bool texts = state.range(0) != 0;
    state.SetLabel(texts ? "different_texts" : "numbers");
    MeasureLoadInProcess(state, true, texts ? distinctTexts : SavedTable(bench::kSize), true);
}
BENCHMARK(BM_LoadSheetProcess)
    ->ArgName("texts")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The peak of a process that does nothing but load the full table, so nothing else counts in it.
void BM_LoadPeakMemory(benchmark::State& state) {
    const std::string& path = SavedTable(bench::kSize);
    double peak = 0;
    for (auto _ : state) peak = bench::PeakOfLoadingProcess(state, path);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_LoadPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int LoadAndReportPeak(const char* path) {
    StartApplication();
    vcl::StringGridStore grid;
    if (!LoadGridFromWorkbook(grid, path)) return 1;
    std::printf("%.1f\n", bench::PeakResidentMiB());
    return 0;
}

// The process MeasureLoadingProcess starts: set up, then the load alone measured.
int LoadAndReportMeasures(std::string_view kind, bool hugePages, const char* path) {
    // Inherited by the reader process; set before the load touches its memory.
    if (!hugePages && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return 1;
    const bool throughReader = kind == "reader";
    if (throughReader) {
        automation::CoInitialize();
        spreadsheet::ReaderLimits limits;
        limits.wallTime = std::chrono::minutes(5);
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER, limits));
    }
    const double before = ProcessorSeconds();
    const double readerBefore = ProcessorSeconds({RUSAGE_CHILDREN});
    if (throughReader) {
        vcl::StringGridStore grid;
        if (!LoadGridFromWorkbook(grid, path)) return 1;
        benchmark::DoNotOptimize(grid.Cells(bench::kSize - 1, bench::kSize - 1));
    } else {
        LoadWithLibraryAlone(bench::kSize, path);
    }
    const double seconds = ProcessorSeconds() - before;
    const double readerSeconds = ProcessorSeconds({RUSAGE_CHILDREN}) - readerBefore;
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%.6f %.1f %.1f %.6f\n", seconds, bench::PeakResidentMiB(),
                static_cast<double>(children.ru_maxrss) / 1024.0, readerSeconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::LoadBenchmarkMain(argc, argv, LoadAndReportPeak, LoadAndReportMeasures);
}
