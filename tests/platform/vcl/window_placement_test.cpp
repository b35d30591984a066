#include "platform/vcl/window_placement.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using vcl::FitOnScreen;
using vcl::ScreenPoint;
using vcl::ScreenRect;

// The main window's outline at its designed place: 873 x 450 inside a frame of 4 pixels at the
// sides and the bottom and a 30-pixel caption.
constexpr ScreenRect kWindow{267, 246, 881, 484};

struct PlacementCase {
    const char* name;
    ScreenRect frame;
    ScreenRect available;
    ScreenPoint expected;
};

class FitOnScreenTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(FitOnScreenTest, KeepsTheDesignedPlaceOrMovesJustEnough) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(FitOnScreen(c.frame, c.available), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitOnScreenTest,
    testing::Values(
        PlacementCase{"fitsOnFullHd", kWindow, {0, 0, 1920, 1080}, {267, 246}},
        PlacementCase{
            "fitsExactlyToTheRightAndBottomEdges", kWindow, {0, 0, 1148, 730}, {267, 246}},
        PlacementCase{"oneSmallerMovesOneLeftAndUp", kWindow, {0, 0, 1147, 729}, {266, 245}},
        // 267 + 881 = 1148: 124 pixels too far right; 246 + 484 = 730 fits in 768.
        PlacementCase{"screen1024x768", kWindow, {0, 0, 1024, 768}, {143, 246}},
        // The same screen with the frame a window manager (openbox) draws: a 1-pixel border and
        // a 20-pixel caption. The window fits in height and stays at 246; it moves left only as
        // far as its 875 columns need.
        PlacementCase{
            "screen1024x768WithAThinFrame", {267, 246, 875, 471}, {0, 0, 1024, 768}, {149, 246}},
        // 1920 x 1080 at scale 2 is 960 x 540 logical pixels; that frame, in logical pixels,
        // adds 2 columns and 11 rows: against the right and bottom edges, and no further.
        PlacementCase{"scale2On1920x1080", {267, 246, 875, 461}, {0, 0, 960, 540}, {85, 79}},
        // A panel of 48 pixels at the bottom leaves 720 rows: up by 10.
        PlacementCase{"panelAtTheBottom", kWindow, {0, 0, 1024, 720}, {143, 236}},
        // A panel at the top pushes the window down, not up.
        PlacementCase{
            "panelAtTheTopPushesDown", {267, 10, 881, 484}, {0, 32, 1920, 1048}, {267, 32}},
        PlacementCase{
            "panelAtTheLeftPushesRight", {10, 246, 881, 484}, {64, 0, 1856, 1080}, {64, 246}},
        // At scale 1.5 a 1280 x 1024 screen is 853 x 683 logical pixels (the designed place is
        // logical too): wider than the screen, the window starts at its left edge; 47 rows too
        // low, it moves up by 47.
        PlacementCase{"scaledWiderThanTheScreen", kWindow, {0, 0, 853, 683}, {0, 199}},
        PlacementCase{"largerBothWays", kWindow, {0, 0, 640, 480}, {0, 0}},
        PlacementCase{"widerOnlyKeepsTheTopWhereItFits", kWindow, {0, 0, 800, 1080}, {0, 246}},
        // A second screen to the right of the first, with its own origin.
        PlacementCase{"secondScreen", {2000, 900, 881, 484}, {1920, 0, 1280, 1024}, {2000, 540}},
        PlacementCase{
            "leftOfASecondScreen", {1900, 100, 881, 484}, {1920, 0, 1280, 1024}, {1920, 100}},
        PlacementCase{
            "negativeOrigin", {-500, -300, 881, 484}, {-1280, -1024, 1280, 1024}, {-881, -484}},
        PlacementCase{"farCoordinatesDoNotOverflow",
                      {INT_MAX - 10, INT_MAX - 10, 881, 484},
                      {0, 0, 1920, 1080},
                      {1039, 596}}),
    [](const testing::TestParamInfo<PlacementCase>& param) { return param.param.name; });

}  // namespace
