// TLabel: a line of static text.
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
};

}  // namespace vcl
