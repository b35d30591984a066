// Failure texts that quote what a file holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace spreadsheet {

// The text with everything quoted in «» cut to 40 characters (marked by "…") and control
// characters made spaces: a message box is no place for a whole damaged part.
std::string ShortenQuotes(std::string_view reason);

// The length of the well-formed UTF-8 character at the start of the text, 0 when there is none:
// no overlong forms, no surrogates, nothing beyond U+10FFFF, nothing cut off.
std::size_t Utf8CharacterLength(std::string_view text);

}  // namespace spreadsheet
