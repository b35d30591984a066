/*
 * Checks which typed characters the table and the count field accept, and how Enter moves the
 * table's current cell. Both hooks take the key by reference: a refused key comes back as 0, an
 * accepted one unchanged. Ordinary characters run through one list against both hooks, and Enter
 * has its own cases because in the table it also moves the cell.
 */
#include "table/key_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
    std::string name;
    vcl::Char key;
    bool passes;
};

// Googletest builds the test's name from this, so each name must be unique in its list and use
// only letters, digits and underscores.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Characters other than Enter: both hooks let through the same ones.
const KeyCase kKeyCases[] = {
    {"digit_0", u'0', true},
    {"digit_5", u'5', true},
    {"digit_9", u'9', true},
    {"backspace", vcl::kBackspace, true},
    {"minus", u'-', false},
    {"plus", u'+', false},
    {"letter_a", u'a', false},
    {"cyrillic_letter", u'ж', false},
    {"space", u' ', false},
    {"comma", u',', false},
    {"full_stop", u'.', false},
    {"escape", 27, false},
    {"ctrl_v", 22, false},
    {"ctrl_c", 3, false},
    {"ctrl_x", 24, false},
    {"tab", 9, false},
    {"fullwidth_digit", u'５', false},
    {"arabic_indic_digit", u'٣', false},
    {"mathematical_digit_beyond_the_basic_plane", U'𝟙', false},
    {"ctrl_enter", vcl::kLineFeed, false},
    {"ctrl_backspace", vcl::kDelete, false},
};

class CharacterRule : public testing::TestWithParam<KeyCase> {};

// Starting in column 2 makes a wrong move to either side visible, and the row must stay at 1. For
// example, '5' comes back as '5', while '-' comes back as 0.
TEST_P(CharacterRule, TableLetsThroughOnlyDigitsAndBackspaceWithoutMoving) {
    vcl::StringGridStore grid;
    grid.SetCol(2);
    vcl::Char key = GetParam().key;
    table::GridKeyPress(grid, key);
    EXPECT_EQ(key, GetParam().passes ? GetParam().key : vcl::Char{0});
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 1);
}

// Uses the same list as the table, so a character accepted by one hook and refused by the other
// fails one of the two tests.
TEST_P(CharacterRule, CountFieldLetsThroughOnlyDigitsAndBackspace) {
    vcl::Char key = GetParam().key;
    table::CountFieldKeyPress(key);
    EXPECT_EQ(key, GetParam().passes ? GetParam().key : vcl::Char{0});
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterRule, testing::ValuesIn(kKeyCases),
                         CaseName<KeyCase>);

// Columns count from 0, so the last one is colCount - 1. With 4 columns, Enter in column 2 goes to
// 3, and in column 3 it stays.
struct EnterCase {
    std::string name;
    int colCount;
    int startCol;
    int startRow;
    int expectedCol;
};

class EnterInTable : public testing::TestWithParam<EnterCase> {};

TEST_P(EnterInTable, MovesRightUnlessInLastColumnAndPasses) {
    const EnterCase& c = GetParam();
    vcl::StringGridStore grid;
    grid.SetColCount(c.colCount);
    // Five rows give indices 0 to 4, enough for the largest startRow in the cases.
    grid.SetRowCount(5);
    // A selection from (1, 1) to the current cell, which a move must collapse.
    grid.MoveCurrent(1, 1, false);
    grid.MoveCurrent(c.startCol, c.startRow, true);
    vcl::Char key = vcl::kEnter;
    table::GridKeyPress(grid, key);
    EXPECT_EQ(key, vcl::kEnter);
    EXPECT_EQ(grid.Col(), c.expectedCol);
    EXPECT_EQ(grid.Row(), c.startRow);
    // The selection is checked only where a move is due. Starting at (1, 1) in four columns, it
    // must end as {2, 1, 2, 1}, the new current cell alone.
    if (c.expectedCol != c.startCol) {
        const vcl::GridRect onlyCurrent{c.expectedCol, c.startRow, c.expectedCol, c.startRow};
        EXPECT_EQ(grid.Selection(), onlyCurrent);
    }
}

// The wide cases test the edge at a large size: with 2001 columns, 1999 moves to 2000 and 2000
// stays. With 2 columns, column 1 is already the last.
INSTANTIATE_TEST_SUITE_P(Columns, EnterInTable,
                         testing::Values(EnterCase{"first_of_four", 4, 1, 1, 2},
                                         EnterCase{"middle_of_four", 4, 2, 3, 3},
                                         EnterCase{"last_of_four", 4, 3, 2, 3},
                                         EnterCase{"only_ordinary_column", 2, 1, 4, 1},
                                         EnterCase{"wide_table", 2001, 1999, 1, 2000},
                                         EnterCase{"last_of_wide_table", 2001, 2000, 4, 2000}),
                         CaseName<EnterCase>);

// Enter must arrive unchanged here too, unlike the line feed of Ctrl+Enter, which the list above
// expects to be refused.
TEST(CountFieldEnter, Passes) {
    vcl::Char key = vcl::kEnter;
    table::CountFieldKeyPress(key);
    EXPECT_EQ(key, vcl::kEnter);
}

}  // namespace
