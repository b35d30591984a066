// The tables the workbook benchmarks save and load, set up as the program sets them up, and the
// folder their files go to.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/automation/com.h"
#include "platform/spreadsheet/formats/reader/in_process_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "table/table_setup.h"

namespace bench {

constexpr int kSize = 2001;  // the largest table: 2000 bases with their headers

// The table as the set-up leaves it for size - 1 bases, every length typed in.
inline const vcl::StringGridStore& TableOfSize(int size) {
    static std::map<int, vcl::StringGridStore> tables;
    auto [found, added] = tables.try_emplace(size);
    if (added) {
        table::SetUpTable(found->second, size - 1);
        for (int r = 1; r < size; ++r) {
            for (int c = r + 1; c < size; ++c) {
                found->second.SetCells(c, r, std::to_string(1 + (r * 7919 + c * 104729) % 997));
            }
        }
    }
    return found->second;
}

inline const vcl::StringGridStore& FullTable() { return TableOfSize(kSize); }

inline std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "workbook-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline void StartApplication() {
    static const bool started = [] {
        automation::CoInitialize();
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::InProcessWorkbookSource>());
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// The benchmarks the command line asks for; the files they wrote are removed afterwards.
inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}

}  // namespace bench
