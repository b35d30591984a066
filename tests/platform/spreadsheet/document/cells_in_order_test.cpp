#include "platform/spreadsheet/document/cells_in_order.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/document/sheet.h"

namespace spreadsheet {
namespace {

// One cell as a test writes it: a number, a text or a boolean.
struct Written {
    CellKind kind = CellKind::Number;
    double number = 0;
    std::string text;
    bool boolean = false;
};

using Cells = std::map<std::pair<int, int>, Written>;  // ordered as rows are read

Written Number(double value) { return {CellKind::Number, value, {}, false}; }
Written Text(std::string value) { return {CellKind::Text, 0, std::move(value), false}; }
Written Boolean(bool value) { return {CellKind::Boolean, 0, {}, value}; }

// Every kind of record: small and large whole numbers, -0, fractions, a NaN with a payload,
// texts, booleans; cells side by side, gaps in a row, rows left out, a lone far cell.
Cells Sample() {
    Cells cells;
    cells[{1, 2}] = Number(1);
    cells[{1, 3}] = Number(65535);
    cells[{1, 4}] = Number(65536);
    cells[{1, 5}] = Number(-1);
    cells[{1, 6}] = Number(-0.0);
    cells[{1, 7}] = Number(2147483647.0);
    cells[{1, 8}] = Number(-2147483648.0);
    cells[{1, 9}] = Number(2147483648.0);
    cells[{1, 10}] = Number(0.5);
    cells[{1, 11}] = Number(1e308);
    cells[{2, 1}] = Text("первый");
    cells[{2, 3}] = Boolean(true);
    cells[{2, 4}] = Boolean(false);
    cells[{2, 30}] = Number(std::bit_cast<double>(std::uint64_t{0x7FF0'0000'0000'0123}));
    cells[{5, 1}] = Text("первый");
    cells[{5, 2}] = Text("");
    cells[{5, 3}] = Number(7);
    cells[{40, 2001}] = Number(12);
    return cells;
}

// The sheet holding the cells as they came, through a builder, and the same cells set one by one
// into another sheet's map.
struct Sheets {
    std::shared_ptr<Sheet> inOrder = std::make_shared<Sheet>("в порядке", nullptr);
    std::shared_ptr<Sheet> placed = std::make_shared<Sheet>("по одной", nullptr);
};

Sheets Fill(const Cells& cells) {
    Sheets sheets;
    CellsInOrder::Builder builder;
    for (const auto& [place, cell] : cells) {
        const auto [row, column] = place;
        switch (cell.kind) {
            case CellKind::Number:
                EXPECT_TRUE(builder.AddNumber(row, column, cell.number));
                sheets.placed->SetNumber(row, column, cell.number);
                break;
            case CellKind::Text: {
                const std::uint32_t index = sheets.inOrder->Strings().Append(cell.text);
                EXPECT_TRUE(builder.AddText(row, column, index));
                sheets.placed->SetText(row, column, cell.text);
                break;
            }
            case CellKind::Boolean:
                EXPECT_TRUE(builder.AddBoolean(row, column, cell.boolean));
                sheets.placed->SetBoolean(row, column, cell.boolean);
                break;
            case CellKind::Empty:
                break;
        }
    }
    sheets.inOrder->TakeCellsInOrder(std::make_shared<CellsInOrder>(builder.Finish()));
    return sheets;
}

// The same value, numbers by their bits: the sign of -0 and a NaN's bits as a sheet keeps them.
void ExpectSame(const CellValue& got, const CellValue& expected, int row, int column) {
    SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
    ASSERT_EQ(got.kind, expected.kind);
    switch (got.kind) {
        case CellKind::Number:
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got.number),
                      std::bit_cast<std::uint64_t>(expected.number));
            break;
        case CellKind::Text:
            EXPECT_EQ(got.text.View(), expected.text.View());
            break;
        case CellKind::Boolean:
            EXPECT_EQ(got.boolean, expected.boolean);
            break;
        case CellKind::Empty:
            break;
    }
}

// Read through in order, the cells are what the same cells set one by one show, empty places
// included, and the sheet answers its corner without placing them.
TEST(CellsInOrderTest, ReadInOrderShowWhatCellsSetOneByOneShow) {
    const Sheets sheets = Fill(Sample());
    ASSERT_NE(sheets.inOrder->CellsNotPlaced(), nullptr);
    EXPECT_EQ(sheets.inOrder->CellsNotPlaced()->Count(), Sample().size());
    const CellAddress corner = sheets.placed->LastCell();
    EXPECT_EQ(corner, (CellAddress{40, 2001}));
    EXPECT_EQ(sheets.inOrder->LastCell(), corner);

    CellsInOrder::Cursor cursor(*sheets.inOrder->CellsNotPlaced(), sheets.inOrder->Strings());
    for (int row = 1; row <= corner.row; ++row) {
        for (int column = 1; column <= corner.column; ++column) {
            ASSERT_TRUE(cursor.Follows(row, column));
            ExpectSame(cursor.At(row, column), sheets.placed->Get(row, column), row, column);
            ASSERT_FALSE(cursor.Follows(row, column));
        }
    }
    EXPECT_NE(sheets.inOrder->CellsNotPlaced(), nullptr) << "reading in order placed the cells";
}

// A cursor asked for some places only, as a range narrower than its sheet asks, skips the rest.
TEST(CellsInOrderTest, ACursorSkipsThePlacesNotAskedFor) {
    const Sheets sheets = Fill(Sample());
    CellsInOrder::Cursor cursor(*sheets.inOrder->CellsNotPlaced(), sheets.inOrder->Strings());
    const std::vector<std::pair<int, int>> asked = {{1, 3}, {1, 9}, {2, 2},  {2, 4},
                                                    {4, 1}, {5, 3}, {40, 1}, {40, 2001}};
    for (const auto& [row, column] : asked) {
        ExpectSame(cursor.At(row, column), sheets.placed->Get(row, column), row, column);
    }
    EXPECT_FALSE(cursor.Follows(1, 1));
    EXPECT_EQ(cursor.At(41, 1).kind, CellKind::Empty);  // past the last cell
}

// Any call that needs the sheet's own map places the cells first, and the sheet shows the same:
// a cell read anywhere, a row walked, a cell written or cleared.
TEST(CellsInOrderTest, TheFirstCallThatNeedsTheMapPlacesEveryCell) {
    const Cells sample = Sample();
    const std::vector<std::pair<const char*, void (*)(Sheet&)>> calls = {
        {"Get", [](Sheet& sheet) { (void)sheet.Get(5, 3); }},
        {"ForEachCellInRow", [](Sheet& sheet) { sheet.ForEachCellInRow(2, [](int, auto&&) {}); }},
        {"SetNumber", [](Sheet& sheet) { sheet.SetNumber(3, 3, 42); }},
        {"SetTyped", [](Sheet& sheet) { sheet.SetTyped(1, 1, "True"); }},
        {"Clear", [](Sheet& sheet) { sheet.Clear(40, 2001); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        Sheets sheets = Fill(sample);
        call(*sheets.inOrder);
        call(*sheets.placed);
        EXPECT_EQ(sheets.inOrder->CellsNotPlaced(), nullptr);
        EXPECT_EQ(sheets.inOrder->LastCell(), sheets.placed->LastCell());
        const CellAddress corner = sheets.placed->LastCell();
        for (int row = 1; row <= corner.row; ++row) {
            for (int column = 1; column <= corner.column; ++column) {
                ExpectSame(sheets.inOrder->Get(row, column), sheets.placed->Get(row, column), row,
                           column);
            }
        }
    }
}

// A cell that does not come after the one before is refused and adds nothing: the caller then
// places the cells in a map.
TEST(CellsInOrderTest, ACellOutOfOrderIsRefused) {
    const std::vector<std::pair<int, int>> outOfOrder = {{3, 5}, {3, 4}, {2, 9}, {1, 1}};
    for (const auto& [row, column] : outOfOrder) {
        SCOPED_TRACE(std::to_string(row) + ", " + std::to_string(column));
        CellsInOrder::Builder builder;
        ASSERT_TRUE(builder.AddNumber(3, 5, 1));
        const std::size_t size = builder.Size();
        EXPECT_FALSE(builder.AddNumber(row, column, 2));
        EXPECT_FALSE(builder.AddText(row, column, 0));
        EXPECT_FALSE(builder.AddBoolean(row, column, true));
        EXPECT_EQ(builder.Size(), size);
        const CellsInOrder cells = builder.Finish();
        EXPECT_EQ(cells.Count(), 1U);
        EXPECT_EQ(cells.LastCell(), (CellAddress{3, 5}));
    }
}

// A run of small whole numbers given as the message carries them goes in as the same cells.
TEST(CellsInOrderTest, ARunOfSmallNumbersIsTheSameAsItsCellsOneByOne) {
    const std::vector<std::uint16_t> values = {0, 1, 255, 256, 65535};
    std::vector<std::byte> records;
    for (const std::uint16_t value : values) {
        records.push_back(std::byte{0xEE});  // the message's own tag, not looked at
        records.push_back(std::byte(value & 0xFF));
        records.push_back(std::byte(value >> 8));
    }
    CellsInOrder::Builder run;
    ASSERT_TRUE(run.AddNumber(2, 1, 9));
    ASSERT_TRUE(run.AddSmallRun(2, 4, records));
    ASSERT_TRUE(run.AddNumber(2, 9, 10));
    EXPECT_FALSE(run.AddSmallRun(2, 9, records));
    Sheet sheet("", nullptr);
    sheet.TakeCellsInOrder(std::make_shared<CellsInOrder>(run.Finish()));
    EXPECT_EQ(sheet.LastCell(), (CellAddress{2, 9}));
    CellsInOrder::Cursor cursor(*sheet.CellsNotPlaced(), sheet.Strings());
    EXPECT_EQ(cursor.At(2, 1).number, 9);
    EXPECT_EQ(cursor.At(2, 3).kind, CellKind::Empty);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const CellValue value = cursor.At(2, 4 + static_cast<int>(i));
        EXPECT_EQ(value.kind, CellKind::Number);
        EXPECT_EQ(value.number, values[i]);
    }
    EXPECT_EQ(cursor.At(2, 9).number, 10);
}

// Written over memory of the caller's, up to the limit it moves on: past it is refused, and the
// cells stay in that memory, which they keep alive.
TEST(CellsInOrderTest, RecordsInTheCallersMemoryStayWithinItsLimitAndKeepIt) {
    auto memory = std::make_shared<std::vector<std::byte>>(64);
    CellsInOrder::Builder builder(*memory, memory);
    builder.SetLimit(12);
    ASSERT_TRUE(builder.AddNumber(1, 1, 5));  // a place and a small number: 12 bytes
    EXPECT_THROW(builder.AddNumber(1, 2, 6), std::logic_error);
    builder.SetLimit(64);
    ASSERT_TRUE(builder.AddNumber(1, 2, 6));
    const std::weak_ptr<std::vector<std::byte>> watched = memory;
    Sheet sheet("", nullptr);
    sheet.TakeCellsInOrder(std::make_shared<CellsInOrder>(builder.Finish()));
    memory.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(sheet.Get(1, 2).number, 6);  // placed now: the memory is let go
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(sheet.Get(1, 1).number, 5);
}

}  // namespace
}  // namespace spreadsheet
