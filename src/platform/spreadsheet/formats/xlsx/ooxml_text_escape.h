// The escapes Office Open XML writes in texts for characters XML cannot carry: "_x0009_" is a
// tab, and "_x005F_" an underscore, which is how a text keeps a literal "_x0041_".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace spreadsheet {

// Whether an escape "_xHHHH_" (hex digits of either case) starts at text[at].
bool IsOoxmlEscapeAt(std::string_view text, std::size_t at);

// Replaces the escapes in text from `from` on by the characters they stand for; a surrogate
// without its pair becomes the replacement character. The text only shrinks.
void DecodeOoxmlEscapes(std::string& text, std::size_t from);

}  // namespace spreadsheet
