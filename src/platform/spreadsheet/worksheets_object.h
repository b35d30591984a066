// The worksheets of one workbook as automation hands them out.
#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/application_state.h"

namespace spreadsheet {

class WorksheetsObject final : public automation::Dispatch {
  public:
    WorksheetsObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book);

    automation::Variant Invoke(std::string_view name, automation::InvokeKind kind,
                               std::span<automation::Argument> args) override;

    // The sheet by 1-based number or by name.
    static automation::DispatchPtr Item(const std::shared_ptr<ApplicationState>& app,
                                        const std::shared_ptr<Workbook>& book,
                                        const automation::Variant& index);

  private:
    std::shared_ptr<ApplicationState> app_;
    std::shared_ptr<Workbook> book_;
};

}  // namespace spreadsheet
