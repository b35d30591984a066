#include "platform/vcl/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace vcl {
namespace {

// One axis; in 64 bits, so that no screen coordinate can overflow the sums.
int Fit(int start, int length, int areaStart, int areaLength) {
    const std::int64_t areaEnd = std::int64_t{areaStart} + areaLength;
    std::int64_t placed = start;
    if (placed + length > areaEnd) placed = areaEnd - length;
    placed = std::max<std::int64_t>(placed, areaStart);
    return static_cast<int>(placed);
}

}  // namespace

ScreenPoint FitOnScreen(const ScreenRect& frame, const ScreenRect& available) {
    return {Fit(frame.left, frame.width, available.left, available.width),
            Fit(frame.top, frame.height, available.top, available.height)};
}

}  // namespace vcl
