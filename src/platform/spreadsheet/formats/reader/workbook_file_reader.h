// Reading a workbook file of any of the usual spreadsheet formats.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"

namespace spreadsheet {

// BinaryOfficeOpenXml (.xlsb) is known by its package but not read.
enum class WorkbookFormat { OfficeOpenXml, OpenDocument, BinaryXls, BinaryOfficeOpenXml, Unknown };

// The format as the file's content shows it, whatever its name says. Throws
// WorkbookFileError when the file cannot be read at all.
WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& file);

// Every sheet of the file with its cells. Throws WorkbookFileError naming the file and
// the reason: missing, unreadable, of no known format, protected by a password, or damaged.
std::shared_ptr<Workbook> ReadWorkbookFile(const std::filesystem::path& file);

}  // namespace spreadsheet
