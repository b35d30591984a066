// The in-process spreadsheet application that the workbook routines reach as
// "Excel.Application".
#pragma once

#include <string_view>

namespace spreadsheet {

inline constexpr std::string_view kProgId = "Excel.Application";
inline constexpr std::string_view kClassId = "{6A4E1B52-3C1D-4F0B-9D8E-2B7C5A1F0E93}";

// Makes the application creatable by its identifier; every creation starts a fresh application
// with no workbooks, which ends with its last reference.
void RegisterSpreadsheetApplication();

}  // namespace spreadsheet
