// The fonts and colours of the windowing layer. The platform's "MS Sans Serif" does not exist
// here: the system's sans-serif stands in, sized in pixels so that layouts hold on any scale.
#pragma once

#include <QColor>
#include <QFont>

namespace vcl {

// The window font: 11-pixel characters, no style.
[[nodiscard]] QFont WindowFont();
// The heading font of labels and large buttons: 13-pixel characters, bold. For the program's own
// captions: their text is not shaped (no ligatures, no OpenType kerning).
[[nodiscard]] QFont BoldFont();

// The system colour for grey text.
inline const QColor clGrayText{128, 128, 128};
// The colour for ordinary text in a window.
inline const QColor clWindowText{0, 0, 0};

}  // namespace vcl
