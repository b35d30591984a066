/*
 * Passes opening and saving on to the file layer and rethrows its WorkbookFileError as
 * EOleException, with the file and the reason as separate details. Other exceptions go through
 * unchanged.
 */
#include "platform/spreadsheet/workbook_file_calls.h"

#include <utility>

#include "platform/automation/hresult.h"
#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"

namespace spreadsheet {
namespace {

[[noreturn]] void ThrowAutomationFailure(const WorkbookFileError& failure) {
    throw automation::EOleException(automation::DISP_E_EXCEPTION, failure.what(),
                                    {failure.File(), failure.Reason()});
}

}  // namespace

std::shared_ptr<Workbook> OpenWorkbookFile(WorkbookFileSource& source,
                                           const std::filesystem::path& file) {
    std::shared_ptr<Workbook> book;
    try {
        book = source.Read(file);
    } catch (const WorkbookFileError& failure) {
        ThrowAutomationFailure(failure);
    }
    // A sheet read later fails outside the try above, when this function has long returned. The
    // loader is therefore wrapped in one that translates its failures too, and the wrapper owns
    // the original. A book without a loader is returned as it came.
    if (auto loader = book->Loader()) {
        book->SetSheetLoader([loader = std::move(loader)](int index, Sheet& sheet) {
            try {
                loader(index, sheet);
            } catch (const WorkbookFileError& failure) {
                ThrowAutomationFailure(failure);
            }
        });
    }
    return book;
}

void SaveWorkbookFile(const Workbook& book, const std::filesystem::path& target) {
    try {
        WriteWorkbookFile(book, target);
    } catch (const WorkbookFileError& failure) {
        ThrowAutomationFailure(failure);
    }
}

}  // namespace spreadsheet
