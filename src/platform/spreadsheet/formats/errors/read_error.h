// Why a workbook file could not be read.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace spreadsheet {

// A file that is not a workbook this reader understands; the text says why, in Russian.
class WorkbookReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Content of a file quoted in a message: at most `limit` bytes, cut on a character boundary,
// control characters and bytes that are not UTF-8 text shown as "?", "…" where it was cut.
std::string QuoteFileText(std::string_view text, std::size_t limit = 60);

}  // namespace spreadsheet
