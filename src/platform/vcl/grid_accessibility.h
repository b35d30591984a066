// What assistive technology sees of the string grid: a table of its cells, the fixed row and
// column as headers, the current cell as the focused child. Only the cells in view are the
// table's children; the table interface reaches every cell.
#pragma once

#include "platform/vcl/string_grid_store.h"

namespace vcl {

class TStringGrid;

// Registers the grid's accessible table with Qt; the grid calls it when created.
void InstallGridAccessibility();
// Tells assistive technology that the grid's size or current cell changed.
void NotifyGridAccessibility(TStringGrid* grid, StringGridStore::Change change);
// Tells assistive technology that other cells came into view (the table's children changed).
void NotifyGridScrolled(TStringGrid* grid);

}  // namespace vcl
