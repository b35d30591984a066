// Saving and loading a 2001 x 2001 table through the workbook routines and the in-process
// spreadsheet application, beside the same cells written by libxlsxwriter alone (constant-memory
// mode, row by row) and read by liborcus alone (through its import interfaces), and the peak
// memory of a process that saves or loads that table. Saving also at 5 and 50 bases.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "table/table_setup.h"
#include "workbook/load_grid_from_workbook.h"
#include "workbook/save_grid_to_workbook.h"

namespace {

constexpr int kSize = 2001;  // the largest table: 2000 bases with their headers

// The table as the set-up leaves it for size - 1 bases, every length typed in.
vcl::StringGridStore MakeTable(int size) {
    vcl::StringGridStore g;
    table::SetUpTable(g, size - 1);
    for (int r = 1; r < size; ++r) {
        for (int c = r + 1; c < size; ++c) {
            g.SetCells(c, r, std::to_string(1 + (r * 7919 + c * 104729) % 997));
        }
    }
    return g;
}

const vcl::StringGridStore& Table(int size) {
    static std::map<int, vcl::StringGridStore> tables;
    auto found = tables.find(size);
    if (found == tables.end()) found = tables.emplace(size, MakeTable(size)).first;
    return found->second;
}

const vcl::StringGridStore& FullTable() { return Table(kSize); }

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

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "workbook-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void StartApplication() {
    static const bool started = [] {
        automation::CoInitialize();
        spreadsheet::RegisterSpreadsheetApplication();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// A workbook of the full table saved by the program, for the loading benchmarks.
const std::string& SavedTable() {
    static const std::string file = [] {
        StartApplication();
        const std::string path = (BenchFolder() / "table.xlsx").string();
        if (!SaveGridToWorkbook(const_cast<vcl::StringGridStore&>(FullTable()), path)) std::abort();
        return path;
    }();
    return file;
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

void BM_LoadProgram(benchmark::State& state) {
    const std::string& path = SavedTable();
    for (auto _ : state) {
        vcl::StringGridStore grid;
        if (!LoadGridFromWorkbook(grid, path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(grid.Cells(kSize - 1, kSize - 1));
    }
}
BENCHMARK(BM_LoadProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace iface = orcus::spreadsheet::iface;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::row_t;

// The least a reader through liborcus's import interfaces does: every value into a plain array.
class ValuesSheet final : public iface::import_sheet {
  public:
    std::vector<double> values = std::vector<double>(static_cast<size_t>(kSize) * kSize);

    void set_auto(row_t, col_t, std::string_view) override {}
    void set_string(row_t, col_t, orcus::spreadsheet::string_id_t) override {}
    void set_value(row_t row, col_t col, double value) override {
        if (row < kSize && col < kSize) {
            values[static_cast<size_t>(row) * kSize + static_cast<size_t>(col)] = value;
        }
    }
    void set_bool(row_t, col_t, bool) override {}
    void set_date_time(row_t, col_t, int, int, int, int, int, double) override {}
    void set_format(row_t, col_t, size_t) override {}
    void set_format(row_t, col_t, row_t, col_t, size_t) override {}
    void fill_down_cells(row_t, col_t, row_t) override {}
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

void BM_LoadLibraryAlone(benchmark::State& state) {
    const std::string& path = SavedTable();
    for (auto _ : state) {
        ValuesFactory factory;
        orcus::orcus_xlsx reader(&factory);
        reader.read_file(path);
        benchmark::DoNotOptimize(factory.sheet.values.back());
    }
}
BENCHMARK(BM_LoadLibraryAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak of a process that does nothing but load the table, so nothing else counts in it.
void BM_LoadPeakMemory(benchmark::State& state) {
    const std::string& path = SavedTable();
    double peak = 0;
    for (auto _ : state) {
        const std::string command =
            "/proc/" + std::to_string(getpid()) + "/exe --load-peak " + path;
        FILE* child = popen(command.c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%lf", &peak) != 1) {
            state.SkipWithError("the loading process gave no figure");
        }
        if (child != nullptr) pclose(child);
    }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--load-peak") return LoadAndReportPeak(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--save-peak") return SaveAndReportPeak(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
