// What every workbook reader owes any bytes: a workbook, or the documented error with a short,
// readable reason. Anything else (another exception, a crash, a hang, a sanitizer report) ends
// the fuzzer with the input saved.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "platform/spreadsheet/formats/reader/workbook_file_reader.h"

namespace fuzz {

// Loads the file and looks at the first sheet's corner as the program would; refusals must be
// WorkbookFileError with a reason that fits a message box.
inline void ReadExpectingWorkbookOrCleanError(const std::filesystem::path& file) {
    try {
        const auto book = spreadsheet::ReadWorkbookFile(file);
        if (!book) {
            std::fputs("a null workbook without an error\n", stderr);
            std::abort();
        }
        if (book->SheetCount() > 0) {
            const auto& sheet = *book->SheetAt(0);
            const auto corner = sheet.LastCell();
            for (int row = 1; row <= std::min(corner.row, 64); ++row) {
                for (int column = 1; column <= std::min(corner.column, 64); ++column) {
                    (void)sheet.Get(row, column);
                }
            }
        }
    } catch (const spreadsheet::WorkbookFileError& error) {
        const std::string_view message = error.what();
        const std::string path = file.string();
        // The file's name, and at most a few lines of why.
        if (message.empty() || message.size() > path.size() + 600 ||
            !spreadsheet::IsUtf8(message)) {
            std::fprintf(stderr, "refusal unfit for a message box (%zu bytes): %.300s\n",
                         message.size(), error.what());
            std::abort();
        }
    }
}

}  // namespace fuzz
