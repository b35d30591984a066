// Reading an Office Open XML workbook straight from its parts.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/spreadsheet/workbook.h"

namespace spreadsheet {

// A file that is not a workbook this reader understands; the text says why, in Russian.
class WorkbookReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every worksheet with its cells: numbers, shared and inline texts, booleans, the kept results
// of formulas. Throws WorkbookReadError.
std::shared_ptr<Workbook> ReadOfficeOpenXml(const std::filesystem::path& file);

}  // namespace spreadsheet
