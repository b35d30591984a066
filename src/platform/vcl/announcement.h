// Telling a screen reader user what a command did when it shows nothing on the control they are
// on (the route lands in a field the keyboard never reaches).
#pragma once

#include <string_view>

class QWidget;

namespace vcl {

// The control with the focus in `control`'s window (or `control` itself) gets the text as its
// accessible description, with a description-changed event, which screen readers speak for the
// focused control. The same text again is announced where Qt has announcements (6.8). Before
// 6.8 the focused control is also told again as a new object, which a screen reader reads with
// its description.
void Announce(QWidget* control, std::string_view text);

}  // namespace vcl
