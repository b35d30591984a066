#include "platform/vcl/string_grid_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/vcl_exception.h"
#include "support/case_names.h"

namespace {

using vcl::GridRect;
using vcl::StringGridStore;

TEST(StringGridStore, StartsAsFourByFourWithOneFixedRowAndColumn) {
    const StringGridStore grid;
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_EQ(grid.Cells(c, r), "");
    }
}

TEST(StringGridStore, KeepsTextsWrittenOutsideItsSizeAndAcrossResizes) {
    StringGridStore grid;
    grid.SetCells(9, 7, "outside");
    grid.SetColCount(6);
    grid.SetRowCount(6);
    grid.SetCells(5, 5, "55");
    grid.SetCells(3, 4, "34");
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetColCount(10);
    grid.SetRowCount(8);
    EXPECT_EQ(grid.Cells(5, 5), "55");
    EXPECT_EQ(grid.Cells(3, 4), "34");
    EXPECT_EQ(grid.Cells(9, 7), "outside");
    EXPECT_EQ(grid.Cells(100, 100), "");
    EXPECT_EQ(grid.Cells(-1, 0), "");
}

TEST(StringGridStore, OverwritesAndEmptiesCells) {
    StringGridStore grid;
    grid.SetCells(2, 1, "12");
    grid.SetCells(2, 1, "7");
    EXPECT_EQ(grid.Cells(2, 1), "7");
    grid.SetCells(2, 1, "");
    EXPECT_EQ(grid.Cells(2, 1), "");
}

struct SizeCase {
    int requested;
    int size;
    int fixed;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << "size " << c.requested; }

class StringGridStoreSize : public testing::TestWithParam<SizeCase> {};

TEST_P(StringGridStoreSize, ClampsSizeAndDropsFixedCount) {
    const auto& c = GetParam();
    StringGridStore grid;
    grid.SetColCount(c.requested);
    grid.SetRowCount(c.requested);
    EXPECT_EQ(grid.ColCount(), c.size);
    EXPECT_EQ(grid.RowCount(), c.size);
    EXPECT_EQ(grid.FixedCols(), c.fixed);
    EXPECT_EQ(grid.FixedRows(), c.fixed);
    // Growing again never brings the fixed part back.
    grid.SetColCount(5);
    grid.SetRowCount(5);
    EXPECT_EQ(grid.FixedCols(), c.fixed);
    EXPECT_EQ(grid.FixedRows(), c.fixed);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StringGridStoreSize,
                         testing::Values(SizeCase{3, 3, 1}, SizeCase{2, 2, 1}, SizeCase{1, 1, 0},
                                         SizeCase{0, 1, 0}, SizeCase{-5, 1, 0},
                                         SizeCase{2001, 2001, 1}),
                         [](const auto& param) {
                             return case_names::FromText(std::to_string(param.param.requested));
                         });

TEST(StringGridStore, RowCountOfOneRemovesOnlyTheFixedRow) {
    StringGridStore grid;
    grid.SetRowCount(1);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.FixedCols(), 1);
}

TEST(StringGridStore, ShrinkingPastTheCurrentCellMovesItAndCollapsesTheSelection) {
    StringGridStore grid;
    grid.SetColCount(6);
    grid.SetRowCount(6);
    grid.MoveCurrent(2, 2, false);
    grid.MoveCurrent(5, 4, true);
    EXPECT_EQ(grid.Selection(), (GridRect{2, 2, 5, 4}));
    grid.SetColCount(4);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Selection(), (GridRect{3, 4, 3, 4}));
    grid.SetRowCount(2);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.Row(), 1);
}

TEST(StringGridStore, ShrinkingPastOnlyTheAnchorClampsTheSelection) {
    StringGridStore grid;
    grid.SetColCount(6);
    grid.MoveCurrent(5, 1, false);
    grid.MoveCurrent(2, 1, true);
    grid.SetColCount(4);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Selection(), (GridRect{2, 1, 3, 1}));
}

TEST(StringGridStore, SettingColCollapsesTheSelectionAndRefusesFixedOrOutsideCells) {
    StringGridStore grid;
    grid.MoveCurrent(3, 3, true);
    grid.SetCol(2);
    EXPECT_EQ(grid.Selection(), (GridRect{2, 3, 2, 3}));
    EXPECT_THROW(grid.SetCol(0), vcl::Exception);
    EXPECT_THROW(grid.SetCol(4), vcl::Exception);
    EXPECT_THROW(grid.SetRow(4), vcl::Exception);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 3);
}

TEST(StringGridStore, TellsItsListenerWhatChanged) {
    StringGridStore grid;
    std::vector<StringGridStore::Change> changes;
    grid.SetListener([&](StringGridStore::Change change) { changes.push_back(change); });
    grid.SetCells(1, 1, "5");
    grid.SetCol(3);
    grid.SetColCount(2);  // moves the current cell too
    grid.SetColCount(2);  // no change, no word
    using C = StringGridStore::Change;
    EXPECT_EQ(changes, (std::vector<C>{C::Cells, C::Current, C::Size, C::Current}));
}

}  // namespace

namespace {

// Short texts sit in the cell, long ones elsewhere; rewriting a cell across that line in either
// direction must keep every other cell's text.
TEST(StringGridStore, KeepsShortAndLongTextsApartWhenCellsAreRewritten) {
    vcl::StringGridStore grid;
    const std::string longText = "a text longer than a cell holds inline";
    grid.SetCells(1, 1, "1234567");
    grid.SetCells(2, 1, "12345678");
    grid.SetCells(3, 1, longText);
    EXPECT_EQ(grid.Cells(1, 1), "1234567");
    EXPECT_EQ(grid.Cells(2, 1), "12345678");
    EXPECT_EQ(grid.Cells(3, 1), longText);

    grid.SetCells(2, 1, "5");            // long to short frees its slot
    grid.SetCells(1, 2, "-2147483648");  // short to long may reuse it
    grid.SetCells(3, 1, "another long text");
    EXPECT_EQ(grid.Cells(2, 1), "5");
    EXPECT_EQ(grid.Cells(1, 2), "-2147483648");
    EXPECT_EQ(grid.Cells(3, 1), "another long text");
    EXPECT_EQ(grid.Cells(1, 1), "1234567");
    grid.SetCells(1, 2, "");
    EXPECT_EQ(grid.Cells(1, 2), "");
}

// A loaded workbook's text shown in many cells is held once: each cell shares it, a cell
// written on its own gets its own copy, and a text no cell shows any more is let go.
TEST(StringGridStore, SharedTextIsHeldOnceHoweverManyCellsShowIt) {
    vcl::StringGridStore grid;
    const base::SharedText text(std::string(1 << 20, 'x'));
    for (int col = 0; col < 2000; ++col) grid.SetCells(col, 3, text);
    EXPECT_EQ(grid.Cells(1999, 3).data(), text.data());  // the very text, not a copy
    EXPECT_EQ(grid.HeldTextBytes(), text.HeldBytes());
    EXPECT_LT(grid.HeldTextBytes(), (1u << 20) + 64);

    grid.SetCells(0, 3, std::string(grid.Cells(1, 3)));  // typed: a copy of its own
    EXPECT_NE(grid.Cells(0, 3).data(), text.data());
    EXPECT_EQ(grid.Cells(0, 3), grid.Cells(1, 3));
    EXPECT_EQ(grid.HeldTextBytes(), 2 * text.HeldBytes());

    grid.SetCells(0, 3, "5");  // the copy is let go, not kept for a later long text
    EXPECT_EQ(grid.HeldTextBytes(), text.HeldBytes());
    for (int col = 1; col < 2000; ++col) grid.SetCells(col, 3, base::SharedText("ab"));
    EXPECT_EQ(grid.Cells(1999, 3), "ab");  // short texts sit in the cell as before
    EXPECT_EQ(grid.HeldTextBytes(), 0u);
}

}  // namespace

namespace {

// Work that may fail fills a staged copy: the table and its listener see nothing of it until
// the copy is committed, and then the table is exactly what the copy was, told once per kind.
TEST(StringGridStore, AStagedCopyChangesNothingUntilItIsCommitted) {
    StringGridStore grid;
    grid.SetColCount(6);
    grid.SetRowCount(6);
    grid.SetCells(2, 2, "kept");
    grid.SetCells(5, 5, std::string(100, 'l'));
    grid.MoveCurrent(4, 4, false);
    std::vector<StringGridStore::Change> told;
    grid.SetListener([&](StringGridStore::Change change) { told.push_back(change); });

    StringGridStore staged = grid.Staged();
    staged.SetRowCount(1);  // drops the fixed row and moves the current cell
    staged.SetColCount(3);
    staged.SetCells(2, 2, "new");
    staged.SetCells(0, 0, std::string(50, 'n'));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(grid.Cells(2, 2), "kept");
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.Col(), 4);

    const int fixedRows = staged.FixedRows();
    const GridRect selection = staged.Selection();
    grid.Commit(std::move(staged));
    EXPECT_EQ(told, (std::vector{StringGridStore::Change::Size, StringGridStore::Change::Cells,
                                 StringGridStore::Change::Current}));
    EXPECT_EQ(grid.Cells(2, 2), "new");
    EXPECT_EQ(grid.Cells(0, 0), std::string(50, 'n'));
    EXPECT_EQ(grid.Cells(5, 5), std::string(100, 'l'));  // hidden, but kept as before
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.FixedRows(), fixedRows);
    EXPECT_EQ(grid.Selection(), selection);

    // A commit that changes only cells says only that.
    told.clear();
    StringGridStore again = grid.Staged();
    again.SetCells(1, 0, "x");
    grid.Commit(std::move(again));
    EXPECT_EQ(told, std::vector{StringGridStore::Change::Cells});
    EXPECT_EQ(grid.Cells(1, 0), "x");
}

// Work that writes every cell of a rectangle stages a copy without the table's cells there: once
// committed, the cells written are the new ones, those left empty are empty, and every cell
// outside, short or long, left, right, above or below, is as it was, long texts still shared.
TEST(StringGridStore, AStagedCopyForARectangleKeepsOnlyTheCellsOutsideIt) {
    StringGridStore grid;
    grid.SetColCount(8);
    grid.SetRowCount(8);
    const std::string longText(40, 'L');
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) {
            grid.SetCells(col, row,
                          (row + col) % 3 == 0 ? longText + std::to_string(col)
                                               : std::to_string(10 * row + col));
        }
    }
    const base::SharedText* sharedRight = grid.HeldCells(5, 1);
    ASSERT_NE(sharedRight, nullptr);
    const base::SharedText keptText = *sharedRight;

    const GridRect rewritten{1, 1, 3, 3};
    StringGridStore staged = grid.Staged(rewritten);
    EXPECT_EQ(staged.Cells(2, 2), "");  // not copied
    for (int row = rewritten.top; row <= rewritten.bottom; ++row) {
        for (int col = rewritten.left; col <= rewritten.right; ++col) {
            staged.SetCells(col, row, col == 2 ? "" : "n" + std::to_string(10 * row + col));
        }
    }
    const StringGridStore before = grid.Staged();
    grid.Commit(std::move(staged));

    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 6; ++col) {
            const bool inside = row >= 1 && row <= 3 && col >= 1 && col <= 3;
            const std::string expected =
                !inside ? std::string(before.Cells(col, row))
                        : (col == 2 ? "" : "n" + std::to_string(10 * row + col));
            EXPECT_EQ(grid.Cells(col, row), expected) << col << ", " << row;
        }
    }
    ASSERT_NE(grid.HeldCells(5, 1), nullptr);
    EXPECT_TRUE(grid.HeldCells(5, 1)->SharesWith(keptText));
    EXPECT_EQ(grid.ColCount(), 8);
    EXPECT_EQ(grid.RowCount(), 8);
}

// What a load counts against its budget: every buffer alive, each once, with the heap's share.
TEST(SharedText, BytesInUseGrowByEachBufferOnceAndShrinkWhenItIsLetGo) {
    const std::size_t before = base::SharedText::BytesInUse();
    {
        const base::SharedText text(std::string(1000, 'x'));
        const std::size_t held = base::SharedText::BytesInUse() - before;
        EXPECT_EQ(held, base::SharedText::Footprint(1000));
        EXPECT_GE(held, text.HeldBytes());
        const base::SharedText copy = text;  // shared: no new buffer
        EXPECT_EQ(base::SharedText::BytesInUse() - before, held);
        const base::SharedText empty{std::string_view()};
        EXPECT_EQ(base::SharedText::BytesInUse() - before, held);
    }
    EXPECT_EQ(base::SharedText::BytesInUse(), before);
    // Short texts cost mostly overhead: never less than the heap's smallest piece.
    EXPECT_EQ(base::SharedText::Footprint(1), 32u);
    EXPECT_EQ(base::SharedText::Footprint(8), 32u);
    EXPECT_EQ(base::SharedText::Footprint(9), 48u);
}

}  // namespace
