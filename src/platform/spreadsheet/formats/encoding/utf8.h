// UTF-8, the text of every workbook in memory: what is well-formed, and how a character is
// written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace spreadsheet {

// The length of the well-formed UTF-8 character at the start of the text, 0 when there is none:
// no overlong forms, no surrogates, nothing beyond U+10FFFF, nothing cut off.
std::size_t Utf8CharacterLength(std::string_view text);
// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Appends the character, which must be at most U+10FFFF.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace spreadsheet
