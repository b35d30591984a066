// Contrast of text against its background, as the accessibility guidelines measure it, and the
// text colour that keeps a disabled field readable.
#pragma once

#include <QColor>

namespace vcl {

// The guidelines' least contrast for ordinary text.
inline constexpr double kReadableContrast = 4.5;

// (L1 + 0.05) / (L2 + 0.05) of the relative luminances, the lighter one above: 1 to 21.
[[nodiscard]] double ContrastRatio(const QColor& a, const QColor& b);

// `preferred` when it reads at kReadableContrast or more on `background`; otherwise the colour
// nearest to the background on the way from it to `strong` that reads at about 5:1 (still
// greyed, as disabled text is), or `strong` itself when even that falls short.
[[nodiscard]] QColor ReadableTextColor(const QColor& background, const QColor& preferred,
                                       const QColor& strong);

}  // namespace vcl
