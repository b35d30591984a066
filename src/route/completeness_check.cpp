#include "route/completeness_check.h"

namespace route {

std::optional<CellPosition> FirstEmptyCell(const vcl::StringGridStore& grid, int count) {
    // The store keeps its cells row by row, so the table is read in that order: each row only as
    // far as the leftmost empty column found so far, since a later row wins only with a column
    // further left. The result is the same cell as a search down each column in turn.
    std::optional<CellPosition> first;
    for (int row = 1; row <= count; ++row) {
        const int lastCol = first ? first->col - 1 : count;
        for (int col = 1; col <= lastCol; ++col) {
            if (grid.Cells(col, row).empty()) {
                first = CellPosition{col, row};
                break;
            }
        }
        if (first && first->col == 1) break;
    }
    return first;
}

}  // namespace route
