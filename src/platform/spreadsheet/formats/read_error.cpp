#include "platform/spreadsheet/formats/read_error.h"

#include "platform/spreadsheet/formats/read_limits.h"

namespace spreadsheet {

std::string QuoteFileText(std::string_view text, std::size_t limit) {
    const bool cut = text.size() > limit;
    if (cut) {
        text = text.substr(0, limit);
        // Drop a character that the cut left incomplete.
        std::size_t lead = text.size();
        while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(text[lead - 1]);
            const std::size_t length = first >= 0xF0   ? 4
                                       : first >= 0xE0 ? 3
                                       : first >= 0xC0 ? 2
                                                       : 1;
            if (text.size() - (lead - 1) < length) text = text.substr(0, lead - 1);
        }
    }
    std::string quoted;
    quoted.reserve(text.size() + 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        quoted += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    if (cut) quoted += "…";
    return quoted;
}

std::string OversizedSheetText(long long row, long long column) {
    return "лист слишком велик: значение в строке " + std::to_string(row) + ", столбце " +
           std::to_string(column) + ", а прочесть можно лист не более " +
           std::to_string(kMaxReadRows) + " × " + std::to_string(kMaxReadColumns) + " ячеек";
}

}  // namespace spreadsheet
