// Reading an Office Open XML workbook straight from its parts.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/spreadsheet/formats/errors/read_error.h"
#include "platform/spreadsheet/workbook.h"

namespace spreadsheet {

// Every worksheet by name; the cells of the first one (numbers, shared and inline texts,
// booleans, the kept results of formulas) at once, those of the others when first asked for.
// Throws WorkbookReadError, and so does the reading of a later sheet.
std::shared_ptr<Workbook> ReadOfficeOpenXml(const std::filesystem::path& file);

}  // namespace spreadsheet
