// A typed character as the platform delivers it to key-press handlers; Qt-free, so the key rules
// of the program's logic use it without a window.
#pragma once

namespace vcl {

// One character: printable characters (those beyond the basic plane included, as one character),
// Backspace (8, Ctrl+H too), Enter (13), Ctrl+Enter (10), Escape (27), Ctrl+Backspace (127),
// Ctrl+letter as 1 to 26. 0 means "no character": a handler sets it to discard the key.
using Char = char32_t;

inline constexpr Char kCtrlA = 1;
inline constexpr Char kCtrlC = 3;
inline constexpr Char kBackspace = 8;
inline constexpr Char kLineFeed = 10;
inline constexpr Char kEnter = 13;
inline constexpr Char kCtrlX = 24;
inline constexpr Char kCtrlZ = 26;
inline constexpr Char kEscape = 27;
inline constexpr Char kDelete = 127;

}  // namespace vcl
