// TLabel: a line of static text. Like the platform's label it sizes itself to its text
// (AutoSize): it grows wider when its text does not fit the width it was given, so that a font
// wider than the one the window was laid out with never cuts the text.
#pragma once

#include <QLabel>
#include <string>
#include <string_view>

#include "platform/vcl/control.h"

namespace vcl {

class TLabel : public TControl<QLabel> {
  public:
    explicit TLabel(QWidget* parent);

    [[nodiscard]] std::string Caption() const;
    void SetCaption(std::string_view caption);

    [[nodiscard]] bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void FitText();

    bool autoSize_ = true;
};

}  // namespace vcl
