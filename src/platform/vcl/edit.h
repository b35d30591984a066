// TEdit: a single-line edit. Every character typed into it reaches OnKeyPress first, which may
// replace it or discard it (0). Text arriving another way (pasted from the context menu) is not
// filtered.
#pragma once

#include <QLineEdit>
#include <string>
#include <string_view>

#include "platform/vcl/control.h"
#include "platform/vcl/events.h"

namespace vcl {

class TEdit : public TControl<QLineEdit> {
  public:
    explicit TEdit(QWidget* parent);

    [[nodiscard]] std::string Text() const;
    void SetText(std::string_view text);

    TKeyPressEvent OnKeyPress;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vcl
