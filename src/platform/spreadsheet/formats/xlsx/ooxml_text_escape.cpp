/*
 * Turns "_xHHHH_" escapes into UTF-8 inside the string itself. DecodeOoxmlEscapes moves a read and
 * a write position forward, tests each read position with IsOoxmlEscapeAt and copies down whatever
 * is no escape. The write position never passes the read one, so no second buffer is needed.
 */
#include "platform/spreadsheet/formats/xlsx/ooxml_text_escape.h"

#include <cstdint>

namespace spreadsheet {
namespace {

constexpr std::size_t kEscapeLength = 7;  // "_xHHHH_"

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Call only where IsOoxmlEscapeAt holds: neither the bounds nor HexDigit's -1 is checked here.
std::uint32_t UnitAt(std::string_view text, std::size_t at) {
    std::uint32_t unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        unit = unit * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
    }
    return unit;
}

// Writes the UTF-8 of code at text[to]; there is room, as it is never longer than its escape.
std::size_t PutUtf8(std::uint32_t code, std::string& text, std::size_t to) {
    const auto put = [&](std::uint32_t byte) { text[to++] = static_cast<char>(byte); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return to;
}

}  // namespace

bool IsOoxmlEscapeAt(std::string_view text, std::size_t at) {
    // The size test comes first because the unsigned subtraction would wrap on a shorter text.
    if (text.size() < kEscapeLength || at > text.size() - kEscapeLength) return false;
    if (text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return false;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (HexDigit(text[i]) < 0) return false;
    }
    return true;
}

void DecodeOoxmlEscapes(std::string& text, std::size_t from) {
    const auto first = text.find("_x", from);
    if (first == std::string::npos) return;
    std::size_t to = first;
    std::size_t at = first;
    while (at < text.size()) {
        // Decoded output is not scanned again, so "_x005F_x0041_" ends as the literal "_x0041_".
        if (!IsOoxmlEscapeAt(text, at)) {
            text[to++] = text[at++];
            continue;
        }
        std::uint32_t code = UnitAt(text, at);
        at += kEscapeLength;
        // Two escapes can form one character: "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. Without a low half next, only the first escape is consumed.
        if (code >= 0xD800 && code <= 0xDBFF && IsOoxmlEscapeAt(text, at) &&
            UnitAt(text, at) >= 0xDC00 && UnitAt(text, at) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (UnitAt(text, at) - 0xDC00);
            at += kEscapeLength;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        to = PutUtf8(code, text, to);
    }
    text.resize(to);
}

}  // namespace spreadsheet
