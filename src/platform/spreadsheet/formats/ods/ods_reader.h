// Reading an OpenDocument spreadsheet straight from its content part.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {

class ZipArchive;

// Every table by name; the cells of the first one at once, those of the others when first asked
// for. Numbers, texts as the file stores them (spaces kept), booleans, dates and times as text,
// the kept results of formulas, error cells as their text; repeated rows and columns as the
// cells they stand for. Throws WorkbookReadError, and so does the reading of a later table.
std::shared_ptr<Workbook> ReadOpenDocument(const std::filesystem::path& file);
// The same from an archive already open; the book is named `bookName`.
std::shared_ptr<Workbook> ReadOpenDocument(std::shared_ptr<const ZipArchive> archive,
                                           const std::string& bookName);

}  // namespace spreadsheet
