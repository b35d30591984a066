/*
 * Converts between cell positions and pixels for a grid of equal cells with a fixed part and a
 * scrollable part, and keeps the scroll position in range. Columns and rows share the same
 * one-axis helpers. A pitch is the step from one cell to the next and must be above zero, since
 * the helpers divide by it. ScrollIntoView changes leftCol and topRow and then clamps them, so its
 * result obeys the same limits as any other scroll.
 */
#include "platform/vcl/grid_geometry.h"

#include <algorithm>

namespace vcl {
namespace {

// Position of a line of cells along one axis: fixed ones at the start, then the scrollable ones
// from `first` on.
std::optional<int> Offset(int index, int count, int fixed, int first, int pitch) {
    // Nothing is returned for a cell outside the table or scrolled away behind the fixed part.
    // With 1 fixed, first 5 and pitch 65, index 7 starts at 65 + 2 * 65 = 195.
    if (index < 0 || index >= count) return std::nullopt;
    if (index < fixed) return index * pitch;
    if (index < first) return std::nullopt;
    return fixed * pitch + (index - first) * pitch;
}

std::optional<int> IndexAt(int pos, int count, int fixed, int first, int pitch) {
    if (pos < 0) return std::nullopt;
    // The inverse of Offset: with those numbers, 195 / 65 is slot 3, so the index is 5 + (3 - 1) =
    // 7. The line after a cell counts as that cell.
    const int slot = pos / pitch;
    const int index = slot < fixed ? slot : first + (slot - fixed);
    if (index >= count) return std::nullopt;
    return index;
}

// Whole cells of `size` (each followed by a line) that fit into `space`, at least 1.
int WholeCells(int space, int size, int pitch) {
    if (space < size) return 1;
    // The last cell does not need room for its line: size 24 and pitch 25 in a space of 99 give 75
    // / 25 + 1 = 4.
    return (space - size) / pitch + 1;
}

int LastTouched(int view, int count, int fixed, int first, int pitch) {
    const int space = view - fixed * pitch;
    // Returning first - 1 makes the inclusive range empty.
    if (space <= 0 || first >= count) return first - 1;
    // Rounds up so that a partly shown cell counts: a space of 101 with pitch 25 touches 5 cells,
    // a space of 100 touches 4.
    const int touched = (space + pitch - 1) / pitch;
    return std::min(count - 1, first + touched - 1);
}

}  // namespace

std::optional<int> GridGeometry::ColumnX(int col) const {
    return Offset(col, colCount, fixedCols, leftCol, ColPitch());
}

std::optional<int> GridGeometry::RowY(int row) const {
    return Offset(row, rowCount, fixedRows, topRow, RowPitch());
}

std::optional<PixelRect> GridGeometry::CellRect(int col, int row) const {
    const auto x = ColumnX(col);
    const auto y = RowY(row);
    if (!x || !y) return std::nullopt;
    return PixelRect{*x, *y, *x + colWidth, *y + rowHeight};
}

std::optional<CellPos> GridGeometry::CellAt(int x, int y) const {
    const auto col = IndexAt(x, colCount, fixedCols, leftCol, ColPitch());
    const auto row = IndexAt(y, rowCount, fixedRows, topRow, RowPitch());
    if (!col || !row) return std::nullopt;
    return CellPos{*col, *row};
}

VisibleCells GridGeometry::Visible(int viewWidth, int viewHeight) const {
    return {leftCol, LastTouched(viewWidth, colCount, fixedCols, leftCol, ColPitch()), topRow,
            LastTouched(viewHeight, rowCount, fixedRows, topRow, RowPitch())};
}

int GridGeometry::FullyVisibleCols(int viewWidth) const {
    return WholeCells(viewWidth - FixedWidth(), colWidth, ColPitch());
}

int GridGeometry::FullyVisibleRows(int viewHeight) const {
    return WholeCells(viewHeight - FixedHeight(), rowHeight, RowPitch());
}

int GridGeometry::MaxLeftCol(int viewWidth) const {
    // The last columns fill the view at this limit: 10 columns with 4 fitting give 6, which shows
    // 6 to 9. It is never below fixedCols, as std::clamp in ClampScroll needs ordered bounds.
    return std::max(fixedCols, colCount - FullyVisibleCols(viewWidth));
}

int GridGeometry::MaxTopRow(int viewHeight) const {
    return std::max(fixedRows, rowCount - FullyVisibleRows(viewHeight));
}

int GridGeometry::HorizontalScrollMax(int viewWidth) const {
    return MaxLeftCol(viewWidth) - fixedCols;
}

int GridGeometry::VerticalScrollMax(int viewHeight) const {
    return MaxTopRow(viewHeight) - fixedRows;
}

void GridGeometry::ClampScroll(int viewWidth, int viewHeight) {
    leftCol = std::clamp(leftCol, fixedCols, MaxLeftCol(viewWidth));
    topRow = std::clamp(topRow, fixedRows, MaxTopRow(viewHeight));
}

void GridGeometry::ScrollIntoView(int col, int row, int viewWidth, int viewHeight) {
    // Fixed cells are always in place, so they cause no scrolling on this axis.
    if (col >= fixedCols) {
        const int shown = FullyVisibleCols(viewWidth);
        if (col < leftCol) {
            leftCol = col;
        } else if (col >= leftCol + shown) {
            // Scrolls just far enough to make the column the last whole one: column 9 with 4 shown
            // gives leftCol 6.
            leftCol = col - shown + 1;
        }
    }
    if (row >= fixedRows) {
        const int shown = FullyVisibleRows(viewHeight);
        if (row < topRow) {
            topRow = row;
        } else if (row >= topRow + shown) {
            topRow = row - shown + 1;
        }
    }
    ClampScroll(viewWidth, viewHeight);
}

}  // namespace vcl
