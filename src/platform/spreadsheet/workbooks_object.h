// The open workbooks of an application as automation hands them out.
#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/application_state.h"

namespace spreadsheet {

class WorkbooksObject final : public automation::Dispatch {
  public:
    explicit WorkbooksObject(std::shared_ptr<ApplicationState> app);

    automation::Variant Invoke(std::string_view name, automation::InvokeKind kind,
                               std::span<automation::Argument> args) override;

    // The workbook by 1-based number or by its file name.
    static automation::DispatchPtr Item(const std::shared_ptr<ApplicationState>& app,
                                        const automation::Variant& index);

  private:
    automation::Variant Add(std::span<automation::Argument> args);
    automation::Variant Open(std::span<automation::Argument> args);

    std::shared_ptr<ApplicationState> app_;
};

}  // namespace spreadsheet
