// What a sheet cell holds, as the sheet hands it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/vcl/shared_text.h"

namespace spreadsheet {

enum class CellKind : std::uint8_t { Empty, Number, Text, Boolean };

// One cell's value; its text is the workbook's own, shared, not a copy.
struct CellValue {
    CellKind kind = CellKind::Empty;
    double number = 0;
    vcl::SharedText text;
    std::uint32_t textIndex = 0;  // of the text in its workbook's string table
    bool boolean = false;
};

// The number a typed text stands for when it is a plain decimal integer written exactly as that
// number prints ("5", "-3", "0"); anything else ("05", "+5", " 5", "-0", "1.5") stays text, so
// reading the cell back gives the same text. Up to 15 digits, all of which a double holds.
std::optional<double> PlainIntegerValue(std::string_view text);

}  // namespace spreadsheet
