// TButton: a push button whose clicks go to OnClick. With the focus, Enter (the keypad's too)
// and Space press it.
#pragma once

#include <QPushButton>
#include <string>
#include <string_view>

#include "platform/vcl/control.h"
#include "platform/vcl/events.h"

namespace vcl {

class TButton : public TControl<QPushButton> {
  public:
    explicit TButton(QWidget* parent);

    [[nodiscard]] std::string Caption() const;
    void SetCaption(std::string_view caption);

    // Runs OnClick as a click of the button would.
    void Click();

    TNotifyEvent OnClick;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vcl
