// Workbook files opened and saved for the automation objects: where the file layer's failures
// become the automation failure a caller sees, naming the file and the reason apart.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/workbook_file_source.h"

namespace spreadsheet {

// The workbook in the file; its later sheets, read when first asked for, fail the same way.
std::shared_ptr<Workbook> OpenWorkbookFile(WorkbookFileSource& source,
                                           const std::filesystem::path& file);
void SaveWorkbookFile(const Workbook& book, const std::filesystem::path& target);

}  // namespace spreadsheet
