// TControl: what every control of the windowing layer shares on top of its Qt widget: its name,
// bounds, enabled and visible states and the focus.
#pragma once

#include <QWidget>
#include <string_view>

namespace vcl {

template <class Widget>
class TControl : public Widget {
  public:
    explicit TControl(QWidget* parent) : Widget(parent) {}

    // The control's name, as assistive technology and tests find it.
    void SetName(std::string_view name) {
        this->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }

    // Position inside the parent's client area and size, in logical pixels.
    void SetBounds(int left, int top, int width, int height) {
        this->setGeometry(left, top, width, height);
    }
    [[nodiscard]] int Left() const { return this->x(); }
    [[nodiscard]] int Top() const { return this->y(); }
    [[nodiscard]] int Width() const { return this->width(); }
    [[nodiscard]] int Height() const { return this->height(); }

    [[nodiscard]] bool Enabled() const { return this->isEnabled(); }
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }

    // The control's own setting, not whether its window is on screen at the moment.
    [[nodiscard]] bool Visible() const { return !this->isHidden(); }
    void SetVisible(bool visible) { this->setVisible(visible); }

    void SetFocus() { this->setFocus(Qt::OtherFocusReason); }
};

}  // namespace vcl
