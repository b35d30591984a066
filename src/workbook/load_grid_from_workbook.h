// Reads the first worksheet of a workbook into the table through the spreadsheet application's
// automation.
#pragma once

#include <string>
#include <string_view>

#include "platform/vcl/string_grid_store.h"

// Opens FileName in "Excel.Application", takes the rectangle from A1 to the last used cell of
// its first worksheet and puts each value as text into table cell (column - 1, row - 1). The
// table ends with as many columns as the rectangle and two rows more. Returns true when every
// step succeeded; any failure is thrown after the application has been quit. A rectangle larger
// than the table can hold is refused before the table is touched.
bool LoadGridFromWorkbook(vcl::StringGridStore& Grid, const std::string& FileName);

// The file name after its last "\" or "/": how the application names an open workbook.
std::string_view WorkbookNameOf(std::string_view FileName);
