#include "platform/vcl/text_contrast.h"

#include <algorithm>
#include <cmath>

namespace vcl {
namespace {

// Disabled text darker than the least contrast needs, with room for rounding and antialiasing.
constexpr double kDisabledContrast = 5.0;

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](float a, float b) {
        return static_cast<float>(a + (b - a) * share);
    };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()));
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextColor(const QColor& background, const QColor& preferred, const QColor& strong) {
    if (ContrastRatio(preferred, background) >= kReadableContrast) return preferred;
    constexpr int kSteps = 64;
    for (int step = 1; step < kSteps; ++step) {
        const QColor mixed = Mix(background, strong, static_cast<double>(step) / kSteps);
        if (ContrastRatio(mixed, background) >= kDisabledContrast) return mixed;
    }
    return strong;
}

}  // namespace vcl
