// Where a window goes on a screen, kept free of Qt so it is tested on its own.
#pragma once

namespace vcl {

// A rectangle in screen coordinates (logical pixels).
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The top left corner for a window whose whole outline (frame included) is `frame`, on a
// screen whose free area (panels taken off) is `available`: the designed place when the window
// lies wholly there, otherwise moved along each axis no further than it must to lie wholly on
// the area. Along an axis where the window is larger than the area, it starts at the area's
// start, so that its caption and its left edge stay reachable.
[[nodiscard]] ScreenPoint FitOnScreen(const ScreenRect& frame, const ScreenRect& available);

}  // namespace vcl
