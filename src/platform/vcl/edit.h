// TEdit: a single-line edit. Every character typed into it (by key presses or an input method)
// reaches OnKeyPress first, which may replace it or discard it (0); Enter, once let through,
// announces returnPressed. Pasted, dropped or otherwise inserted text meets OnKeyPress one
// character at a time as well, and the characters it lets through go in at once; only SetText
// passes by it. Disabled, it keeps its text readable (a display field is disabled to be read).
#pragma once

#include <string>
#include <string_view>

#include "platform/vcl/control.h"
#include "platform/vcl/events.h"
#include "platform/vcl/hooked_edit.h"

namespace vcl {

class TEdit : public TControl<HookedEdit> {
  public:
    explicit TEdit(QWidget* parent);

    [[nodiscard]] std::string Text() const;
    void SetText(std::string_view text);

    TKeyPressEvent OnKeyPress;

  protected:
    Char FilterChar(Char typed) override;
    void changeEvent(QEvent* event) override;

  private:
    void KeepDisabledTextReadable();
};

}  // namespace vcl
