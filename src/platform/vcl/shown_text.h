// How much of a cell's text a cell can show. A loaded cell may hold megabytes; laying all of it
// out for every paint would cost seconds and gigabytes for the few characters that fit.
#pragma once

#include <cstddef>
#include <string_view>

namespace vcl {

// Characters laid out per pixel of a cell's width at most: a visible character is a pixel wide
// at least, and a few combining marks may sit on it.
inline constexpr std::size_t kShownCharactersPerPixel = 4;

// The start of the UTF-8 text up to at most maxCharacters characters (bytes that start one,
// a stray continuation byte or a malformed byte counting as its own), cut at a character
// boundary; the whole text when it is not longer.
std::string_view ShownStart(std::string_view utf8, std::size_t maxCharacters);

}  // namespace vcl
