/*
 * Words the messages about content that cannot be read: a bounded quotation of the file's bytes,
 * and refusals that state the limits of read_limits.h.
 */
#include "platform/spreadsheet/formats/errors/read_error.h"

#include <algorithm>

#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"

namespace spreadsheet {

std::string QuoteFileText(std::string_view text, std::size_t characters) {
    std::string quoted;
    // Four bytes a character, the longest UTF-8 has, plus three for the ellipsis.
    quoted.reserve(std::min(text.size(), characters * 4) + 3);
    std::size_t at = 0;
    for (std::size_t count = 0; at < text.size(); ++count) {
        // Reached only while text remains, so a text of exactly this many characters gets no
        // ellipsis.
        if (count == characters) {
            quoted += "…";
            break;
        }
        const std::size_t length = Utf8CharacterLength(text.substr(at));
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            // A control character or a byte that is not text would garble the message.
            quoted += '?';
            // Steps one byte only, so that a good character right after a bad byte is still shown.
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

// The shift turns bytes into units of 2^20, so 128 << 20 is shown as 128.
std::string OversizedCellTextText() {
    return "текст ячейки слишком велик: в одной ячейке можно прочесть не более " +
           std::to_string(kMaxCellTextBytes >> 20) + " МБ текста";
}

}  // namespace spreadsheet
