/*
 * Runs table::SetUpTable on in-memory grids and compares the cells it leaves, then checks the
 * wording SetUpTableText gives for a count. Cells are addressed column first, then row, with index
 * 0 holding the headers, so lengths belong where the column is greater than the row. Fresh tables
 * are compared with the rule in FreshCell. The tests of repeated set-up edit cells between two
 * calls on one store, so the order of calls and edits decides what they prove.
 */
#include "table/table_setup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "support/case_names.h"
#include "table/base_count.h"

namespace {

using vcl::StringGridStore;

// What a fresh set-up leaves in every cell of an n-base table.
std::string FreshCell(int col, int row) {
    // The corner must be tested first, since both header rules below would also match it and give
    // "0".
    if (col == 0 && row == 0) return "";
    if (row == 0) return std::to_string(col);
    if (col == 0) return std::to_string(row);
    return col <= row ? "0" : "";
}

// A failed ASSERT leaves only this helper, so the first wrong cell ends the scan while the calling
// test still goes on to its own checks.
void ExpectFreshTable(const StringGridStore& grid, int count) {
    ASSERT_EQ(grid.ColCount(), count + 1);
    ASSERT_EQ(grid.RowCount(), count + 1);
    for (int row = 0; row <= count; ++row) {
        for (int col = 0; col <= count; ++col) {
            ASSERT_EQ(grid.Cells(col, row), FreshCell(col, row)) << "cell " << col << ", " << row;
        }
    }
}

class FreshSetUp : public testing::TestWithParam<int> {};

TEST_P(FreshSetUp, NumbersHeadersAndZeroesDiagonalAndBelow) {
    StringGridStore grid;
    table::SetUpTable(grid, GetParam());
    ExpectFreshTable(grid, GetParam());
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, FreshSetUp, testing::Values(2, 3, 4, 7, 150),
                         case_names::ByNumber());

// Literal cells, independent of FreshCell, pin the argument order: (1, 2) is column 1 of row 2,
// below the diagonal and "0", while its mirror (2, 1) is a length still empty.
TEST(SetUp, InitialCountTwoGivesTheThreeByThreeTable) {
    StringGridStore grid;
    table::SetUpTable(grid, 2);
    EXPECT_EQ(grid.Cells(1, 0), "1");
    EXPECT_EQ(grid.Cells(0, 1), "1");
    EXPECT_EQ(grid.Cells(2, 0), "2");
    EXPECT_EQ(grid.Cells(0, 2), "2");
    EXPECT_EQ(grid.Cells(1, 1), "0");
    EXPECT_EQ(grid.Cells(2, 2), "0");
    EXPECT_EQ(grid.Cells(1, 2), "0");
    EXPECT_EQ(grid.Cells(2, 1), "");
}

TEST(SetUp, LargestCountFillsTheLastRowAndColumn) {
    StringGridStore grid;
    table::SetUpTable(grid, table::kMaxBases);
    EXPECT_EQ(grid.ColCount(), table::kMaxTableSize);
    EXPECT_EQ(grid.RowCount(), table::kMaxTableSize);
    EXPECT_EQ(grid.Cells(2000, 0), "2000");
    EXPECT_EQ(grid.Cells(0, 2000), "2000");
    EXPECT_EQ(grid.Cells(2000, 2000), "0");
    EXPECT_EQ(grid.Cells(1999, 2000), "0");
    EXPECT_EQ(grid.Cells(1, 2000), "0");
    EXPECT_EQ(grid.Cells(2000, 1999), "");
}

// Row 3 is cleared from column 1 until the "0" in column 2, so the "9" at (3, 3) can only be reset
// by separate handling of the diagonal. Row 4 already has "0" in column 1, which is why its "11"
// survives.
TEST(SetUp, AgainWithTheSameCountKeepsLengthsAndRestoresTheDiagonal) {
    StringGridStore grid;
    table::SetUpTable(grid, 4);
    grid.SetCells(2, 1, "15");
    grid.SetCells(4, 3, "7");
    grid.SetCells(3, 3, "9");   // a diagonal cell the user changed
    grid.SetCells(2, 4, "11");  // below the diagonal, right of the "0" in column 1
    grid.SetCells(1, 3, "12");  // below the diagonal, in column 1
    table::SetUpTable(grid, 4);
    EXPECT_EQ(grid.Cells(2, 1), "15");
    EXPECT_EQ(grid.Cells(4, 3), "7");
    EXPECT_EQ(grid.Cells(3, 3), "0");
    EXPECT_EQ(grid.Cells(2, 4), "11");
    EXPECT_EQ(grid.Cells(1, 3), "0");
}

TEST(SetUp, BelowTheDiagonalStopsAtTheFirstZeroOfEachRow) {
    StringGridStore grid;
    table::SetUpTable(grid, 5);
    // Row 5: column 1 becomes a length, column 3 already "0" earlier, column 4 a length.
    grid.SetCells(1, 5, "3");
    grid.SetCells(2, 5, "8");
    grid.SetCells(4, 5, "6");
    table::SetUpTable(grid, 5);
    EXPECT_EQ(grid.Cells(1, 5), "0");
    EXPECT_EQ(grid.Cells(2, 5), "0");
    EXPECT_EQ(grid.Cells(3, 5), "0");  // the row stops here
    EXPECT_EQ(grid.Cells(4, 5), "6");
}

TEST(SetUp, RaisingTheCountAddsBasesAndKeepsLengths) {
    StringGridStore grid;
    table::SetUpTable(grid, 3);
    grid.SetCells(2, 1, "10");
    grid.SetCells(3, 2, "20");
    table::SetUpTable(grid, 5);
    EXPECT_EQ(grid.ColCount(), 6);
    EXPECT_EQ(grid.Cells(2, 1), "10");
    EXPECT_EQ(grid.Cells(3, 2), "20");
    // Rows 4 and 5 are new and hold no "0" to stop at, so they are filled up to the diagonal: row
    // 4 gets four zeroes and leaves column 5 empty, row 5 gets five.
    for (int col = 1; col <= 5; ++col) {
        EXPECT_EQ(grid.Cells(col, 4), col <= 4 ? "0" : "") << col;
        EXPECT_EQ(grid.Cells(col, 5), "0") << col;
    }
    EXPECT_EQ(grid.Cells(5, 3), "");
    EXPECT_EQ(grid.Cells(5, 0), "5");
}

// With three bases the last index is 3, so both lengths lie outside the table. Lowering the count
// must hide such cells rather than erase them.
TEST(SetUp, LoweringAndRaisingTheCountBringsLengthsBack) {
    StringGridStore grid;
    table::SetUpTable(grid, 5);
    grid.SetCells(5, 4, "44");
    grid.SetCells(4, 1, "14");
    table::SetUpTable(grid, 3);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 4);
    table::SetUpTable(grid, 5);
    EXPECT_EQ(grid.Cells(5, 4), "44");
    EXPECT_EQ(grid.Cells(4, 1), "14");
}

TEST(SetUp, KeepsTheCurrentCellInsideTheShrunkTable) {
    StringGridStore grid;
    table::SetUpTable(grid, 6);
    grid.MoveCurrent(6, 5, false);
    // Two bases leave 2 as the last index, so the current cell (6, 5) has to be pulled back to (2,
    // 2).
    table::SetUpTable(grid, 2);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 2);
}

class OutOfRange : public testing::TestWithParam<int> {};

TEST_P(OutOfRange, IsRefusedWithoutTouchingTheTable) {
    StringGridStore grid;
    // A set-up that had begun before refusing would turn this diagonal cell into "0".
    grid.SetCells(1, 1, "5");
    EXPECT_THROW(table::SetUpTable(grid, GetParam()), std::invalid_argument);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(1, 1), "5");
}

// 1 and 2001 lie just outside the accepted range of 2 to 2000; for 2147483647, adding the header
// column would overflow an int.
INSTANTIATE_TEST_SUITE_P(Counts, OutOfRange, testing::Values(-5, 0, 1, 2001, 2147483647),
                         case_names::ByNumber());

// The set-up's spoken text: the noun agrees with the count, across the teens and the hundreds.
TEST(SetUpTableText, NounAgreesWithTheCount) {
    // The last two digits matter before the last one: 111 ends in 1 but takes "баз" like 11, while
    // 101 takes "база".
    const std::pair<int, const char*> cases[] = {
        {2, "Таблица: 2 базы"},       {4, "Таблица: 4 базы"},      {5, "Таблица: 5 баз"},
        {11, "Таблица: 11 баз"},      {12, "Таблица: 12 баз"},     {14, "Таблица: 14 баз"},
        {21, "Таблица: 21 база"},     {22, "Таблица: 22 базы"},    {25, "Таблица: 25 баз"},
        {101, "Таблица: 101 база"},   {111, "Таблица: 111 баз"},   {112, "Таблица: 112 баз"},
        {1001, "Таблица: 1001 база"}, {2000, "Таблица: 2000 баз"},
    };
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(table::SetUpTableText(count), text) << count;
    }
}

}  // namespace
