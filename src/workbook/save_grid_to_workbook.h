// Writes the table into a new workbook through the spreadsheet application's automation.
#pragma once

#include <string>

#include "platform/vcl/string_grid_store.h"

// Starts "Excel.Application" out of sight, copies every cell of the table at its current size
// into a new sheet named "My Sheet Name" (cell (c, r) at sheet row r + 1, column c + 1) and saves
// the workbook under FileName. Returns true exactly when the save succeeded; a failed save
// returns false and, when SaveFailure is given, puts the reason there. Any other failure is
// thrown after the application has been quit. The table is never changed.
bool SaveGridToWorkbook(vcl::StringGridStore& Grid, const std::string& FileName,
                        std::string* SaveFailure = nullptr);
