/*
 * Packs an image into one flat byte array and rebuilds it from such an array. Both directions
 * share a layout of an eight-byte header and then rows with no padding, so a change to one needs
 * the same change in the other.
 */
#include "platform/vcl/icon_pixels.h"

#include <cstdint>
#include <cstring>

namespace vcl {
namespace {

constexpr qsizetype kHeaderBytes = 2 * sizeof(std::uint32_t);

}  // namespace

QByteArray IconPixels(const QImage& image) {
    if (image.isNull() || image.width() > kMaxIconSide || image.height() > kMaxIconSide) return {};
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(pixels.width()),
                                   static_cast<std::uint32_t>(pixels.height())};
    const qsizetype rowBytes = qsizetype{pixels.width()} * 4;
    QByteArray bytes(kHeaderBytes + rowBytes * pixels.height(), Qt::Uninitialized);
    std::memcpy(bytes.data(), size, kHeaderBytes);
    // Rows are copied one by one because an image already in ARGB32 may have a stride wider than
    // its pixels.
    for (int y = 0; y < pixels.height(); ++y) {
        std::memcpy(bytes.data() + kHeaderBytes + rowBytes * y, pixels.constScanLine(y),
                    static_cast<std::size_t>(rowBytes));
    }
    return bytes;
}

QImage ImageFromIconPixels(QByteArrayView bytes) {
    if (bytes.size() < kHeaderBytes) return {};
    std::uint32_t size[2] = {};
    std::memcpy(size, bytes.data(), kHeaderBytes);
    // Checked while still unsigned, so the casts and products below stay small: at most 1024 * 4 *
    // 1024 pixel bytes.
    if (size[0] == 0 || size[1] == 0 || size[0] > kMaxIconSide || size[1] > kMaxIconSide) return {};
    const int width = static_cast<int>(size[0]);
    const int height = static_cast<int>(size[1]);
    const qsizetype rowBytes = qsizetype{width} * 4;
    // The length must match exactly: a 16 x 16 icon takes 8 + 64 * 16 = 1032 bytes, and one more
    // or fewer gives a null image.
    if (bytes.size() != kHeaderBytes + rowBytes * height) return {};
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), bytes.data() + kHeaderBytes + rowBytes * y,
                    static_cast<std::size_t>(rowBytes));
    }
    return image;
}

}  // namespace vcl
