/*
 * Makes a failure text short enough to show, and measures UTF-8 characters strictly. ShortenQuotes
 * copies the text in stretches and trims what stands between « and ». It sizes characters by the
 * lead byte alone, without Utf8CharacterLength, so malformed bytes do not stop it.
 */
#include "platform/spreadsheet/formats/errors/message_text.h"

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
        const std::size_t close = reason.find(kClose, from);
        // A quote that is not closed runs to the end of the text and is cut like the others.
        const std::size_t end = close == std::string_view::npos ? reason.size() : close;
        out.append(reason.substr(at, from - at));
        std::size_t characters = 0;
        std::size_t i = from;
        for (; i < end && characters < kMaxQuoted; ++characters) {
            const auto lead = static_cast<unsigned char>(reason[i]);
            std::size_t length = 1;
            if (lead >= 0xF0) {
                length = 4;
            } else if (lead >= 0xE0) {
                length = 3;
            } else if (lead >= 0xC0) {
                length = 2;
            }
            // A lead byte may promise more bytes than the quote has left; without this the step
            // could swallow the closing mark or pass the end.
            length = std::min(length, end - i);
            if (lead < 0x20 || lead == 0x7F) {
                out.push_back(' ');
            } else {
                out.append(reason.substr(i, length));
            }
            i += length;
        }
        // Forty letters leave i at end and get no mark; of forty-one, the last is dropped and the
        // mark added.
        if (i < end) out.append("…");
        // The closing mark is not copied yet: it opens the next stretch, or the append after the
        // loop.
        at = end;
    }
    out.append(reason.substr(at));
    return out;
}

std::size_t Utf8CharacterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the allowed range of the second byte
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
    // Has to come before text[1] is read: E2 82 alone promises three bytes, has two and gives 0.
    if (text.size() < length) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    return length;
}

}  // namespace spreadsheet
