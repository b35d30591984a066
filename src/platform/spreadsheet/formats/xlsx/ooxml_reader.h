// Reading an Office Open XML workbook straight from its parts.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/cells/cell_sink.h"
#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {

class ZipArchive;

// The part the package's relationships name as its main one, "xl/workbook.xml" when they name
// none the package holds. Throws WorkbookReadError when they cannot be read.
std::string WorkbookPartName(const ZipArchive& archive);

// Every worksheet by name; the cells of the first one (numbers, shared and inline texts,
// booleans, the kept results of formulas) at once, those of the others when first asked for.
// Throws WorkbookReadError, and so does the reading of a later sheet.
std::shared_ptr<Workbook> ReadOfficeOpenXml(const std::filesystem::path& file);
// The same from an archive already open; the book is named `bookName`.
std::shared_ptr<Workbook> ReadOfficeOpenXml(std::shared_ptr<const ZipArchive> archive,
                                            std::string bookName);
// The first sheet's cells, written as its worksheet is scanned, into the sink that `sinkFor`
// gives for the sheet's name. Throws as ReadOfficeOpenXml does, and WorkbookReadError when the
// book has no sheet.
void ReadOfficeOpenXmlFirstSheet(
    std::shared_ptr<const ZipArchive> archive,
    const std::function<CellSink&(const std::string& sheetName)>& sinkFor);

}  // namespace spreadsheet
