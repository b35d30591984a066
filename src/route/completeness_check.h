// The check that the table holds a text in every cell between the bases, before any walk.
#pragma once

#include <optional>

#include "platform/vcl/string_grid_store.h"

namespace route {

struct CellPosition {
    int col = 0;
    int row = 0;

    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// The first empty cell among columns and rows 1 to `count`, taken column by column and each
// column top to bottom; nothing when every one of them holds a text.
[[nodiscard]] std::optional<CellPosition> FirstEmptyCell(const vcl::StringGridStore& grid,
                                                         int count);

}  // namespace route
