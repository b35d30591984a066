// An icon's pixels stored raw, made from its image file when the program is built, so that
// start-up decodes no image (decoding one first looks through the image plug-ins).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace vcl {

// The largest side an icon's pixels may have.
inline constexpr int kMaxIconSide = 1024;

// Width and height (32 bits each, in this machine's order), then the pixels in ARGB32, row by
// row. Empty for a null image or one larger than kMaxIconSide.
[[nodiscard]] QByteArray IconPixels(const QImage& image);
// The image such bytes hold, or a null image when they are not such bytes.
[[nodiscard]] QImage ImageFromIconPixels(QByteArrayView bytes);

}  // namespace vcl
