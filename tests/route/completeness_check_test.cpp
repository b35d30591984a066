/*
 * Checks how the first empty cell of a road table is found, both through the warning text
 * FindRoute returns and by calling FirstEmptyCell directly. Each test fills a StringGridStore,
 * blanks or skips some cells, then asks for the result with an explicit base count. Hand-picked
 * tables pin the order of the search, and seeded random ones compare it with a simple reference
 * walk.
 */
#include "route/completeness_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/vcl/string_grid_store.h"
#include "route/route_search.h"
#include "table/table_setup.h"

namespace route {

// Declared in CellPosition's own namespace because GoogleTest finds it by argument-dependent
// lookup; a failed comparison then shows (2, 1) as column, row.
void PrintTo(const CellPosition& cell, std::ostream* out) {
    *out << "(" << cell.col << ", " << cell.row << ")";
}

}  // namespace route

namespace {

using route::CellPosition;
using vcl::StringGridStore;

// Test names from the cases' own names.
struct ByName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const {
        return param.param.name;
    }
};

struct EmptyCellCase {
    const char* name;
    int count;
    std::vector<CellPosition> emptied;  // cells left or made empty after filling every length
    const char* warning;
};

std::ostream& operator<<(std::ostream& out, const EmptyCellCase& c) { return out << c.name; }

class EmptyCells : public testing::TestWithParam<EmptyCellCase> {};

// The first empty cell, column by column and each column top to bottom, is named in the
// warning; there is no route.
TEST_P(EmptyCells, FirstOneColumnByColumnIsNamed) {
    const EmptyCellCase& c = GetParam();
    StringGridStore grid;
    table::SetUpTable(grid, c.count);
    // Fills only the cells right of the diagonal: for 3 bases these are (2,1), (3,1) and (3,2).
    // The blanking must come after this loop, which would otherwise write "1" back over those
    // cells.
    for (int row = 1; row <= c.count; ++row) {
        for (int col = row + 1; col <= c.count; ++col) grid.SetCells(col, row, "1");
    }
    for (const CellPosition& cell : c.emptied) grid.SetCells(cell.col, cell.row, "");
    // Starting from stale text shows that FindRoute clears the route itself; an empty start would
    // pass even if it left the string alone.
    std::string route = "stale->";
    EXPECT_EQ(route::FindRoute(grid, c.count, route), c.warning);
    EXPECT_EQ(route, "");
}

// In TwoDigitNumbers row 11 comes before row 12, yet (11,12) is expected because column 11
// precedes column 12.
INSTANTIATE_TEST_SUITE_P(
    Tables, EmptyCells,
    testing::Values(
        EmptyCellCase{"FreshTwoBaseTable", 2, {{2, 1}}, "Введите город![2,1]"},
        EmptyCellCase{"FreshThreeBaseTable", 3, {{2, 1}, {3, 1}, {3, 2}}, "Введите город![2,1]"},
        EmptyCellCase{"SecondColumnFull", 3, {{3, 1}, {3, 2}}, "Введите город![3,1]"},
        EmptyCellCase{"LowestInItsColumn", 3, {{3, 2}}, "Введите город![3,2]"},
        // Row by row would name (3, 1) first.
        EmptyCellCase{"ColumnBeforeRow", 3, {{3, 1}, {2, 2}}, "Введите город![2,2]"},
        EmptyCellCase{"BelowTheDiagonal", 4, {{4, 1}, {1, 4}}, "Введите город![1,4]"},
        EmptyCellCase{"LastCell", 5, {{5, 5}}, "Введите город![5,5]"},
        EmptyCellCase{"TwoDigitNumbers", 12, {{12, 11}, {11, 12}}, "Введите город![11,12]"}),
    ByName());

// The check reads the table row by row but must agree with a plain walk down each column.
std::optional<CellPosition> FirstEmptyColumnByColumn(const StringGridStore& grid, int count) {
    for (int col = 1; col <= count; ++col) {
        for (int row = 1; row <= count; ++row) {
            if (grid.Cells(col, row).empty()) return CellPosition{col, row};
        }
    }
    return std::nullopt;
}

TEST(FirstEmptyCell, AgreesWithAWalkDownEachColumnOnSparseTables) {
    // The fixed seed and the plain remainders, instead of library distributions, give the same
    // tables on every run and standard library.
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        const int count = 2 + static_cast<int>(random() % 9);
        // Ranges from 0 to 19; at 0 every cell is filled, so the "nothing empty" result is covered
        // too.
        const auto emptyChance = static_cast<unsigned>(random() % 20);  // in 100
        StringGridStore grid;
        for (int row = 1; row <= count; ++row) {
            for (int col = 1; col <= count; ++col) {
                // SetUpTable is not used here, so gaps can fall on the diagonal and below it as
                // well.
                if (random() % 100 >= emptyChance) grid.SetCells(col, row, "7");
            }
        }
        const auto expected = FirstEmptyColumnByColumn(grid, count);
        ASSERT_EQ(route::FirstEmptyCell(grid, count), expected) << "round " << round;
    }
}

TEST(FirstEmptyCell, CellsBeyondTheCountAreNotChecked) {
    StringGridStore grid;
    table::SetUpTable(grid, 3);
    grid.SetCells(2, 1, "5");
    grid.SetCells(3, 1, "5");
    grid.SetCells(3, 2, "5");
    // Both cells lie outside a count of 3 but inside 4, where column 1 is searched before column
    // 4, giving (1,4).
    grid.SetCells(4, 1, "");
    grid.SetCells(1, 4, "");
    EXPECT_EQ(route::FirstEmptyCell(grid, 3), std::nullopt);
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(route::FirstEmptyCell(grid, 4), (CellPosition{1, 4}));
}

}  // namespace
