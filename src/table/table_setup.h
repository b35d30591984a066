// The set-up of the distance table for a number of bases.
#pragma once

#include <string>

#include "platform/vcl/string_grid_store.h"

namespace table {

// Sizes the table to count + 1 columns and rows, numbers the bases in the header row and column,
// writes "0" on the diagonal and, row by row, "0" from column 1 up to the first cell that already
// holds "0". Lengths right of the diagonal are kept. Throws std::invalid_argument for a count
// outside IsValidBaseCount.
void SetUpTable(vcl::StringGridStore& grid, int count);

// What a screen reader user is told once the table is set up: "Таблица: 4 базы", the noun agreeing
// with the count as Russian has it.
std::string SetUpTableText(int count);

}  // namespace table
