// One open workbook as automation hands it out.
#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/application_state.h"

namespace spreadsheet {

// Holds shared pointers only, so several of these objects may stand for one workbook and see each
// other's changes. The workbook lives at least as long as an object that refers to it.
class WorkbookObject final : public automation::Dispatch {
  public:
    WorkbookObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Workbook> book);

    automation::Variant Invoke(std::string_view name, automation::InvokeKind kind,
                               std::span<automation::Argument> args) override;

  private:
    std::shared_ptr<ApplicationState> app_;
    std::shared_ptr<Workbook> book_;
};

}  // namespace spreadsheet
