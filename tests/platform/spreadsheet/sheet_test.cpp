/*
 * Checks how a sheet stores, clears, measures and refuses cells through its public calls. Each
 * test builds a new Sheet, writes by row and then column, and reads the outcome back with Get or
 * LastCell; the two parameterised suites take inputs and expected outcomes from their case tables.
 * Rows and columns count from 1, so {1, 1} is both the first cell and what LastCell answers for a
 * sheet with nothing in it.
 */
#include "platform/spreadsheet/sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "case_names.h"

namespace spreadsheet {
namespace {

struct TypedCase {
    std::string typed;
    CellKind kind;
    // Compared only for the Number kind; the text and empty cases leave the default.
    double number = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypedCase.
void PrintTo(const TypedCase& c, std::ostream* out) { *out << '"' << c.typed << '"'; }

class TypedTextTest : public testing::TestWithParam<TypedCase> {};

// A text written as typed: only a plain integer that prints back the same becomes a number, so
// every text comes back exactly; the empty text leaves the cell empty.
TEST_P(TypedTextTest, StoresPlainIntegersAsNumbersAndEverythingElseAsText) {
    const TypedCase& c = GetParam();
    Sheet sheet("Лист1", nullptr);
    // The cell is filled first, so typing the empty text has to wipe an old value; if SetTyped did
    // nothing for it, the kind would still be Text, not Empty.
    sheet.SetText(2, 3, "before");
    sheet.SetTyped(2, 3, c.typed);
    const CellValue value = sheet.Get(2, 3);
    ASSERT_EQ(value.kind, c.kind) << "typed: \"" << c.typed << "\"";
    if (c.kind == CellKind::Number) {
        EXPECT_EQ(value.number, c.number);
    }
    if (c.kind == CellKind::Text) {
        EXPECT_EQ(value.text, c.typed);
    }
}

// Fifteen nines still become a number, sixteen digits stay text. "05" and "+5" have the value 5
// but would print back as "5", so they stay text too.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTextTest,
    testing::Values(TypedCase{"5", CellKind::Number, 5}, TypedCase{"-3", CellKind::Number, -3},
                    TypedCase{"0", CellKind::Number, 0}, TypedCase{"2000", CellKind::Number, 2000},
                    TypedCase{"999999999999999", CellKind::Number, 999999999999999.0},
                    TypedCase{"1234567890123456", CellKind::Text},  // more than a double keeps
                    TypedCase{"05", CellKind::Text}, TypedCase{"00", CellKind::Text},
                    TypedCase{"+5", CellKind::Text}, TypedCase{" 5", CellKind::Text},
                    TypedCase{"5 ", CellKind::Text}, TypedCase{"-0", CellKind::Text},
                    TypedCase{"-", CellKind::Text}, TypedCase{"1.5", CellKind::Text},
                    TypedCase{"1e3", CellKind::Text}, TypedCase{"$1F", CellKind::Text},
                    TypedCase{"abc", CellKind::Text}, TypedCase{"Лист", CellKind::Text},
                    TypedCase{"", CellKind::Empty}),
    case_names::ByText<&TypedCase::typed>());

struct LastCellCase {
    std::string name;
    std::vector<CellAddress> written;
    std::vector<CellAddress> cleared;
    CellAddress last;
};

class LastCellTest : public testing::TestWithParam<LastCellCase> {};

TEST_P(LastCellTest, IsTheBottomRightCornerOfTheCellsInUse) {
    const LastCellCase& c = GetParam();
    Sheet sheet("Лист1", nullptr);
    for (const auto& cell : c.written) sheet.SetNumber(cell.row, cell.column, 1);
    // Clearing comes after all the writes: with {2, 2} and {5, 6} written and {5, 6} cleared, the
    // corner must fall back to {2, 2}.
    for (const auto& cell : c.cleared) sheet.Clear(cell.row, cell.column);
    const CellAddress last = sheet.LastCell();
    EXPECT_EQ(last.row, c.last.row);
    EXPECT_EQ(last.column, c.last.column);
}

// Row and column are maximised separately: {3, 2} and {1, 4} give {3, 4}, a cell that was never
// written.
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
    // "05" was written to two cells, and equal texts take one entry in the string table.
    EXPECT_EQ(sheet.Strings().Size(), 1U);
}

TEST(SheetTest, RefusesCellsOffTheGrid) {
    Sheet sheet("Лист1", nullptr);
    EXPECT_THROW(sheet.SetNumber(0, 1, 1), std::out_of_range);
    EXPECT_THROW(sheet.SetNumber(1, kMaxColumns + 1, 1), std::out_of_range);
    EXPECT_THROW(sheet.SetTyped(kMaxRows + 1, 1, "x"), std::out_of_range);
    // A refused write must not stretch the area in use.
    EXPECT_EQ(sheet.LastCell(), (CellAddress{1, 1}));
}

}  // namespace
}  // namespace spreadsheet
