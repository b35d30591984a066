#include "platform/spreadsheet/formats/errors/read_error.h"

#include <algorithm>

#include "platform/spreadsheet/formats/errors/message_text.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"

namespace spreadsheet {

std::string QuoteFileText(std::string_view text, std::size_t limit) {
    std::string quoted;
    quoted.reserve(std::min(text.size(), limit) + 3);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = Utf8CharacterLength(text.substr(at));
        if (at + std::max<std::size_t>(length, 1) > limit) {
            quoted += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            // A control character or a byte that is not text would garble the message.
            quoted += '?';
            ++at;
        } else {
            quoted.append(text.substr(at, length));
            at += length;
        }
    }
    return quoted;
}

std::string OversizedSheetText(long long row, long long column) {
    return "лист слишком велик: значение в строке " + std::to_string(row) + ", столбце " +
           std::to_string(column) + ", а прочесть можно лист не более " +
           std::to_string(kMaxReadRows) + " × " + std::to_string(kMaxReadColumns) + " ячеек";
}

}  // namespace spreadsheet
