// A workbook as the parts of an Office Open XML package: every sheet with its name, numbers as
// numbers, texts as shared strings.
#pragma once

#include <stdexcept>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/container/zip_writer.h"

namespace spreadsheet {

// Content the format cannot hold; the message says what and where, for the user.
class UnsavableContent : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void WriteOfficeOpenXml(const Workbook& book, ZipWriter& zip);

// The name of a cell as the sheet shows it: row 1, column 1 is "A1".
std::string CellName(int row, int column);

}  // namespace spreadsheet
