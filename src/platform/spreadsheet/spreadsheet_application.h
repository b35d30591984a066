// The in-process spreadsheet application that the workbook routines reach as
// "Excel.Application".
#pragma once

#include <memory>
#include <string_view>

#include "platform/spreadsheet/formats/workbook_file_source.h"

namespace spreadsheet {

inline constexpr std::string_view kProgId = "Excel.Application";
inline constexpr std::string_view kClassId = "{6A4E1B52-3C1D-4F0B-9D8E-2B7C5A1F0E93}";

// Makes the application creatable by its identifier; every creation starts a fresh application
// with no workbooks, which ends with its last reference. Its Workbooks.Open reads from files:
// the program passes the isolated reader (IsolatedWorkbookSource with ReaderBesideProgram()).
void RegisterSpreadsheetApplication(std::shared_ptr<WorkbookFileSource> files);

}  // namespace spreadsheet
