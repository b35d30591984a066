/*
 * Reads a workbook within the calling process, by handing the file straight to ReadWorkbookFile.
 */
#include "platform/spreadsheet/formats/reader/in_process_workbook_source.h"

#include "platform/spreadsheet/formats/reader/workbook_file_reader.h"

namespace spreadsheet {

std::shared_ptr<Workbook> InProcessWorkbookSource::Read(const std::filesystem::path& file) {
    return ReadWorkbookFile(file);
}

}  // namespace spreadsheet
