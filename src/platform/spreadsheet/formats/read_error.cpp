#include "platform/spreadsheet/formats/read_error.h"

#include <algorithm>

#include "platform/spreadsheet/formats/read_limits.h"

namespace spreadsheet {

namespace {

// The length of the well-formed UTF-8 character at the start of text, or 0 when it is not one
// (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence, beyond U+10FFFF).
std::size_t Utf8CharacterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrowed where the lead demands
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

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
