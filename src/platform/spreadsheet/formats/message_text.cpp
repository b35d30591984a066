/*
 * Shortens the quoted parts of a message in one pass from left to right and leaves the rest as it
 * is.
 */
#include "platform/spreadsheet/formats/message_text.h"

#include <algorithm>

namespace spreadsheet {

std::string ShortenQuotes(std::string_view reason) {
    constexpr std::string_view kOpen = "«";
    constexpr std::string_view kClose = "»";
    constexpr std::size_t kMaxQuoted = 40;  // characters
    std::string out;
    std::size_t at = 0;
    while (at < reason.size()) {
        const std::size_t open = reason.find(kOpen, at);
        if (open == std::string_view::npos) break;
        const std::size_t from = open + kOpen.size();
        // The first closing mark ends the quote, so a second « before it counts as quoted text.
        const std::size_t close = reason.find(kClose, from);
        const std::size_t end = close == std::string_view::npos ? reason.size() : close;
        out.append(reason.substr(at, from - at));
        std::size_t characters = 0;
        std::size_t i = from;
        for (; i < end && characters < kMaxQuoted; ++characters) {
            const auto lead = static_cast<unsigned char>(reason[i]);
            // The length is taken from the lead byte without checking the bytes after it; a stray
            // continuation byte counts as one character.
            std::size_t length = 1;
            if (lead >= 0xF0) {
                length = 4;
            } else if (lead >= 0xE0) {
                length = 3;
            } else if (lead >= 0xC0) {
                length = 2;
            }
            length = std::min(length, end - i);
            // Applies to quoted text only: a line break outside the marks stays.
            if (lead < 0x20 || lead == 0x7F) {
                out.push_back(' ');
            } else {
                out.append(reason.substr(i, length));
            }
            i += length;
        }
        if (i < end) out.append("…");
        at = end;
    }
    // Copies what follows the last quote, its closing mark included; a text without quotes comes
    // here whole.
    out.append(reason.substr(at));
    return out;
}

}  // namespace spreadsheet
