// Writes the table into a new workbook through the spreadsheet application's automation.
#pragma once

#include <string>

#include "platform/vcl/string_grid_store.h"

// Why a save failed, as the spreadsheet application gave it.
struct WorkbookSaveFailure {
    std::string file;    // where the file is on this system; empty when the application did not say
    std::string reason;  // the reason alone, without the words naming the failed call
};

// Starts "Excel.Application" out of sight, copies every cell of the table at its current size
// into a new sheet named "My Sheet Name" (cell (c, r) at sheet row r + 1, column c + 1) and saves
// the workbook under FileName. Returns true exactly when the save succeeded; a failed save
// returns false and, when Failure is given, puts why there. Any other failure is thrown after
// the application has been quit. The table is never changed.
//
// The by-name calls it makes, in order of first use, and what answers each in the spreadsheet
// application (tests/workbook/workbook_call_map_test.cpp holds this table to the calls made):
//   Visible       src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Workbooks     src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Add           src/platform/spreadsheet/workbooks_object.cpp    WorkbooksObject::Invoke
//   WorkSheets    src/platform/spreadsheet/workbook_object.cpp     WorkbookObject::Invoke
//   Name          src/platform/spreadsheet/worksheet_object.cpp    WorksheetObject::Invoke
//   Cells         src/platform/spreadsheet/worksheet_object.cpp    WorksheetObject::InvokeById
//   SaveAs        src/platform/spreadsheet/workbook_object.cpp     WorkbookObject::Invoke
//   DisplayAlerts src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
//   Quit          src/platform/spreadsheet/application_object.cpp  ApplicationObject::Invoke
bool SaveGridToWorkbook(vcl::StringGridStore& Grid, const std::string& FileName,
                        WorkbookSaveFailure* Failure = nullptr);

// The text for a failed save under FileName: it names the file, where it is on this system when
// that differs, and the reason.
std::string SaveFailureMessage(const std::string& FileName, const WorkbookSaveFailure& Failure);
