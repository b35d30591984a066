// The platform's text-to-integer conversion, used for every text the program reads as a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vcl {

// Leading spaces, an optional sign, then decimal digits or a hexadecimal number introduced by
// "$", "x" or "0x" (either case of the x); the value must fit 32 signed bits and nothing may
// follow it. Returns nothing for any other text.
[[nodiscard]] std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt, but throws EConvertError "'<text>' is not a valid integer value".
[[nodiscard]] std::int32_t StrToInt(std::string_view text);

}  // namespace vcl
