/*
 * Wraps TryStrToInt so that a missing result becomes an EConvertError quoting the text it refused.
 */
#include "platform/vcl/str_to_int.h"

#include <string>

#include "platform/vcl/vcl_exception.h"

namespace vcl {

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace vcl
