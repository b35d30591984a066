/*
 * Filters typed characters in place: a key left alone passes on, one set to 0 is dropped.
 */
#include "table/key_rules.h"

namespace table {
namespace {

bool IsDigitOrBackspace(Char key) { return key == vcl::kBackspace || (key >= u'0' && key <= u'9'); }

}  // namespace

void GridKeyPress(vcl::StringGridStore& grid, Char& key) {
    if (IsDigitOrBackspace(key)) return;
    if (key == vcl::kEnter) {
        // The bound keeps SetCol from throwing in the last column.
        if (grid.Col() < grid.ColCount() - 1) grid.SetCol(grid.Col() + 1);
        return;
    }
    key = 0;
}

void CountFieldKeyPress(Char& key) {
    if (IsDigitOrBackspace(key) || key == vcl::kEnter) return;
    key = 0;
}

}  // namespace table
