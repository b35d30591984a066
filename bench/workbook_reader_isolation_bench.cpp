// What reading a workbook in a reader process of its own costs beside reading it in process, on
// the largest table (2001 x 2001): the first sheet alone, and the whole load into the table.
// Each iteration does both, in alternating order; the time counted is processor time of this
// process and of the reader processes it waited for (getrusage RUSAGE_SELF + RUSAGE_CHILDREN).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/automation/com.h"
#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/reader_process/reader_side/in_process_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "workbook/load_grid_from_workbook.h"

namespace {

constexpr int kSize = 2001;  // the largest table: 2000 bases with their headers

// The table as the program saves it for 2000 bases, every length typed in.
const std::string& LargestTableFile() {
    static const std::string file = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "reader-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        spreadsheet::Workbook book("table");
        spreadsheet::Sheet& sheet = book.AddSheet("My Sheet Name");
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c) {
                std::string text;
                if (r == 0 && c > 0) {
                    text = std::to_string(c);
                } else if (c == 0 && r > 0) {
                    text = std::to_string(r);
                } else if (r > 0 && c <= r) {
                    text = "0";
                } else if (r > 0) {
                    text = std::to_string(1 + (r * 7919 + c * 104729) % 997);
                }
                sheet.SetTyped(r + 1, c + 1, text);
            }
        }
        const auto path = std::filesystem::path(pattern) / "MyExcelFile.xlsx";
        spreadsheet::WriteWorkbookFile(book, path);
        return path.string();
    }();
    return file;
}

double ProcessorSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double Measure(const std::function<void()>& action) {
    const double before = ProcessorSeconds();
    action();
    return ProcessorSeconds() - before;
}

std::shared_ptr<spreadsheet::WorkbookFileSource> InProcess() {
    return std::make_shared<spreadsheet::InProcessWorkbookSource>();
}

// The program's limits, but for the wall time: on a busy machine the largest table can take longer.
std::shared_ptr<spreadsheet::WorkbookFileSource> Isolated() {
    spreadsheet::ReaderLimits limits;
    limits.wallTime = std::chrono::minutes(5);
    return std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER, limits);
}

// Runs one read each way per iteration, alternating which goes first, and reports the mean
// processor time of each and their ratio.
void Compare(
    benchmark::State& state,
    const std::function<void(const std::shared_ptr<spreadsheet::WorkbookFileSource>&)>& read) {
    const auto inProcess = InProcess();
    const auto isolated = Isolated();
    double inProcessSeconds = 0;
    double isolatedSeconds = 0;
    bool isolatedFirst = false;
    for (auto _ : state) {
        if (isolatedFirst) isolatedSeconds += Measure([&] { read(isolated); });
        inProcessSeconds += Measure([&] { read(inProcess); });
        if (!isolatedFirst) isolatedSeconds += Measure([&] { read(isolated); });
        isolatedFirst = !isolatedFirst;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["in_process_cpu_ms"] = 1000 * inProcessSeconds / runs;
    state.counters["isolated_cpu_ms"] = 1000 * isolatedSeconds / runs;
    state.counters["isolated_to_in_process"] = isolatedSeconds / inProcessSeconds;
}

void BM_ReadFirstSheet(benchmark::State& state) {
    const std::filesystem::path file = LargestTableFile();
    Compare(state, [&](const std::shared_ptr<spreadsheet::WorkbookFileSource>& source) {
        const auto book = source->Read(file);
        benchmark::DoNotOptimize(book->SheetAt(0)->Get(kSize, kSize).number);
    });
}
BENCHMARK(BM_ReadFirstSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// The whole load as the window does it, through the spreadsheet application.
void BM_LoadGridFromWorkbook(benchmark::State& state) {
    const std::string& file = LargestTableFile();
    automation::CoInitialize();
    Compare(state, [&](const std::shared_ptr<spreadsheet::WorkbookFileSource>& source) {
        spreadsheet::RegisterSpreadsheetApplication(source);
        vcl::StringGridStore grid;
        if (!LoadGridFromWorkbook(grid, file)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(grid.Cells(kSize - 1, kSize - 1));
    });
    automation::UnregisterClass(spreadsheet::kProgId);
}
BENCHMARK(BM_LoadGridFromWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(LargestTableFile()).parent_path(), ignored);
    return 0;
}
