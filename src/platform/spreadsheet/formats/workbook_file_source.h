// Where the spreadsheet application gets the workbooks it opens.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"

namespace spreadsheet {

class WorkbookFileSource {
  public:
    virtual ~WorkbookFileSource() = default;

    // The workbook in the file, at least its first sheet with every cell; throws
    // WorkbookFileError naming the file and, in Russian, the reason.
    virtual std::shared_ptr<Workbook> Read(const std::filesystem::path& file) = 0;
};

}  // namespace spreadsheet
