// The spreadsheet application as automation hands it out; each one has workbooks of its own.
#pragma once

#include <memory>

#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/application_state.h"

namespace spreadsheet {

class ApplicationObject final : public automation::Dispatch {
  public:
    explicit ApplicationObject(std::shared_ptr<WorkbookFileSource> files);

    automation::Variant Invoke(std::string_view name, automation::InvokeKind kind,
                               std::span<automation::Argument> args) override;

  private:
    [[nodiscard]] const std::shared_ptr<Sheet>& ActiveSheet() const;

    std::shared_ptr<ApplicationState> state_;
};

}  // namespace spreadsheet
