// What the table and the count field let through of the characters typed into them.
#pragma once

#include "platform/vcl/key_char.h"
#include "platform/vcl/string_grid_store.h"

namespace table {

using vcl::Char;

// The table: Backspace and digits pass; Enter moves the current cell one column right (unless
// it is in the last column) and passes on to the grid, which opens or closes its editor; every
// other character is discarded (set to 0).
void GridKeyPress(vcl::StringGridStore& grid, Char& key);

// The count field: Backspace, digits and Enter pass; everything else is discarded.
void CountFieldKeyPress(Char& key);

}  // namespace table
