// What every workbook reader owes any bytes: a workbook, or the documented error with a short,
// readable reason. Anything else (another exception, a crash, a hang, a sanitizer report) ends
// the fuzzer with the input saved.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/automation/hresult.h"
#include "platform/spreadsheet/formats/reader/workbook_file_reader.h"

namespace fuzz {

inline bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else
            return false;
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// Loads the file and looks at the first sheet's corner as the program would; refusals must be
// EOleException with a reason that fits a message box.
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
    } catch (const automation::EOleException& error) {
        const std::string_view message = error.what();
        const std::string path = file.string();
        // The file's name, and at most a few lines of why.
        if (message.empty() || message.size() > path.size() + 600 || !IsUtf8(message)) {
            std::fprintf(stderr, "refusal unfit for a message box (%zu bytes): %.300s\n",
                         message.size(), error.what());
            std::abort();
        }
    }
}

}  // namespace fuzz
