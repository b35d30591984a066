// Writing a workbook as an Office Open XML file.
#pragma once

#include <filesystem>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/formats/writer/replacing_file.h"

namespace spreadsheet {

// Writes every sheet (numbers as numbers, texts as strings, names kept) to a temporary file in
// the target's folder and then renames it over the target, so the target is either the whole new
// workbook or what it was before; a link at the target stays and its file is replaced, with its
// permission bits. Throws WorkbookFileError naming the file and the reason.
void WriteWorkbookFile(const Workbook& book, const std::filesystem::path& target,
                       const FileCalls& calls = FileCalls{});

}  // namespace spreadsheet
