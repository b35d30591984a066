// Numbers as the XML formats write them.
#pragma once

#include <optional>
#include <string_view>

namespace spreadsheet {

// A number written as an xsd:double, the one reading of every format's number texts: white
// space around it, a leading "+", "INF", "-INF" and "NaN" are allowed; a value too small for a
// double is zero, one too large infinite. Nothing for any other text.
std::optional<double> ParseXsdDouble(std::string_view text);

// Text as an xsd:boolean, white space around it allowed: "true"/"1" or "false"/"0"; nothing for
// any other text.
std::optional<bool> ParseXsdBoolean(std::string_view text);

// The text without the XML white space (space, tab, line ends) around it.
std::string_view TrimXmlSpace(std::string_view text);

// What a cell shows for a number no double can hold, in every format.
inline constexpr std::string_view kImpossibleNumberText = "#NUM!";

}  // namespace spreadsheet
