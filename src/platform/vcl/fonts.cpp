/*
 * Builds the layer's fonts from one pixel-sized sans-serif recipe, apart from UnshapedText.
 */
#include "platform/vcl/fonts.h"

namespace vcl {
namespace {

QFont SansSerif(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

QFont WindowFont() { return SansSerif(11, false); }

QFont BoldFont() {
    QFont font = SansSerif(13, true);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont UnshapedText() {
    // A default QFont has no attribute set, so only the strategy overrides the parent's font.
    QFont font;
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

}  // namespace vcl
