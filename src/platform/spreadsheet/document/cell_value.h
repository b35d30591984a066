// What a sheet cell holds, as the sheet hands it out.
#pragma once

#include <cstdint>

#include "base/shared_text.h"

namespace spreadsheet {

enum class CellKind : std::uint8_t { Empty, Number, Text, Boolean };

// One cell's value; its text is the workbook's own, shared, not a copy.
struct CellValue {
    CellKind kind = CellKind::Empty;
    double number = 0;
    base::SharedText text;
    std::uint32_t textIndex = 0;  // of the text in its workbook's string table
    bool boolean = false;
};

}  // namespace spreadsheet
