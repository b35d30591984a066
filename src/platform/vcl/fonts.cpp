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
    // It carries only the program's own captions, Cyrillic words that come out pixel for pixel
    // the same unshaped; shaped, the bold face's layout tables would be read at start-up.
    QFont font = SansSerif(13, true);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

}  // namespace vcl
