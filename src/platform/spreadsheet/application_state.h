// What one running spreadsheet application holds: its open workbooks and where it stands.
#pragma once

#include <memory>
#include <vector>

#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/document/workbook.h"

namespace spreadsheet {

class SheetValues;
class WorkbookFileSource;

struct ApplicationState {
    // Where Workbooks.Open reads files.
    std::shared_ptr<WorkbookFileSource> files;
    bool visible = false;
    bool displayAlerts = true;
    std::vector<std::shared_ptr<Workbook>> workbooks;
    // The sheet last opened, added or activated; the application's Range, Cells and ActiveCell
    // address it.
    std::shared_ptr<Sheet> activeSheet;
    CellAddress activeCell;
    int booksMade = 0;  // for the names of new workbooks
    // The range values handed out that still read their sheet; a write to that sheet makes
    // them take their values in first (see DetachValues).
    std::vector<std::weak_ptr<SheetValues>> valuesOut;
};

}  // namespace spreadsheet
