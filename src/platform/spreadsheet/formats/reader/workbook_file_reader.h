// Reading a workbook file of any of the usual spreadsheet formats.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/spreadsheet/workbook.h"

namespace spreadsheet {

enum class WorkbookFormat { OfficeOpenXml, OpenDocument, BinaryXls, Unknown };

// The format as the file's content shows it, whatever its name says. Throws
// automation::EOleException when the file cannot be read at all.
WorkbookFormat DetectWorkbookFormat(const std::filesystem::path& file);

// Every sheet of the file with its cells. Throws automation::EOleException naming the file and
// the reason: missing, unreadable, of no known format, protected by a password, or damaged.
std::shared_ptr<Workbook> ReadWorkbookFile(const std::filesystem::path& file);

}  // namespace spreadsheet
