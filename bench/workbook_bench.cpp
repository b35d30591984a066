// Saving a 2001 x 2001 table through the workbook routine and the in-process spreadsheet
// application, beside the same cells written by libxlsxwriter alone (constant-memory mode, row by
// row). The loading benchmarks are in workbook_load_bench.cpp.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "full_table.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "table/table_setup.h"
#include "workbook/save_grid_to_workbook.h"

namespace {

using bench::BenchFolder;
using bench::FullTable;
using bench::kSize;
using bench::StartApplication;

// The same cells as numbers, row by row; NaN where the cell is empty.
const std::vector<double>& FullTableNumbers() {
    static const std::vector<double> numbers = [] {
        std::vector<double> values(static_cast<size_t>(kSize) * kSize);
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c) {
                const std::string text(FullTable().Cells(c, r));
                values[static_cast<size_t>(r) * kSize + static_cast<size_t>(c)] =
                    text.empty() ? std::nan("") : std::stod(text);
            }
        }
        return values;
    }();
    return numbers;
}

void BM_SaveProgram(benchmark::State& state) {
    StartApplication();
    auto& grid = const_cast<vcl::StringGridStore&>(FullTable());
    const std::string path = (BenchFolder() / "program.xlsx").string();
    for (auto _ : state) {
        if (!SaveGridToWorkbook(grid, path)) state.SkipWithError("save failed");
    }
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
}
BENCHMARK(BM_SaveProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveLibraryAlone(benchmark::State& state) {
    const auto& numbers = FullTableNumbers();
    const std::string path = (BenchFolder() / "library.xlsx").string();
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "My Sheet Name");
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c) {
                const double value =
                    numbers[static_cast<size_t>(r) * kSize + static_cast<size_t>(c)];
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
BENCHMARK(BM_SaveLibraryAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
