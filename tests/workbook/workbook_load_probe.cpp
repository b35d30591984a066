// Loads one workbook into a table as the program does, through the reader process, and prints
// how it went: "loaded <bytes the table's texts hold> <peak resident KiB>" or "failed <text>".
// A process of its own, so that the memory it reports is the load's alone. A second argument
// sets its address space to that many MiB (the reader gets its own limits as always), for a load
// that is to run out of memory.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "platform/automation/com.h"
#include "platform/spreadsheet/formats/reader/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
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
    vcl::StringGridStore grid;
    try {
        LoadGridFromWorkbook(grid, argv[1]);
    } catch (const std::exception& failure) {
        std::printf("failed %s\n", failure.what());
        return 0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("loaded %zu %ld\n", grid.HeldTextBytes(), usage.ru_maxrss);
    return 0;
}
