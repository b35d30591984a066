#include "platform/vcl/shown_text.h"

namespace vcl {

std::string_view ShownStart(std::string_view utf8, std::size_t maxCharacters) {
    if (utf8.size() <= maxCharacters) return utf8;  // no more characters than bytes
    std::size_t characters = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        // A continuation byte belongs to the character before it, unless it stands first.
        if ((byte & 0xC0) == 0x80 && at > 0) continue;
        if (characters == maxCharacters) return utf8.substr(0, at);
        ++characters;
    }
    return utf8;
}

}  // namespace vcl
