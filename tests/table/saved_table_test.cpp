// A loaded sheet recognised as a table the program saved, or not.
#include "table/saved_table.h"

#include <gtest/gtest.h>

#include <string>

#include "table/table_setup.h"

namespace {

// What a load leaves from a sheet saved from a table of `count` bases: the table as it was,
// two rows longer.
vcl::StringGridStore LoadedSavedTable(int count) {
    vcl::StringGridStore grid;
    table::SetUpTable(grid, count);
    grid.SetRowCount(count + 3);
    return grid;
}

TEST(SavedTableBaseCount, ASavedTableGivesItsCount) {
    for (const int count : {2, 4, 10, 2000}) {
        EXPECT_EQ(table::SavedTableBaseCount(LoadedSavedTable(count)), count) << count;
    }
}

TEST(SavedTableBaseCount, TheCornerAndTheLengthsAreNotLookedAt) {
    auto grid = LoadedSavedTable(3);
    grid.SetCells(0, 0, "Базы");
    grid.SetCells(2, 1, "x");
    grid.SetCells(1, 1, "");
    EXPECT_EQ(table::SavedTableBaseCount(grid), 3);
}

struct Damage {
    const char* name;
    int col;
    int row;
    const char* text;
};

class SavedTableHeaderDamage : public testing::TestWithParam<Damage> {};

TEST_P(SavedTableHeaderDamage, AnyOtherHeaderIsNoSavedTable) {
    auto grid = LoadedSavedTable(4);
    grid.SetCells(GetParam().col, GetParam().row, GetParam().text);
    EXPECT_EQ(table::SavedTableBaseCount(grid), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, SavedTableHeaderDamage,
    testing::Values(Damage{"LastColumnHeaderMissing", 4, 0, ""},
                    Damage{"RowHeaderOutOfOrder", 0, 2, "3"}, Damage{"LeadingZero", 3, 0, "03"},
                    Damage{"Spaced", 0, 1, " 1"}, Damage{"Decimal", 2, 0, "2.0"},
                    Damage{"Words", 0, 4, "База 4"}),
    [](const testing::TestParamInfo<Damage>& named) { return std::string(named.param.name); });

TEST(SavedTableBaseCount, ASheetOfAnotherShapeIsNoSavedTable) {
    // As many rows as the sheet would have without the two the load adds.
    auto shorter = LoadedSavedTable(4);
    shorter.SetRowCount(5);
    EXPECT_EQ(table::SavedTableBaseCount(shorter), std::nullopt);
    // One row more than a table of 4 bases: the sheet went on below it.
    auto longer = LoadedSavedTable(4);
    longer.SetRowCount(8);
    EXPECT_EQ(table::SavedTableBaseCount(longer), std::nullopt);
    // A single column, a single base: no count the program works with.
    vcl::StringGridStore column;
    column.SetColCount(1);
    column.SetRowCount(3);
    EXPECT_EQ(table::SavedTableBaseCount(column), std::nullopt);
    vcl::StringGridStore oneBase;
    oneBase.SetColCount(2);
    oneBase.SetRowCount(4);
    oneBase.SetCells(1, 0, "1");
    oneBase.SetCells(0, 1, "1");
    EXPECT_EQ(table::SavedTableBaseCount(oneBase), std::nullopt);
}

}  // namespace
