// The fonts and colours of the windowing layer. The platform's "MS Sans Serif" does not exist
// here: the system's sans-serif stands in, sized in pixels so that layouts hold on any scale.
#pragma once

#include <QColor>
#include <QFont>

namespace vcl {

// The window font: 11-pixel characters, no style.
[[nodiscard]] QFont WindowFont();
// The heading font of labels and large buttons: 13-pixel characters, bold. For the program's own
// captions: their text is not shaped (see UnshapedText).
[[nodiscard]] QFont BoldFont();
// Only the rule that text is laid out without shaping (no ligatures, no OpenType kerning), for
// controls that show nothing but the program's own Cyrillic captions or digits, which come out
// the same pixels either way; no shaping tables are then read for them. Set on a control, the
// rest of its font stays its parent's.
[[nodiscard]] QFont UnshapedText();

// The system colour for grey text.
inline const QColor clGrayText{128, 128, 128};
// The colour for ordinary text in a window.
inline const QColor clWindowText{0, 0, 0};

}  // namespace vcl
