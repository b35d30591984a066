// A rectangle of cells of one worksheet, as automation hands it out.
#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/application_state.h"
#include "platform/spreadsheet/document/sheet.h"

namespace spreadsheet {

// Before a sheet changes: the values of its ranges handed out earlier keep what they showed.
void DetachValues(ApplicationState& app, const Sheet& sheet);

class RangeObject final : public automation::Dispatch {
  public:
    // valueAsArray: the value comes back as an array even for a single cell, as for a range
    // named by its corners; a cell taken by row and column gives its value alone.
    RangeObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Sheet> sheet,
                CellAddress first, CellAddress last, bool valueAsArray);

    automation::Variant Invoke(std::string_view name, automation::InvokeKind kind,
                               std::span<automation::Argument> args) override;

    [[nodiscard]] const std::shared_ptr<Sheet>& SheetOf() const { return sheet_; }
    [[nodiscard]] CellAddress First() const { return first_; }
    [[nodiscard]] CellAddress Last() const { return last_; }

    // The range the caller names: Range["A1"], Range["A1:C3"], Range["A1", other range], ...
    static automation::DispatchPtr Named(const std::shared_ptr<ApplicationState>& app,
                                         const std::shared_ptr<Sheet>& sheet,
                                         std::span<automation::Argument> args);
    // Cells without arguments: every cell of the sheet; with a row and a column: that cell,
    // counted from the range's top-left corner.
    static automation::DispatchPtr CellsOf(const std::shared_ptr<ApplicationState>& app,
                                           const std::shared_ptr<Sheet>& sheet, CellAddress origin,
                                           std::span<automation::Argument> args);

  private:
    automation::Variant Value() const;
    void SetValue(const automation::Variant& value);

    std::shared_ptr<ApplicationState> app_;
    std::shared_ptr<Sheet> sheet_;
    CellAddress first_;
    CellAddress last_;
    bool valueAsArray_ = false;
};

}  // namespace spreadsheet
