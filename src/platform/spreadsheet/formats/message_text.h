// Failure texts that quote what a file holds.
#pragma once

#include <string>
#include <string_view>

namespace spreadsheet {

// The text with everything quoted in «» cut to 40 characters (marked by "…") and control
// characters made spaces: a message box is no place for a whole damaged part.
std::string ShortenQuotes(std::string_view reason);

}  // namespace spreadsheet
