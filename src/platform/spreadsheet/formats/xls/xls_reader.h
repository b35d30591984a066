// Reading the binary workbook format of the older spreadsheet versions (BIFF5 and BIFF8) from
// its container.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/container/compound_file.h"

namespace spreadsheet {

// The workbook stream is damaged or of a kind this reader does not take; the text says why,
// in Russian.
class XlsReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The workbook is encrypted.
class XlsProtectedError : public XlsReadError {
  public:
    using XlsReadError::XlsReadError;
};

// The worksheets by name, the first one with its cells: numbers (dates and times as text),
// texts, booleans, error values as their texts ("#DIV/0!") and the results that formulas keep.
// Throws XlsReadError, or CompoundFileError for a damaged container.
std::shared_ptr<Workbook> ReadBinaryXls(const CompoundFile& container, std::string bookName);

}  // namespace spreadsheet
