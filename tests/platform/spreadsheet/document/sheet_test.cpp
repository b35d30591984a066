/*
 * Drives a Sheet through its writing calls and checks what Get, LastCell, ForEachCellInRow,
 * HeldBytes and Strings then report. The parameterised tests pair a table of cases with one body.
 * For storage and memory use, generator functions turn a table shape into a list of addresses, the
 * body writes them in that order, and a std::map keyed by row and column keeps the last value
 * written to compare with. ColumnByColumn and Scattered serve both of those suites, so a change to
 * either moves both. Every case builds its own Sheet, so no state passes between cases.
 */
#include "platform/spreadsheet/document/sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/gtest_printers.h"

namespace spreadsheet {
namespace {

// The kind decides which other field counts: number is compared only for a Number and boolean only
// for a Boolean. A Text case needs no further field, as its expected text is typed itself.
struct TypedCase {
    std::string typed;
    CellKind kind;
    double number = 0;
    bool boolean = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. The quotes make
// the spaces in " 5" and "5 " visible.
void PrintTo(const TypedCase& c, std::ostream* out) { *out << '"' << c.typed << '"'; }

class TypedTextTest : public testing::TestWithParam<TypedCase> {};

// A string written into a cell is stored as an office application stores it: a number when it
// is a number in the form the table shows numbers, a boolean for "True" and "False", else the
// text, so that every text comes back exactly; the empty text leaves the cell empty.
TEST_P(TypedTextTest, StoresShownNumbersAsNumbersBooleansAsBooleansAndEverythingElseAsText) {
    const TypedCase& c = GetParam();
    Sheet sheet("Лист1", nullptr);
    // The cell starts out filled, so the case of the empty text shows that SetTyped empties a cell
    // in use, not just that it leaves an empty one alone.
    sheet.SetText(2, 3, "before");
    sheet.SetTyped(2, 3, c.typed);
    const CellValue value = sheet.Get(2, 3);
    // An assertion that stops the test: with the wrong kind, the value checks below would compare
    // a field that does not belong to it.
    ASSERT_EQ(value.kind, c.kind) << "typed: \"" << c.typed << "\"";
    if (c.kind == CellKind::Number) {
        EXPECT_EQ(value.number, c.number);
    }
    if (c.kind == CellKind::Boolean) {
        EXPECT_EQ(value.boolean, c.boolean);
    }
    if (c.kind == CellKind::Text) {
        EXPECT_EQ(value.text, c.typed);
    }
}

// The rule behind the table is whether the number, shown again, gives the typed characters. Above
// 2^53 neighbouring doubles lie 2 apart at this size, so 12345678901234568 is held exactly and is
// a number, while 12345678901234567 is not and stays text. "1.5E-07" is in the shown form; "1e3",
// "2.50", "05" and "-0" are not, though each could be parsed as a number. Booleans go by exact
// case: "True" is one, "TRUE" is text.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTextTest,
    testing::Values(TypedCase{"5", CellKind::Number, 5}, TypedCase{"-3", CellKind::Number, -3},
                    TypedCase{"0", CellKind::Number, 0}, TypedCase{"2000", CellKind::Number, 2000},
                    TypedCase{"999999999999999", CellKind::Number, 999999999999999.0},
                    TypedCase{"1234567890123456", CellKind::Number, 1234567890123456.0},
                    TypedCase{"12345678901234568", CellKind::Number, 12345678901234568.0},
                    TypedCase{"2.5", CellKind::Number, 2.5},
                    TypedCase{"1.5E-07", CellKind::Number, 1.5e-07},
                    TypedCase{"True", CellKind::Boolean, 0, true},
                    TypedCase{"False", CellKind::Boolean, 0, false},
                    // more digits than a double keeps: a number would come back changed
                    TypedCase{"12345678901234567", CellKind::Text}, TypedCase{"05", CellKind::Text},
                    TypedCase{"00", CellKind::Text}, TypedCase{"+5", CellKind::Text},
                    TypedCase{" 5", CellKind::Text}, TypedCase{"5 ", CellKind::Text},
                    TypedCase{"-0", CellKind::Text}, TypedCase{"-", CellKind::Text},
                    TypedCase{"2.50", CellKind::Text}, TypedCase{"1e3", CellKind::Text},
                    TypedCase{"$1F", CellKind::Text}, TypedCase{"TRUE", CellKind::Text},
                    TypedCase{"INF", CellKind::Text}, TypedCase{"abc", CellKind::Text},
                    TypedCase{"Лист", CellKind::Text}, TypedCase{"", CellKind::Empty}),
    case_names::ByText<&TypedCase::typed>());

// The written cells are set first, then the cleared ones are emptied; last is the corner expected
// after both steps.
struct LastCellCase {
    std::string name;
    std::vector<CellAddress> written;
    std::vector<CellAddress> cleared;
    CellAddress last;
};

class LastCellTest : public testing::TestWithParam<LastCellCase> {};

// Row and column are the largest in use, each taken on its own, so the corner need not be a
// written cell: with cells at (3, 2) and (1, 4) it is (3, 4).
TEST_P(LastCellTest, IsTheBottomRightCornerOfTheCellsInUse) {
    const LastCellCase& c = GetParam();
    Sheet sheet("Лист1", nullptr);
    for (const auto& cell : c.written) sheet.SetNumber(cell.row, cell.column, 1);
    for (const auto& cell : c.cleared) sheet.Clear(cell.row, cell.column);
    const CellAddress last = sheet.LastCell();
    EXPECT_EQ(last.row, c.last.row);
    EXPECT_EQ(last.column, c.last.column);
}

// A sheet with no cells answers (1, 1), the same as one with only its first cell filled, so the
// corner alone cannot tell the two apart. Clearing has to move the corner back: after (5, 6) is
// cleared, (2, 2) is the last cell again.
INSTANTIATE_TEST_SUITE_P(
    Sheets, LastCellTest,
    testing::Values(LastCellCase{"Empty", {}, {}, {1, 1}},
                    LastCellCase{"OneCell", {{1, 1}}, {}, {1, 1}},
                    LastCellCase{"RowAndColumnFromDifferentCells", {{3, 2}, {1, 4}}, {}, {3, 4}},
                    LastCellCase{"AwayFromA1", {{7, 5}}, {}, {7, 5}},
                    LastCellCase{"ClearedCornerShrinks", {{2, 2}, {5, 6}}, {{5, 6}}, {2, 2}},
                    LastCellCase{"AllClearedIsA1", {{4, 4}}, {{4, 4}}, {1, 1}},
                    LastCellCase{
                        "GridCorner", {{kMaxRows, kMaxColumns}}, {}, {kMaxRows, kMaxColumns}}),
    [](const auto& param) { return param.param.name; });

// An address may occur more than once in the list; the later write then replaces the earlier
// value.
struct PatternCase {
    std::string name;
    std::vector<CellAddress> cells;  // written in this order, each with a value of its own
};

// Goes down each column before moving right, so every row grows by one cell on each pass and never
// gets its cells all at once.
std::vector<CellAddress> ColumnByColumn(int rows, int columns) {
    std::vector<CellAddress> cells;
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) cells.push_back({r, c});
    }
    return cells;
}

// Each row holds a single cell, as far right as the grid allows, with nothing before it.
std::vector<CellAddress> LastColumnOnEveryRow(int rows) {
    std::vector<CellAddress> cells;
    for (int r = 1; r <= rows; ++r) cells.push_back({r, kMaxColumns});
    return cells;
}

// The right edge is written before the left, so the second cell of each row has to go in front of
// one already there.
std::vector<CellAddress> BothEdgesOfEveryRow(int rows) {
    std::vector<CellAddress> cells;
    for (int r = 1; r <= rows; ++r) {
        cells.push_back({r, kMaxColumns});
        cells.push_back({r, 1});
    }
    return cells;
}

// Far apart first, then the gaps filled from the right: the row turns sparse and dense again.
std::vector<CellAddress> GapsFilledRightToLeft() {
    // The loop sends even columns to row 3 and odd ones to row 4: 899 goes to row 4, 898 to row 3,
    // and so on down to column 2. It repeats none of the three starting cells, so every address is
    // written once.
    std::vector<CellAddress> cells{{3, 1}, {3, 900}, {20, 450}};
    for (int c = 899; c >= 2; --c) cells.push_back({c % 2 == 0 ? 3 : 4, c});
    return cells;
}

// The fixed seed repeats the same cells on every run with a given standard library. Nothing keeps
// an address from being drawn twice, so callers must expect fewer distinct cells than count.
std::vector<CellAddress> Scattered(int count) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> row(1, 5000);
    std::uniform_int_distribution<int> column(1, kMaxColumns);
    std::vector<CellAddress> cells;
    for (int i = 0; i < count; ++i) cells.push_back({row(random), column(random)});
    return cells;
}

class StoragePatternTest : public testing::TestWithParam<PatternCase> {};

// Whatever order and spread the cells come in, each reads back with its value, the cells around
// stay empty, rows visit their cells left to right, and the corner is right.
TEST_P(StoragePatternTest, EveryCellReadsBackWhateverTheOrderAndSpread) {
    const PatternCase& c = GetParam();
    Sheet sheet("Лист1", nullptr);
    // Keeps the last value for each address. Since value grows with each write, a stale or
    // misplaced value shows: OverwrittenInPlace writes 1, 2, 3, 4 and must end with 3 at (5, 5)
    // and 4 at (5, 6).
    std::map<std::pair<int, int>, double> expected;  // (row, column)
    double value = 1;
    for (const CellAddress& cell : c.cells) {
        sheet.SetNumber(cell.row, cell.column, value);
        expected[{cell.row, cell.column}] = value;
        value += 1;
    }

    // Worked out from the expected cells, not asked of the sheet, so that LastCell is checked
    // against an independent answer.
    CellAddress corner;
    for (const auto& [at, number] : expected) {
        ASSERT_EQ(sheet.Get(at.first, at.second).number, number) << at.first << "," << at.second;
        corner.row = std::max(corner.row, at.first);
        corner.column = std::max(corner.column, at.second);
        // Looks right, below and left of the cell. A neighbour is passed over if its column is off
        // the grid or if the pattern wrote it too; any other must be empty, which catches a value
        // that spilled into the next place.
        for (const auto& [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, -1}}) {
            const std::pair<int, int> next{at.first + dr, at.second + dc};
            if (next.second < 1 || next.second > kMaxColumns || expected.count(next) > 0) continue;
            EXPECT_EQ(sheet.Get(next.first, next.second).kind, CellKind::Empty)
                << next.first << "," << next.second;
        }
    }
    EXPECT_EQ(sheet.LastCell(), corner);

    std::map<std::pair<int, int>, double> visited;
    for (int r = 1; r <= corner.row; ++r) {
        // Columns start at 1, so 0 lets the first cell pass. The strict comparison below then
        // refuses both a step back and the same column visited twice.
        int previous = 0;
        sheet.ForEachCellInRow(r, [&](int column, const CellValue& cell) {
            EXPECT_GT(column, previous) << "row " << r;
            previous = column;
            visited[{r, column}] = cell.number;
        });
    }
    // Comparing whole maps finds cells the walk left out as well as cells it made up.
    EXPECT_EQ(visited, expected);
}

// Between them the patterns cover dense, one-sided, two-sided, mixed and random rows, and plain
// rewriting. The row counts differ because the neighbour checks run for each cell written.
INSTANTIATE_TEST_SUITE_P(
    Patterns, StoragePatternTest,
    testing::Values(PatternCase{"ColumnByColumn", ColumnByColumn(50, 40)},
                    PatternCase{"LastColumnOnEveryRow", LastColumnOnEveryRow(3000)},
                    PatternCase{"BothEdgesOfEveryRow", BothEdgesOfEveryRow(100)},
                    PatternCase{"GapsFilledRightToLeft", GapsFilledRightToLeft()},
                    PatternCase{"Scattered", Scattered(20000)},
                    PatternCase{"OverwrittenInPlace", {{5, 5}, {5, 6}, {5, 5}, {5, 6}}}),
    [](const auto& param) { return param.param.name; });

// The allowance is multiplied by the number of writes, not of distinct addresses, so a repeated
// address adds to the budget too.
struct FootprintCase {
    std::string name;
    std::vector<CellAddress> cells;
    std::size_t bytesPerCell;  // what the sheet may hold for each cell written, at most
};

// Puts two cells in every band of 16 rows, at opposite corners: band 0 gets (1, 1) and row 16 at
// the last column, band 1 gets row 17 and row 32. The 16 must agree with the division in the
// footprint test.
std::vector<CellAddress> EveryBandsEdges(int bands) {
    std::vector<CellAddress> cells;
    for (int b = 0; b < bands; ++b) {
        cells.push_back({b * 16 + 1, 1});
        cells.push_back({b * 16 + 16, kMaxColumns});
    }
    return cells;
}

class FootprintTest : public testing::TestWithParam<FootprintCase> {};

// A table written column by column costs its cells and little more; cells far apart, down to
// the grid's last one, cost a bounded amount each, whatever their address. Each reads back.
TEST_P(FootprintTest, EachCellCostsABoundedAmountWhateverItsAddress) {
    const FootprintCase& c = GetParam();
    Sheet sheet("Лист1", nullptr);
    std::map<std::pair<int, int>, double> expected;  // the last value written at each address
    double value = 1;
    for (const CellAddress& cell : c.cells) {
        sheet.SetNumber(cell.row, cell.column, value);
        expected[{cell.row, cell.column}] = value++;
    }
    for (const auto& [at, number] : expected) {
        ASSERT_EQ(sheet.Get(at.first, at.second).number, number) << at.first << "," << at.second;
    }
    // The list of bands down to the last row written is the one cost not per cell.
    const CellAddress last = sheet.LastCell();
    // Division rounded up: a last row of 16 gives 31 / 16 = 1 band, 17 gives 2, and 480 gives 30.
    const std::size_t bands = static_cast<std::size_t>(last.row + 15) / 16;
    // For the full table of 480 by 300 cells the limit is 144000 * 9 + 30 * 128 + 4096 = 1303936
    // bytes. The fixed 4096 leaves room for what even a tiny sheet holds.
    EXPECT_LE(sheet.HeldBytes(), c.cells.size() * c.bytesPerCell + bands * 128 + 4096)
        << sheet.HeldBytes();
    // The lower bound, eight bytes a write, keeps the upper one meaningful: a HeldBytes that left
    // the cells out of its count would pass the check above.
    EXPECT_GT(sheet.HeldBytes(), c.cells.size() * 8);
}

// The dense table may cost barely more than the eight bytes of a double per cell. Lone cells get a
// far larger allowance, yet one far below what filling the grid up to their address would take.
INSTANTIATE_TEST_SUITE_P(
    Sheets, FootprintTest,
    testing::Values(FootprintCase{"FullTableColumnByColumn", ColumnByColumn(480, 300), 9},
                    FootprintCase{"GridCornerAlone", {{kMaxRows, kMaxColumns}}, 4096},
                    FootprintCase{"FirstAndLastCell", {{1, 1}, {kMaxRows, kMaxColumns}}, 4096},
                    FootprintCase{"BothEdgesOfEveryBand", EveryBandsEdges(2000), 200},
                    FootprintCase{"Scattered", Scattered(20000), 200}),
    [](const auto& param) { return param.param.name; });

// A cell written again takes each kind in turn, in place, and a clear empties it.
TEST(SheetTest, ACellWrittenAgainTakesEachKindInPlace) {
    // The first cell, the last cell of the grid, and one on the first row of the second 16-row
    // band, far to the right.
    for (const CellAddress at :
         {CellAddress{1, 1}, CellAddress{kMaxRows, kMaxColumns}, CellAddress{17, 2001}}) {
        Sheet sheet("Лист1", nullptr);
        sheet.SetNumber(at.row, at.column, 2.5);
        // Taken once the cell exists. The equal count further down shows that going from number to
        // text, boolean and number again claims no more storage.
        const std::size_t held = sheet.HeldBytes();
        sheet.SetTyped(at.row, at.column, "текст");
        EXPECT_EQ(sheet.Get(at.row, at.column).text, "текст");
        sheet.SetTyped(at.row, at.column, "True");
        EXPECT_EQ(sheet.Get(at.row, at.column).kind, CellKind::Boolean);
        sheet.SetTyped(at.row, at.column, "-12");
        EXPECT_EQ(sheet.Get(at.row, at.column).number, -12);
        EXPECT_EQ(sheet.HeldBytes(), held);
        EXPECT_EQ(sheet.LastCell(), at);
        // The empty text takes away the only cell, so the corner falls back to (1, 1).
        sheet.SetTyped(at.row, at.column, "");
        EXPECT_EQ(sheet.Get(at.row, at.column).kind, CellKind::Empty);
        EXPECT_EQ(sheet.LastCell(), (CellAddress{1, 1}));
    }
}

// Cells keep their kind in spare bit patterns of a double: every number, including the
// patterns close to those, must stay a number.
TEST(SheetTest, EveryNumberStaysANumber) {
    // The last three are NaNs with the sign bit set and different high mantissa bits, the region
    // where a marker for another kind could lie. If one were stored unchanged and matched a
    // marker, it would read back as a text or a boolean.
    const std::vector<double> numbers = {0.0,
                                         -0.0,
                                         1.5,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::bit_cast<double>(std::uint64_t{0xFFF9000000000000}),
                                         std::bit_cast<double>(std::uint64_t{0xFFFA000000000005}),
                                         std::bit_cast<double>(std::uint64_t{0xFFFB000000000001})};
    Sheet sheet("Лист1", nullptr);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        sheet.SetNumber(static_cast<int>(i) + 1, 1, numbers[i]);
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const CellValue value = sheet.Get(static_cast<int>(i) + 1, 1);
        ASSERT_EQ(value.kind, CellKind::Number) << i;
        // A NaN compares unequal even to itself, and its bits are not promised to survive, so only
        // its being a NaN is checked. The others are compared by bits because == would take -0.0
        // for 0.0.
        if (std::isnan(numbers[i])) {
            EXPECT_TRUE(std::isnan(value.number)) << i;
        } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value.number),
                      std::bit_cast<std::uint64_t>(numbers[i]));
        }
    }
}

// SetText stores "05" as it is given, without looking for a number in it. Two cells hold it, yet
// the string table ends with one entry.
TEST(SheetTest, KeepsEachKindOfValueAndSharesRepeatedTexts) {
    Sheet sheet("Лист1", nullptr);
    sheet.SetNumber(1, 1, 2.5);
    sheet.SetText(1, 2, "05");
    sheet.SetBoolean(2, 1, true);
    sheet.SetText(2, 2, "05");
    EXPECT_EQ(sheet.Get(1, 1).kind, CellKind::Number);
    EXPECT_EQ(sheet.Get(1, 1).number, 2.5);
    EXPECT_EQ(sheet.Get(1, 2).text, "05");
    EXPECT_EQ(sheet.Get(2, 1).kind, CellKind::Boolean);
    EXPECT_TRUE(sheet.Get(2, 1).boolean);
    EXPECT_EQ(sheet.Get(3, 3).kind, CellKind::Empty);
    EXPECT_EQ(sheet.Strings().Size(), 1U);
}

// Covers a row below 1, a column one past the last and a row one past the last, through both
// SetNumber and SetTyped. The corner is still (1, 1) afterwards, so a refused write leaves no cell
// behind.
TEST(SheetTest, RefusesCellsOffTheGrid) {
    Sheet sheet("Лист1", nullptr);
    EXPECT_THROW(sheet.SetNumber(0, 1, 1), std::out_of_range);
    EXPECT_THROW(sheet.SetNumber(1, kMaxColumns + 1, 1), std::out_of_range);
    EXPECT_THROW(sheet.SetTyped(kMaxRows + 1, 1, "x"), std::out_of_range);
    EXPECT_EQ(sheet.LastCell(), (CellAddress{1, 1}));
}

}  // namespace
}  // namespace spreadsheet
