// The tables the workbook benchmarks save and load, set up as the program sets them up.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/reader_side/in_process_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "table/base_count.h"
#include "table/table_setup.h"

namespace bench {

constexpr int kSize = table::kMaxTableSize;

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

inline void StartApplication() {
    [[maybe_unused]] static const bool started = [] {
        automation::CoInitialize();
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::InProcessWorkbookSource>());
        return true;
    }();
}

}  // namespace bench
