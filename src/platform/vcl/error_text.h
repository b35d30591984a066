// How the application's general error handler turns a failure's message into the error box text.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

// Appends "." when the code of the message's last character is greater than that of "." (so
// after a letter, a digit, "?" or ":", but not after "!", ")", ",", "-" or a space). The message
// is UTF-8; its last character is taken as a whole code point. An empty message stays empty.
[[nodiscard]] std::string ErrorBoxText(std::string_view message);

}  // namespace vcl
