// The platform's text-to-integer conversion, used for every text the program reads as a number.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/integer_text.h"

namespace vcl {

using base::TryStrToInt;

// As TryStrToInt, but throws EConvertError "'<text>' is not a valid integer value".
[[nodiscard]] std::int32_t StrToInt(std::string_view text);

}  // namespace vcl
