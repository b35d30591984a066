/*
 * Checks the arithmetic that places, finds and scrolls the cells of a grid, with no window
 * involved. Grid() builds a GridGeometry value, and the case tables pair such values with expected
 * rectangles, cells, ranges and scroll positions. The numbers rest on cells of 64 x 24 pixels
 * followed by a 1-pixel line, a step of 65 across and 25 down. Fixed columns and rows stay at the
 * top left, and leftCol and topRow name the first cells drawn after them.
 */
#include "platform/vcl/grid_geometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using vcl::CellPos;
using vcl::GridGeometry;
using vcl::PixelRect;
using vcl::VisibleCells;

// The grid's viewport inside its 841 x 289 control with a 2-pixel frame.
constexpr int kViewWidth = 837;
constexpr int kViewHeight = 285;

// Columns come before rows in each pair of arguments. Cell sizes are not set here, so the expected
// pixels depend on the defaults of GridGeometry. A grid without a fixed part has to pass its own
// leftCol and topRow, since the defaults of 1 suit one fixed column and row.
GridGeometry Grid(int cols, int rows, int leftCol = 1, int topRow = 1, int fixedCols = 1,
                  int fixedRows = 1) {
    GridGeometry g;
    g.colCount = cols;
    g.rowCount = rows;
    g.fixedCols = fixedCols;
    g.fixedRows = fixedRows;
    g.leftCol = leftCol;
    g.topRow = topRow;
    return g;
}

struct RectCase {
    const char* name;
    GridGeometry grid;
    int col;
    int row;
    // No value means the cell is not drawn: scrolled off behind the fixed part or outside the
    // grid.
    std::optional<PixelRect> rect;
};

class GridGeometryCellRect : public testing::TestWithParam<RectCase> {};

TEST_P(GridGeometryCellRect, PlacesCellsAfterFixedPartAndScrolledOffCellsNowhere) {
    const auto& c = GetParam();
    EXPECT_EQ(c.grid.CellRect(c.col, c.row), c.rect);
}

// Right and bottom lie one past the cell's last pixel. With leftCol 10, column 12 starts after the
// fixed column and two scrolled ones: 65 + 2 * 65 = 195. Without a fixed part, row 3 under topRow
// 2 starts at 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridGeometryCellRect,
    testing::Values(
        RectCase{"corner", Grid(4, 4), 0, 0, PixelRect{0, 0, 64, 24}},
        RectCase{"fixedRow", Grid(4, 4), 1, 0, PixelRect{65, 0, 129, 24}},
        RectCase{"ordinary", Grid(4, 4), 2, 3, PixelRect{130, 75, 194, 99}},
        RectCase{"firstScrolled", Grid(100, 100, 10, 20), 10, 20, PixelRect{65, 25, 129, 49}},
        RectCase{"fixedRowWhileScrolled", Grid(100, 100, 10, 20), 12, 0,
                 PixelRect{195, 0, 259, 24}},
        RectCase{"fixedColWhileScrolled", Grid(100, 100, 10, 20), 0, 21, PixelRect{0, 50, 64, 74}},
        RectCase{"scrolledOffLeft", Grid(100, 100, 10, 20), 9, 20, std::nullopt},
        RectCase{"scrolledOffTop", Grid(100, 100, 10, 20), 10, 5, std::nullopt},
        RectCase{"pastLastColumn", Grid(4, 4), 4, 1, std::nullopt},
        RectCase{"negative", Grid(4, 4), -1, 0, std::nullopt},
        RectCase{"noFixedPart", Grid(10, 10, 3, 2, 0, 0), 3, 3, PixelRect{0, 25, 64, 49}}),
    [](const auto& param) { return std::string(param.param.name); });

struct HitCase {
    const char* name;
    GridGeometry grid;
    int x;
    int y;
    std::optional<CellPos> cell;
};

class GridGeometryCellAt : public testing::TestWithParam<HitCase> {};

TEST_P(GridGeometryCellAt, FindsCellUnderPoint) {
    const auto& c = GetParam();
    EXPECT_EQ(c.grid.CellAt(c.x, c.y), c.cell);
}

// Pixel 64 is the line after column 0 and still hits it; 65 starts column 1. While scrolled, x =
// 200 gives (200 - 65) / 65 = 2 whole steps past leftCol 10, so column 12. Four columns end at 4 *
// 65 = 260, the first x that hits nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridGeometryCellAt,
    testing::Values(HitCase{"origin", Grid(4, 4), 0, 0, CellPos{0, 0}},
                    HitCase{"gridLineBelongsToCellBefore", Grid(4, 4), 64, 24, CellPos{0, 0}},
                    HitCase{"nextCell", Grid(4, 4), 65, 25, CellPos{1, 1}},
                    HitCase{"scrolledPart", Grid(100, 100, 10, 20), 70, 30, CellPos{10, 20}},
                    HitCase{"fixedRowWhileScrolled", Grid(100, 100, 10, 20), 200, 3,
                            CellPos{12, 0}},
                    HitCase{"beyondLastColumn", Grid(4, 4), 260, 30, std::nullopt},
                    HitCase{"beyondLastRow", Grid(4, 4), 30, 100, std::nullopt},
                    HitCase{"negative", Grid(4, 4), -1, 5, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

struct ViewCase {
    const char* name;
    GridGeometry grid;
    // First and last column, then first and last row, both ends included; fixed cells are left out
    // and partly shown ones counted.
    VisibleCells visible;
    // How many whole cells the view has room for, even when the grid has fewer: a grid of 4
    // columns still answers 11.
    int fullCols;
    int fullRows;
    // The furthest scroll, counted in cells from the first unfixed one: 2001 - 1 fixed - 11 whole
    // = 1989, which puts leftCol at 1990. Rows give 2001 - 1 - 10 = 1990, and a grid that fits
    // gives 0.
    int hMax;
    int vMax;
};

class GridGeometryView : public testing::TestWithParam<ViewCase> {};

TEST_P(GridGeometryView, CoversViewportAndScrollsByWholeCells) {
    const auto& c = GetParam();
    EXPECT_EQ(c.grid.Visible(kViewWidth, kViewHeight), c.visible);
    EXPECT_EQ(c.grid.FullyVisibleCols(kViewWidth), c.fullCols);
    EXPECT_EQ(c.grid.FullyVisibleRows(kViewHeight), c.fullRows);
    EXPECT_EQ(c.grid.HorizontalScrollMax(kViewWidth), c.hMax);
    EXPECT_EQ(c.grid.VerticalScrollMax(kViewHeight), c.vMax);
}

// 837 - 65 = 772 pixels hold 11 whole columns and touch a 12th; 285 - 25 = 260 hold 10 whole
// rows and touch an 11th.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridGeometryView,
    testing::Values(
        ViewCase{"smallGridFits", Grid(4, 4), VisibleCells{1, 3, 1, 3}, 11, 10, 0, 0},
        ViewCase{"largeAtTop", Grid(2001, 2001), VisibleCells{1, 12, 1, 11}, 11, 10, 1989, 1990},
        ViewCase{"largeAtBottomRight", Grid(2001, 2001, 1990, 1991),
                 VisibleCells{1990, 2000, 1991, 2000}, 11, 10, 1989, 1990},
        ViewCase{"justOutgrowsByOneColumn", Grid(13, 11), VisibleCells{1, 12, 1, 10}, 11, 10, 1, 0},
        ViewCase{"singleCellNoFixedPart", Grid(1, 1, 0, 0, 0, 0), VisibleCells{0, 0, 0, 0}, 12, 11,
                 0, 0}),
    [](const auto& param) { return std::string(param.param.name); });

struct ScrollCase {
    const char* name;
    GridGeometry grid;
    CellPos target;
    int leftCol;
    int topRow;
};

class GridGeometryScrollIntoView : public testing::TestWithParam<ScrollCase> {};

TEST_P(GridGeometryScrollIntoView, ScrollsLeastToShowCell) {
    // Copied because ScrollIntoView changes the geometry in place and the parameter is const.
    auto g = GetParam().grid;
    g.ScrollIntoView(GetParam().target.col, GetParam().target.row, kViewWidth, kViewHeight);
    EXPECT_EQ(g.leftCol, GetParam().leftCol);
    EXPECT_EQ(g.topRow, GetParam().topRow);
    const auto rect = g.CellRect(GetParam().target.col, GetParam().target.row);
    // Stops here when the target is still scrolled off, as the next lines read the rectangle.
    ASSERT_TRUE(rect.has_value());
    EXPECT_LE(rect->right, kViewWidth);
    EXPECT_LE(rect->bottom, kViewHeight);
}

// A target past the right edge becomes the last whole column: 12 - 11 + 1 = 2, and for the far
// corner 2000 - 11 + 1 = 1990. A target before leftCol becomes leftCol itself. A fixed row or
// column is in view at any scroll, so that direction stays put.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridGeometryScrollIntoView,
    testing::Values(
        ScrollCase{"alreadyVisible", Grid(2001, 2001), {5, 5}, 1, 1},
        ScrollCase{"justPastRightAndBottom", Grid(2001, 2001), {12, 11}, 2, 2},
        ScrollCase{"farCorner", Grid(2001, 2001), {2000, 2000}, 1990, 1991},
        ScrollCase{"backLeftAndUp", Grid(2001, 2001, 500, 500), {3, 3}, 3, 3},
        ScrollCase{"fixedCellNeedsNoScroll", Grid(2001, 2001, 500, 500), {0, 0}, 500, 500},
        ScrollCase{"fixedRowKeepsColumnScroll", Grid(2001, 2001, 500, 500), {505, 0}, 500, 500}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GridGeometry, ClampsScrollAfterShrinkAndNeverScrollsIntoFixedPart) {
    auto g = Grid(2001, 2001, 1990, 1991);
    // After the shrink, 20 - 1 - 11 = 8 columns can be scrolled, so leftCol may be 9 at most. Five
    // rows fit entirely, which brings topRow back to 1.
    g.colCount = 20;
    g.rowCount = 5;
    g.ClampScroll(kViewWidth, kViewHeight);
    EXPECT_EQ(g.leftCol, 9);
    EXPECT_EQ(g.topRow, 1);

    // Column 0 is fixed, so the lowest leftCol allowed is 1.
    g.leftCol = 0;
    g.ClampScroll(kViewWidth, kViewHeight);
    EXPECT_EQ(g.leftCol, 1);
}

TEST(GridGeometry, ScrollsOneCellAtATimeWhenViewHoldsLessThanOne) {
    auto g = Grid(50, 50);
    // Beside the fixed part, 100 - 65 = 35 and 40 - 25 = 15 pixels are left, less than one cell.
    // Room for one must still be assumed: counting 0 would give 5 - 0 + 1 = 6 and scroll the
    // target itself out of view.
    g.ScrollIntoView(5, 7, 100, 40);
    EXPECT_EQ(g.leftCol, 5);
    EXPECT_EQ(g.topRow, 7);
}

}  // namespace
