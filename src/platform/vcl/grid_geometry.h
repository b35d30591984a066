// Cell <-> pixel arithmetic of the string grid, kept free of Qt so it is tested on its own.
// Columns and rows are uniform; each cell is followed by a grid line. The fixed columns and
// rows sit at the top left and never scroll; the scrollable part starts at LeftCol / TopRow
// and moves by whole cells.
#pragma once

#include <optional>

namespace vcl {

// A pixel rectangle in viewport coordinates; right and bottom are exclusive.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    [[nodiscard]] int Width() const { return right - left; }
    [[nodiscard]] int Height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct CellPos {
    int col = 0;
    int row = 0;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

// Cells touched by a viewport, inclusive. When no scrollable column (row) shows, lastCol
// (lastRow) is less than leftCol (topRow).
struct VisibleCells {
    int leftCol = 0;
    int lastCol = -1;
    int topRow = 0;
    int lastRow = -1;
    friend bool operator==(const VisibleCells&, const VisibleCells&) = default;
};

struct GridGeometry {
    static constexpr int kDefaultColWidth = 64;
    static constexpr int kDefaultRowHeight = 24;

    int colCount = 4;
    int rowCount = 4;
    int fixedCols = 1;
    int fixedRows = 1;
    int leftCol = 1;  // first scrollable column in view
    int topRow = 1;   // first scrollable row in view
    int colWidth = kDefaultColWidth;
    int rowHeight = kDefaultRowHeight;
    int lineWidth = 1;

    [[nodiscard]] int ColPitch() const { return colWidth + lineWidth; }
    [[nodiscard]] int RowPitch() const { return rowHeight + lineWidth; }
    // Pixels taken by the fixed part, grid lines included.
    [[nodiscard]] int FixedWidth() const { return fixedCols * ColPitch(); }
    [[nodiscard]] int FixedHeight() const { return fixedRows * RowPitch(); }

    // Left edge of a column in the viewport, or nothing when it is scrolled out to the left
    // of the fixed part or does not exist.
    [[nodiscard]] std::optional<int> ColumnX(int col) const;
    [[nodiscard]] std::optional<int> RowY(int row) const;
    // The cell's rectangle without its grid line, or nothing when it is scrolled away.
    [[nodiscard]] std::optional<PixelRect> CellRect(int col, int row) const;
    // The cell under a point (grid lines belong to the cell before them).
    [[nodiscard]] std::optional<CellPos> CellAt(int x, int y) const;

    [[nodiscard]] VisibleCells Visible(int viewWidth, int viewHeight) const;

    // Scrollable columns (rows) wholly in view from LeftCol (TopRow); at least 1, so that
    // paging and scrolling always make progress.
    [[nodiscard]] int FullyVisibleCols(int viewWidth) const;
    [[nodiscard]] int FullyVisibleRows(int viewHeight) const;

    // Largest LeftCol (TopRow) that still fills the view: the last column (row) wholly shown.
    [[nodiscard]] int MaxLeftCol(int viewWidth) const;
    [[nodiscard]] int MaxTopRow(int viewHeight) const;

    // Scroll bar range: 0 .. max, in whole cells, with the page size in cells.
    [[nodiscard]] int HorizontalScrollMax(int viewWidth) const;
    [[nodiscard]] int VerticalScrollMax(int viewHeight) const;

    // Puts LeftCol / TopRow back into their valid range after a resize.
    void ClampScroll(int viewWidth, int viewHeight);
    // Scrolls as little as possible so the cell is wholly in view (as far as the view allows).
    // Fixed columns and rows need no scrolling.
    void ScrollIntoView(int col, int row, int viewWidth, int viewHeight);
};

}  // namespace vcl
