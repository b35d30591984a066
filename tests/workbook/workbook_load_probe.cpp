// Loads one workbook into a table as the program does, through the reader process, and prints
// how it went: "loaded <heap bytes the load's texts hold> <peak resident KiB> <the reader's peak
// resident KiB>", or "failed <text>"
// when the load failed and left the table as it was, "changed <text>" when it failed and did not.
// A process of its own, so that the memory it reports is the load's alone. A second argument
// sets its address space to that many MiB (the reader gets its own limits as always), for a load
// that is to run out of memory.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "base/shared_text.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "table/table_setup.h"
#include "workbook/load_grid_from_workbook.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: workbook_load_probe WORKBOOK [ADDRESS-SPACE-MIB]\n", stderr);
        return 2;
    }
    automation::CoInitialize();
    spreadsheet::RegisterSpreadsheetApplication(
        std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER));
    if (argc == 3) {
        // Only the soft limit: the reader it starts must still be given its own.
        rlimit space{};
        getrlimit(RLIMIT_AS, &space);
        space.rlim_cur = static_cast<rlim_t>(std::strtoull(argv[2], nullptr, 10)) << 20;
        setrlimit(RLIMIT_AS, &space);
    }
    // A table of four bases with its lengths, as a user has it before a load.
    vcl::StringGridStore grid;
    table::SetUpTable(grid, 4);
    grid.SetCells(4, 1, "7777777");  // short: the texts it reports held are the load's alone
    grid.MoveCurrent(3, 4, false);
    const auto state = [](const vcl::StringGridStore& g) {
        std::string text = std::to_string(g.ColCount()) + " " + std::to_string(g.RowCount()) + " " +
                           std::to_string(g.FixedCols()) + " " + std::to_string(g.FixedRows()) +
                           " " + std::to_string(g.Col()) + " " + std::to_string(g.Row());
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) text += "|" + std::string(g.Cells(c, r));
        }
        return text;
    };
    const std::string before = state(grid);
    const std::size_t textsBefore = base::SharedText::BytesInUse();
    try {
        LoadGridFromWorkbook(grid, argv[1]);
    } catch (const std::exception& failure) {
        std::printf("%s %s\n", state(grid) == before ? "failed" : "changed", failure.what());
        return 0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    rusage reader{};
    getrusage(RUSAGE_CHILDREN, &reader);
    // Counted as the texts were made, not by walking the table: a walk would need memory of its
    // own, which a probe run under a limit may not have.
    std::printf("loaded %zu %ld %ld\n", base::SharedText::BytesInUse() - textsBefore,
                usage.ru_maxrss, reader.ru_maxrss);
    return 0;
}
