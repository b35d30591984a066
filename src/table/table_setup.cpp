#include "table/table_setup.h"

#include <stdexcept>
#include <string>

#include "table/base_count.h"

namespace table {

void SetUpTable(vcl::StringGridStore& grid, int count) {
    if (!IsValidBaseCount(count)) throw std::invalid_argument("base count out of range");

    grid.SetColCount(count + 1);
    grid.SetRowCount(count + 1);
    for (int i = 1; i <= count; ++i) {
        const std::string number = std::to_string(i);
        grid.SetCells(i, 0, number);
        grid.SetCells(0, i, number);
    }
    for (int i = 1; i <= count; ++i) grid.SetCells(i, i, "0");
    // Below the diagonal: each row up to its first "0"; the diagonal stops it at the latest, so
    // lengths the user typed further along an already set-up row survive.
    for (int row = 1; row <= count; ++row) {
        for (int col = 1; col <= count; ++col) {
            if (grid.Cells(col, row) == "0") break;
            grid.SetCells(col, row, "0");
        }
    }
}

std::string SetUpTableText(int count) {
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char* noun = "баз";
    if (last == 1 && lastTwo != 11) {
        noun = "база";
    } else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) {
        noun = "базы";
    }
    return "Таблица: " + std::to_string(count) + " " + noun;
}

}  // namespace table
