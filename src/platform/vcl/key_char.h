// A typed character as the platform delivers it to key-press handlers; Qt-free, so the key rules
// of the program's logic use it without a window.
#pragma once

namespace vcl {

// Printable characters, Backspace (8), Enter (13), Escape (27), Ctrl+letter as 1 to 26.
// 0 means "no character": a handler sets it to discard the key.
using Char = char16_t;

inline constexpr Char kBackspace = 8;
inline constexpr Char kEnter = 13;
inline constexpr Char kEscape = 27;

}  // namespace vcl
