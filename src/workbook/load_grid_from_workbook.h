// Reads the first worksheet of a workbook into the table through the spreadsheet application's
// automation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/vcl/string_grid_store.h"

// The most memory a load's texts may take, those the file brings and those made from its
// numbers together, each buffer counted once with the heap's overhead (base::SharedText's
// footprint): the same figure as the most text a reader's message may carry.
inline constexpr std::size_t kLoadTextBudget = std::size_t{128} << 20;

// Opens FileName in "Excel.Application", takes the rectangle from A1 to the last used cell of
// its first worksheet and puts each value as text into table cell (column - 1, row - 1). The
// table ends with as many columns as the rectangle and two rows more. Returns true when every
// step succeeded; any failure is thrown after the application has been quit, and leaves the
// table as it was: its sizes, fixed rows and columns, cells and current cell. A rectangle larger
// than the table can hold, or texts beyond kLoadTextBudget, are refused with a message naming
// the file.
//
// The by-name calls it makes, in order of first use, and what answers each in the spreadsheet
// application (tests/workbook/workbook_call_map_test.cpp holds this table to the calls made):
//   Visible       src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Workbooks     src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Open          src/platform/spreadsheet/workbooks_object.cpp    WorkbooksObject::Invoke
//   WorkSheets    src/platform/spreadsheet/workbook_object.cpp     WorkbookObject::Invoke
//   Cells         src/platform/spreadsheet/worksheet_object.cpp    WorksheetObject::Invoke
//   SpecialCells  src/platform/spreadsheet/range_object.cpp        RangeObject::Invoke
//   Activate      src/platform/spreadsheet/range_object.cpp        RangeObject::Invoke
//   ActiveCell    src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Row           src/platform/spreadsheet/range_object.cpp        RangeObject::Invoke
//   Column        src/platform/spreadsheet/range_object.cpp        RangeObject::Invoke
//   Cells         src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Item          src/platform/spreadsheet/range_object.cpp        RangeObject::Invoke
//   Range         src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Value         src/platform/spreadsheet/range_object.cpp        RangeObject::Invoke
//   Quit          src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
bool LoadGridFromWorkbook(vcl::StringGridStore& Grid, const std::string& FileName);

// The file name after its last "/", or after its last "\" or "/" when it starts with a drive
// letter: how the application names an open workbook.
std::string_view WorkbookNameOf(std::string_view FileName);
