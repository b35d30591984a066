/*
 * Registers a factory under the program and class identifiers; the applications it makes share one
 * file source, which the stored closure keeps alive.
 */
#include "platform/spreadsheet/spreadsheet_application.h"

#include <memory>
#include <string>

#include "platform/automation/com.h"
#include "platform/spreadsheet/application_object.h"

namespace spreadsheet {

void RegisterSpreadsheetApplication(std::shared_ptr<WorkbookFileSource> files) {
    automation::RegisterClass(std::string(kProgId), std::string(kClassId),
                              [files = std::move(files)]() -> automation::DispatchPtr {
                                  // Copied, not moved, so the next creation still has it.
                                  return std::make_shared<ApplicationObject>(files);
                              });
}

}  // namespace spreadsheet
