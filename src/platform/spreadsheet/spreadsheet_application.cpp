#include "platform/spreadsheet/spreadsheet_application.h"

#include <memory>
#include <string>

#include "platform/automation/com.h"
#include "platform/spreadsheet/application_object.h"

namespace spreadsheet {

void RegisterSpreadsheetApplication() {
    automation::RegisterClass(
        std::string(kProgId), std::string(kClassId),
        []() -> automation::DispatchPtr { return std::make_shared<ApplicationObject>(); });
}

}  // namespace spreadsheet
