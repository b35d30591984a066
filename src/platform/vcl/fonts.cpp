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

QFont BoldFont() { return SansSerif(13, true); }

}  // namespace vcl
