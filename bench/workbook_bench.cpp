// Saving a table through the workbook routine and the in-process spreadsheet application, beside
// the same cells written by libxlsxwriter alone (constant-memory mode, row by row), at 2001 x 2001,
// 51 x 51 and 6 x 6, and the peak memory of a process that saves the full table. The loading
// benchmarks are in workbook_load_bench.cpp. `--save SIZE FILE` saves the table of SIZE - 1 bases
// once, for opening in other programs.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "full_table.h"
#include "peak_memory.h"
#include "workbook/save_grid_to_workbook.h"
#include "workbook_bench_main.h"

namespace {

using bench::BenchFolder;
using bench::FullTable;
using bench::kSize;
using bench::StartApplication;

const vcl::StringGridStore& Table(int size) { return bench::TableOfSize(size); }

// The same cells as numbers, row by row; NaN where the cell is empty.
const std::vector<double>& TableNumbers(int size) {
    static std::map<int, std::vector<double>> all;
    auto found = all.find(size);
    if (found != all.end()) return found->second;
    std::vector<double> values(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const std::string text(Table(size).Cells(c, r));
            values[static_cast<size_t>(r) * static_cast<size_t>(size) + static_cast<size_t>(c)] =
                text.empty() ? std::nan("") : std::stod(text);
        }
    }
    return all.emplace(size, std::move(values)).first->second;
}

// Saving: the program and the anchor side by side for each size, the anchor first; run with
// --benchmark_repetitions to alternate them.
void BM_SaveProgram(benchmark::State& state) {
    StartApplication();
    const int size = static_cast<int>(state.range(0));
    auto& grid = const_cast<vcl::StringGridStore&>(Table(size));
    const std::string path = (BenchFolder() / "program.xlsx").string();
    for (auto _ : state) {
        if (!SaveGridToWorkbook(grid, path)) state.SkipWithError("save failed");
    }
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
}

void BM_SaveLibraryAlone(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto& numbers = TableNumbers(size);
    const std::string path = (BenchFolder() / "library.xlsx").string();
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "My Sheet Name");
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) {
                const double value = numbers[static_cast<size_t>(r) * static_cast<size_t>(size) +
                                             static_cast<size_t>(c)];
                if (!std::isnan(value)) {
                    worksheet_write_number(sheet, static_cast<lxw_row_t>(r),
                                           static_cast<lxw_col_t>(c), value, nullptr);
                }
            }
        }
        if (workbook_close(book) != LXW_NO_ERROR) state.SkipWithError("save failed");
    }
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
}

BENCHMARK(BM_SaveLibraryAlone)->Arg(kSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveProgram)->Arg(kSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveLibraryAlone)->Arg(51)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveProgram)->Arg(51)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveLibraryAlone)->Arg(6)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveProgram)->Arg(6)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The peak of a process that builds the full table and saves it once.
void BM_SavePeakMemory(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --save-peak " +
                                    (BenchFolder() / "peak.xlsx").string();
        FILE* child = popen(command.c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%lf", &peak) != 1) {
            state.SkipWithError("the saving process gave no figure");
        }
        if (child != nullptr) pclose(child);
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_SavePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int SaveAndReportPeak(const char* path) {
    StartApplication();
    if (!SaveGridToWorkbook(const_cast<vcl::StringGridStore&>(FullTable()), path)) return 1;
    std::printf("%.1f\n", bench::PeakResidentMiB());
    return 0;
}

// The table of size - 1 bases saved once as the program saves it, for other programs to open.
int SaveTable(int size, const char* path) {
    if (size < 2 || size > kSize) return 2;
    StartApplication();
    return SaveGridToWorkbook(const_cast<vcl::StringGridStore&>(Table(size)), path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--save-peak") return SaveAndReportPeak(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "--save") {
        return SaveTable(std::atoi(argv[2]), argv[3]);
    }
    return bench::RunBenchmarks(argc, argv);
}
