// Reading a workbook file of any of the usual spreadsheet formats.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/errors/read_error.h"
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

class ReadOnlyFile;

// The same from a file already open, as the reader process gets it: the book is named
// `bookName`, and the failures are WorkbookReadError with the reason alone.
std::shared_ptr<Workbook> ReadWorkbookFile(const std::shared_ptr<const ReadOnlyFile>& file,
                                           const std::string& bookName);
// The reader's reply for the file's first sheet (sheet_message.h): an .xlsx sheet's cells are
// written into it as they are scanned, the other formats' from the sheet read. Throws as
// ReadWorkbookFile does, and SheetMessageError for a sheet beyond what a message carries.
std::vector<std::byte> ReadFirstSheetMessage(const std::shared_ptr<const ReadOnlyFile>& file);

}  // namespace spreadsheet
