// Recognises, in a table just loaded from a workbook, a table as the program saves it.
#pragma once

#include <optional>

#include "platform/vcl/string_grid_store.h"

namespace table {

// The number of bases N when the loaded sheet is a table as "Записать в файл" writes it: N + 1
// columns and rows (the load leaves the table two rows longer than the sheet), the header row and
// the header column numbered "1" to "N" in order, and N a count the program works with. Any other
// sheet gives nothing. Cell (0, 0) and the lengths are not looked at.
[[nodiscard]] std::optional<int> SavedTableBaseCount(const vcl::StringGridStore& loaded);

}  // namespace table
