// The table's store under a random sequence of writes, size changes, moves of the current cell
// and typed keys, checked after every step against a plain map of the texts written and the
// store's own rules: a cell keeps its text whatever the size, the current cell and the selection
// stay inside the grid and off the fixed cells, a move throws exactly when its target is fixed or
// outside, and the key rules pass digits and Backspace, move right on Enter and discard the rest.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "platform/vcl/string_grid_store.h"
#include "platform/vcl/vcl_exception.h"
#include "table/key_rules.h"

namespace {

// The program's tables reach 2001 cells a side; a little beyond that and below 0 is tried too.
constexpr int kIndexLow = -2;
// Both ends can be drawn, so a write reaches index 2100 at most; the closing check relies on this
// when it reads 2101 as a cell never written.
constexpr int kIndexHigh = 2100;

// Aborting, rather than throwing, makes libFuzzer report the input, and keeps a failed check
// inside a try block from being caught as the store's own exception.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// The rules that hold whatever the last step was, even one the store refused. A fixed count
// strictly below the full count leaves at least one column and one row that are not fixed.
void CheckShape(const vcl::StringGridStore& grid) {
    Check(grid.ColCount() >= 1 && grid.RowCount() >= 1, "a count below 1");
    Check(grid.FixedCols() >= 0 && grid.FixedCols() < grid.ColCount(), "fixed columns fill all");
    Check(grid.FixedRows() >= 0 && grid.FixedRows() < grid.RowCount(), "fixed rows fill all");
    Check(grid.Col() >= 0 && grid.Col() < grid.ColCount(), "current column outside");
    Check(grid.Row() >= 0 && grid.Row() < grid.RowCount(), "current row outside");
    // All four edges are inclusive: a lone current cell at column 3, row 5 is the rectangle 3, 5,
    // 3, 5, and right may be at most ColCount() - 1.
    const vcl::GridRect selection = grid.Selection();
    Check(selection.left <= grid.Col() && grid.Col() <= selection.right &&
              selection.top <= grid.Row() && grid.Row() <= selection.bottom,
          "selection without the current cell");
    Check(selection.left >= 0 && selection.right < grid.ColCount() && selection.top >= 0 &&
              selection.bottom < grid.RowCount(),
          "selection outside the grid");
}

// The test's own statement of which targets a move may have. With 5 columns, 1 of them fixed,
// columns 1 to 4 are allowed, and rows go by the same rule.
bool MoveAllowed(const vcl::StringGridStore& grid, int col, int row) {
    return col >= grid.FixedCols() && col < grid.ColCount() && row >= grid.FixedRows() &&
           row < grid.RowCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    vcl::StringGridStore grid;
    // Keyed by column, then row. Size changes never remove an entry, since text must survive a
    // shrink.
    std::map<std::pair<int, int>, std::string> written;  // what each cell must read
    int notified = 0;
    grid.SetListener([&notified](vcl::StringGridStore::Change) { ++notified; });

    while (input.remaining_bytes() > 0) {
        // Each pass takes at least this one byte, so the loop ends. Values 1 and 2 share the
        // resize step, which makes it twice as likely as another; 5 falls to default.
        switch (input.ConsumeIntegralInRange(0, 5)) {
            case 0: {
                const int col = input.ConsumeIntegralInRange(kIndexLow, kIndexHigh);
                const int row = input.ConsumeIntegralInRange(kIndexLow, kIndexHigh);
                const std::string text = input.ConsumeRandomLengthString(40);
                const int notifiedBefore = notified;
                try {
                    grid.SetCells(col, row, text);
                    // Only negative indexes are refused. A write beyond the current counts must
                    // succeed and read back.
                    Check(col >= 0 && row >= 0, "a write at a negative index was taken");
                    Check(grid.Cells(col, row) == text, "a cell does not read what was written");
                    // An empty text is exempt, as writing it need not notify the listener.
                    Check(text.empty() || notified > notifiedBefore, "a write went untold");
                    // Recorded only once the write has succeeded, so a refused one leaves the
                    // expected text as it was.
                    written[{col, row}] = text;
                } catch (const vcl::Exception&) {
                    Check(col < 0 || row < 0, "a write inside the grid's range threw");
                }
                break;
            }
            case 1:
            case 2: {
                // Mostly sizes of real tables, sometimes anything at all.
                const int count = input.ConsumeBool()
                                      ? input.ConsumeIntegralInRange(kIndexLow, kIndexHigh)
                                      : input.ConsumeIntegral<int>();
                if (input.ConsumeBool()) {
                    grid.SetColCount(count);
                    // Counts below 1 are raised to 1: -2 and 0 both give 1, while 2100 stays 2100.
                    Check(grid.ColCount() == std::max(count, 1), "column count not as set");
                } else {
                    grid.SetRowCount(count);
                    Check(grid.RowCount() == std::max(count, 1), "row count not as set");
                }
                break;
            }
            case 3: {
                const int col = input.ConsumeIntegralInRange(kIndexLow, kIndexHigh);
                const int row = input.ConsumeIntegralInRange(kIndexLow, kIndexHigh);
                const bool extend = input.ConsumeBool();
                // Decided before the call, from the grid as the move will find it, and then
                // compared with whether it throws.
                const bool allowed = MoveAllowed(grid, col, row);
                try {
                    grid.MoveCurrent(col, row, extend);
                    Check(allowed, "a move onto a fixed or outside cell was taken");
                    Check(grid.Col() == col && grid.Row() == row, "the move went elsewhere");
                    if (!extend) {
                        Check(grid.Selection() == vcl::GridRect{col, row, col, row},
                              "a plain move kept a selection");
                    }
                } catch (const vcl::Exception&) {
                    Check(!allowed, "an allowed move threw");
                }
                break;
            }
            case 4: {
                vcl::Char key = input.ConsumeIntegral<vcl::Char>();
                // GridKeyPress may overwrite key, with 0 meaning discarded, so the original is
                // kept to compare against.
                const vcl::Char typed = key;
                const int col = grid.Col();
                table::GridKeyPress(grid, key);
                const bool digitOrBackspace =
                    typed == vcl::kBackspace || (typed >= u'0' && typed <= u'9');
                if (digitOrBackspace) {
                    Check(key == typed && grid.Col() == col, "a digit or Backspace was changed");
                } else if (typed == vcl::kEnter) {
                    Check(key == typed, "Enter was discarded");
                    // Enter stops at the last column: with 5 columns it goes from 3 to 4, and from
                    // 4 stays at 4.
                    const int expected = col < grid.ColCount() - 1 ? col + 1 : col;
                    Check(grid.Col() == expected, "Enter did not move one column right");
                } else {
                    Check(key == 0 && grid.Col() == col, "another key was let through");
                }
                break;
            }
            default: {
                vcl::Char key = input.ConsumeIntegral<vcl::Char>();
                const vcl::Char typed = key;
                table::CountFieldKeyPress(key);
                // Here Enter simply passes, as there is no cell to move.
                const bool passes = typed == vcl::kBackspace || typed == vcl::kEnter ||
                                    (typed >= u'0' && typed <= u'9');
                Check(key == (passes ? typed : vcl::Char{0}), "count field key rule broken");
                break;
            }
        }
        CheckShape(grid);
    }

    // Reads every written cell again after all the resizing: a text put at column 50 must still be
    // there when the grid has ended with 10 columns.
    for (const auto& [cell, text] : written) {
        Check(grid.Cells(cell.first, cell.second) == text, "a cell lost its text");
    }
    Check(grid.Cells(kIndexHigh + 1, kIndexHigh + 1).empty(), "a cell never written has text");
    // Unlike a write, a read at a negative index must give an empty text and not throw; an
    // exception here would end the run as a crash.
    Check(grid.Cells(-1, 0).empty() && grid.Cells(0, -1).empty(), "a negative index has text");
    return 0;
}
