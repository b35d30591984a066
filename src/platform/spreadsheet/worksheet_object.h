// One worksheet as automation hands it out.
#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/application_state.h"

namespace spreadsheet {

class WorksheetObject final : public automation::Dispatch {
  public:
    WorksheetObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book,
                    std::shared_ptr<Sheet> sheet);

    automation::Variant Invoke(std::string_view name, automation::InvokeKind kind,
                               std::span<automation::Argument> args) override;
    // Cells has a number of its own: saving a table writes one cell per call.
    automation::DispId IdOfName(std::string_view name) override;
    automation::Variant InvokeById(automation::DispId id, automation::InvokeKind kind,
                                   std::span<automation::Argument> args) override;

  private:
    void Rename(const automation::Variant& value);
    automation::Variant Cells(automation::InvokeKind kind, std::span<automation::Argument> args);

    std::shared_ptr<ApplicationState> app_;
    std::shared_ptr<Workbook> book_;
    std::shared_ptr<Sheet> sheet_;
};

}  // namespace spreadsheet
