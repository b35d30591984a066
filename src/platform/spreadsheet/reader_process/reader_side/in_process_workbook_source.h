// Workbooks read inside this process: quick, but a fault in a file library takes the process
// down with it. For tests and benchmarks.
#pragma once

#include "platform/spreadsheet/formats/workbook_file_source.h"

namespace spreadsheet {

class InProcessWorkbookSource final : public WorkbookFileSource {
  public:
    // Every sheet of the file, read with ReadWorkbookFile.
    std::shared_ptr<Workbook> Read(const std::filesystem::path& file) override;
};

}  // namespace spreadsheet
