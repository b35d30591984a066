#include "platform/vcl/error_text.h"

namespace vcl {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (text.empty()) return text;
    // The last byte of a UTF-8 sequence of two bytes or more is >= 0x80, above '.', exactly as
    // the whole code point is; a single byte compares as itself.
    const auto last = static_cast<unsigned char>(text.back());
    if (last > static_cast<unsigned char>('.')) text += '.';
    return text;
}

}  // namespace vcl
