// Peak memory of a process that loads, as the program does (reader process and all), the small
// files of the sizes that once took the program to gigabytes or down: a big text repeated over
// many cells, declared once and shown by many, or split by comments; and 127 MiB of different
// texts, just under what a load may bring; and the largest sheet of numbers, all 1, all 1e308
// (309 digits of text each), all different and 8 digits long (the most text made from numbers
// that the budget lets through), one fractional number, and two in turn. Each load runs in a
// fresh process of its own; the time is the wall time of the load:
//   workbook_load_memory_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "peak_memory.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "workbook/big_text_workbooks.h"
#include "workbook/load_grid_from_workbook.h"
#include "workbook_bench_main.h"

namespace {

using namespace big_text_workbooks;

struct Shape {
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
};

const Shape kShapes[] = {
    {"ods_1MiB_cell_over_2000x2", "book.ods", [] { return OdsRepeatedCell(2000, 2); }},
    {"ods_1MiB_cell_over_1000x3", "book.ods", [] { return OdsRepeatedCell(1000, 3); }},
    {"xls_65535_wide_characters_in_25600_cells", "book.xls", [] { return XlsOneSharedText(160); }},
    {"xlsx_2000_cells_one_1MiB_shared_string", "book.xlsx",
     [] { return Xlsx(Repeated("<c t=\"s\"><v>0</v></c>", 2000), std::string(1 << 20, 'x')); }},
    {"xlsx_400_identical_1MiB_inline_strings", "book.xlsx",
     [] { return Xlsx(Repeated(InlineText(std::string(1 << 20, 'y')), 400)); }},
    {"xlsx_127MiB_inline_string_split_by_comments", "book.xlsx",
     [] { return Xlsx(InlineText(Repeated(std::string(1 << 16, 'z') + "<!-- -->", 2032))); }},
    {"ods_127_different_1MiB_texts", "book.ods", [] { return OdsDistinctTexts(127); }},
    {"ods_1_in_2001x2001_cells", "book.ods", [] { return OdsRepeatedNumber(2001, 2001, "1"); }},
    {"ods_1e308_in_2001x2001_cells", "book.ods",
     [] { return OdsRepeatedNumber(2001, 2001, "1e308"); }},
    {"ods_2001x2001_different_8_digit_numbers", "book.ods",
     [] { return OdsDifferentNumbers(2001, 2001, 10000000); }},
    {"ods_127_different_1MiB_texts_and_1e308_in_2001x2001_cells", "book.ods",
     [] { return OdsDistinctTextsAmongNumbers(127, "1e308"); }},
    // One fractional number, and two taking turns, which should cost what one does.
    {"ods_1234.513671875_in_2001x2001_cells", "book.ods",
     [] { return OdsAlternatingNumbers(2001, 2001, "1234.513671875", "1234.513671875"); }},
    {"ods_1234.513671875_and_1237.5107421875_in_turn_in_2001x2001_cells", "book.ods",
     [] { return OdsAlternatingNumbers(2001, 2001, "1234.513671875", "1237.5107421875"); }},
};

void BM_LoadShapePeakMemory(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    state.SetLabel(shape.name);
    const auto file = bench::BenchFolder() / shape.fileName;
    std::ofstream(file, std::ios::binary) << shape.bytes();
    double peak = 0;
    for (auto _ : state) peak = bench::PeakOfLoadingProcess(state, file);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_LoadShapePeakMemory)
    ->DenseRange(0, static_cast<int>(std::size(kShapes)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int LoadAndReportPeak(const char* path) {
    automation::CoInitialize();
    spreadsheet::RegisterSpreadsheetApplication(
        std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER));
    vcl::StringGridStore grid;
    try {
        if (!LoadGridFromWorkbook(grid, path)) return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::printf("%.1f\n", bench::PeakResidentMiB());
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::LoadBenchmarkMain(argc, argv, LoadAndReportPeak); }
