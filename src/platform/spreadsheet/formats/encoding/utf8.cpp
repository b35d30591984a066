/*
 * Checks and writes UTF-8. Utf8CharacterLength judges one character by its lead byte and the bytes
 * after it, IsUtf8 steps through a text by the lengths it returns, and AppendUtf8 goes the other
 * way, from code point to bytes.
 */
#include "platform/spreadsheet/formats/encoding/utf8.h"

namespace spreadsheet {

// The text must not be empty: its first byte is read without a check.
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
        // The second byte settles what the lead cannot: E0 9F BF would be U+07FF, which fits two
        // bytes, and ED A0 80 would be U+D800, a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000, the first to need four bytes; F4 90 80 80 would be U+110000.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    return length;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharacterLength(text.substr(i));
        // Zero has to end the loop, since adding it would not advance i. An empty text skips the
        // loop and passes.
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// U+20AC takes three bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string& out, char32_t character) {
    if (character < 0x80) {
        out.push_back(static_cast<char>(character));
    } else if (character < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (character >> 6)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else if (character < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (character >> 12)));
        out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (character >> 18)));
        out.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
}

}  // namespace spreadsheet
