#include "platform/vcl/text_contrast.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

double RatioOfLuminances(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FindReadableTextColor(const QColor& background, const QColor& preferred,
                             const QColor& strong) {
    const double backgroundLuminance = Luminance(background);
    const auto contrast = [backgroundLuminance](const QColor& text) {
        return RatioOfLuminances(Luminance(text), backgroundLuminance);
    };
    if (contrast(preferred) >= kReadableContrast) return preferred;
    constexpr int kSteps = 64;
    for (int step = 1; step < kSteps; ++step) {
        const QColor mixed = Mix(background, strong, static_cast<double>(step) / kSteps);
        if (contrast(mixed) >= kDisabledContrast) return mixed;
    }
    return strong;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    return RatioOfLuminances(Luminance(a), Luminance(b));
}

QColor ReadableTextColor(const QColor& background, const QColor& preferred, const QColor& strong) {
    // Every edit asks when it is made and again when its palette changes, nearly always with the
    // same colours, and the search costs hundreds of powers each time: the last answer is kept.
    struct Answer {
        QColor background, preferred, strong, readable;
    };
    static thread_local std::optional<Answer> last;
    if (!last || last->background != background || last->preferred != preferred ||
        last->strong != strong) {
        last = Answer{background, preferred, strong,
                      FindReadableTextColor(background, preferred, strong)};
    }
    return last->readable;
}

}  // namespace vcl
