/*
 * Builds the exception for a failed open or save, its what() joining step, file and reason in one
 * sentence.
 */
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"

#include <utility>

namespace spreadsheet {
namespace {

std::string MessageOf(WorkbookFileError::Step step, const std::string& file,
                      const std::string& reason) {
    const char* failed = step == WorkbookFileError::Step::Open ? "Не удалось открыть книгу «"
                                                               : "Не удалось сохранить книгу «";
    return failed + file + "»: " + reason;
}

}  // namespace

// The base is initialized before the members, so MessageOf reads the reason while it is whole; the
// move into reason_ comes last.
WorkbookFileError::WorkbookFileError(Step step, const std::filesystem::path& file,
                                     std::string reason)
    : std::runtime_error(MessageOf(step, file.string(), reason)),
      step_(step),
      file_(file.string()),
      reason_(std::move(reason)) {}

}  // namespace spreadsheet
