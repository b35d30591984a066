/*
 * Hands each path straight to ReadWorkbookFile, keeping no state between reads.
 */
#include "platform/spreadsheet/reader_process/reader_side/in_process_workbook_source.h"

#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"

namespace spreadsheet {

std::shared_ptr<Workbook> InProcessWorkbookSource::Read(const std::filesystem::path& file) {
    // Nothing is caught here, so its exceptions reach the caller.
    return ReadWorkbookFile(file);
}

}  // namespace spreadsheet
