// Integers written as text: the one grammar every text the program reads as a whole number
// goes through.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// Leading spaces, an optional sign, then decimal digits or a hexadecimal number introduced by
// "$", "x" or "0x" (either case of the x); the value must fit 32 signed bits and nothing may
// follow it. Returns nothing for any other text.
[[nodiscard]] std::optional<std::int32_t> TryStrToInt(std::string_view text);

}  // namespace base
