/*
 * Keeps grid text sparsely: a row is only as long as its furthest written cell, and a cell holds
 * either a short text or an index into pool_. Reads past a row's end find empty text and allocate
 * nothing, while Place grows rows for writes. A pool slot belongs to one cell; once that cell
 * takes a short text, the slot goes to freePool_ for the next long one. Setters finish updating
 * the state before they notify, so a listener never sees it half changed. Staged and Commit let
 * work fill a separate store and swap it in whole.
 */
#include "platform/vcl/string_grid_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "base/page_memory.h"
#include "platform/vcl/vcl_exception.h"

namespace vcl {
void StringGridStore::Prefetch(int col, int row) const {
    if (col < 0 || row < 0) return;
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (r >= rows_.size() || c >= rows_[r].size()) return;
    const auto* from = reinterpret_cast<const char*>(rows_[r].data() + c);
    const std::size_t bytes = (rows_[r].size() - c) * sizeof(CellText);
    // Line by line, unrolled, and out of line: the compiler drops what it sees doing nothing.
    constexpr std::size_t kLine = 64;
    // Ties the cell count to the four fetches below: 32 cells of 8 bytes are 256 bytes, four lines
    // of 64.
    static_assert(kPrefetchCells * sizeof(CellText) == 4 * kLine);
    __builtin_prefetch(from);
    // A line is asked for only if the row reaches it: 10 remaining cells are 80 bytes, so two
    // fetches.
    if (bytes > kLine) __builtin_prefetch(from + kLine);
    if (bytes > 2 * kLine) __builtin_prefetch(from + 2 * kLine);
    if (bytes > 3 * kLine) __builtin_prefetch(from + 3 * kLine);
}

// The pointer leads into pool_, so it lasts only until a later write grows pool_ or changes this
// cell.
const base::SharedText* StringGridStore::HeldCells(int col, int row) const {
    if (col < 0 || row < 0) return nullptr;
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (r >= rows_.size() || c >= rows_[r].size() || !rows_[r][c].IsPooled()) return nullptr;
    return &pool_[rows_[r][c].PoolIndex()];
}

// The reference holds until the row or rows_ grows again. Columns and rows past the grid's counts
// are accepted, since only negative ones throw.
StringGridStore::CellText& StringGridStore::Place(int col, int row) {
    if (col < 0 || row < 0) throw Exception("Grid index out of range");
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (r >= rows_.size()) rows_.resize(r + 1);
    auto& cells = rows_[r];
    if (c >= cells.size()) {
        // A row filled left to right takes its room once, as wide as the table.
        if (c >= cells.capacity()) {
            // In a table of 2001 columns the first write to a row reserves 2001 cells, so later
            // ones never move them; a column beyond the count still gets its room.
            cells.reserve(std::max(c + 1, static_cast<std::size_t>(colCount_)));
            // Its pages made at once: a table of thousands of bases fills millions of cells row
            // by row, and one call costs less than a fault for each page.
            base::page_memory::Populate(cells.data(), cells.capacity() * sizeof(CellText));
        }
        cells.resize(c + 1);
    }
    return cells[c];
}

void StringGridStore::SetCellsElsewise(int col, int row, std::string_view text) {
    if (col < 0 || row < 0) throw Exception("Grid index out of range");
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    // Clearing a cell that was never written changes nothing, so no row is grown and no one is
    // told.
    if (text.empty() && (r >= rows_.size() || c >= rows_[r].size())) return;
    if (text.size() <= CellText::kInlineCapacity) {
        CellText& cell = Place(col, row);
        if (cell.IsPooled()) {
            // Emptying the slot lets go of the shared text now, not when the slot is next used.
            // Both uses of the index must come before SetInline, which overwrites it.
            pool_[cell.PoolIndex()] = base::SharedText();
            freePool_.push_back(cell.PoolIndex());
        }
        cell.SetInline(text);
        Notify(Change::Cells);
        return;
    }
    // Copied before the cell lets go of its old text, which the new one may be part of.
    SetCells(col, row, base::SharedText(text));
}

void StringGridStore::SetCells(int col, int row, const base::SharedText& text) {
    // Keeps the rule that a text of up to 7 bytes is never pooled. The other overload sends back
    // only longer texts, so the two cannot call each other endlessly.
    if (text.size() <= CellText::kInlineCapacity) {
        SetCells(col, row, text.View());
        return;
    }
    CellText& cell = Place(col, row);
    if (cell.IsPooled()) {
        pool_[cell.PoolIndex()] = text;
    } else {
        std::uint32_t index = 0;
        // The text enters the pool before the cell points to it, so if growing pool_ throws, the
        // cell still has its old content.
        if (freePool_.empty()) {
            index = static_cast<std::uint32_t>(pool_.size());
            pool_.push_back(text);
        } else {
            index = freePool_.back();
            pool_[index] = text;
            freePool_.pop_back();
        }
        cell.SetPooled(index);
    }
    Notify(Change::Cells);
}

std::size_t StringGridStore::HeldTextBytes() const {
    std::size_t bytes = 0;
    std::unordered_set<const char*> counted;
    for (const base::SharedText& text : pool_) {
        // Slots sharing one text have the same data address, so three cells showing it add its
        // bytes once. Free slots are empty and skipped.
        if (!text.empty() && counted.insert(text.data()).second) bytes += text.HeldBytes();
    }
    return bytes;
}

std::uint32_t StringGridStore::CellText::PoolIndex() const {
    std::uint32_t index = 0;
    // Copied bytewise because a char array need not be aligned for a 32-bit read.
    std::memcpy(&index, bytes_.data(), sizeof index);
    return index;
}

void StringGridStore::CellText::SetPooled(std::uint32_t index) {
    bytes_ = {};
    std::memcpy(bytes_.data(), &index, sizeof index);
    // The tag is -1 and inline lengths run from 0 to 7, so this byte alone tells the two forms
    // apart.
    bytes_[7] = kPooledTag;
}

void StringGridStore::SetColCount(int count) {
    count = std::max(count, 1);
    if (count == colCount_) return;
    // Leaves at least one column that is not fixed: with one fixed column, a count of 1 gives none
    // fixed.
    if (count <= fixedCols_) fixedCols_ = count - 1;
    colCount_ = count;
    // Clamped before the first notification, so a listener told of the new size finds the current
    // cell inside it.
    const bool moved = ClampAfterResize();
    Notify(Change::Size);
    if (moved) Notify(Change::Current);
}

void StringGridStore::SetRowCount(int count) {
    count = std::max(count, 1);
    if (count == rowCount_) return;
    if (count <= fixedRows_) fixedRows_ = count - 1;
    rowCount_ = count;
    const bool moved = ClampAfterResize();
    Notify(Change::Size);
    if (moved) Notify(Change::Current);
}

bool StringGridStore::ClampAfterResize() {
    // A moved current cell drops the selection: at column 8 with the anchor at 2, shrinking to 5
    // columns puts both at 4. Otherwise only the anchor is pulled in.
    if (col_ >= colCount_ || row_ >= rowCount_) {
        col_ = std::min(col_, colCount_ - 1);
        row_ = std::min(row_, rowCount_ - 1);
        anchorCol_ = col_;
        anchorRow_ = row_;
        return true;
    }
    anchorCol_ = std::min(anchorCol_, colCount_ - 1);
    anchorRow_ = std::min(anchorRow_, rowCount_ - 1);
    return false;
}

void StringGridStore::SetCol(int col) { MoveCurrent(col, row_, false); }

void StringGridStore::SetRow(int row) { MoveCurrent(col_, row, false); }

void StringGridStore::MoveCurrent(int col, int row, bool extendSelection) {
    // Checked before anything is assigned, so a refused move leaves cell and selection as they
    // were.
    if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) {
        throw Exception("Grid index out of range");
    }
    col_ = col;
    row_ = row;
    if (!extendSelection) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    Notify(Change::Current);
}

GridRect StringGridStore::Selection() const {
    // The anchor may lie on any side: anchor (3, 2) and current cell (1, 5) give columns 1 to 3,
    // rows 2 to 5.
    return {std::min(col_, anchorCol_), std::min(row_, anchorRow_), std::max(col_, anchorCol_),
            std::max(row_, anchorRow_)};
}

// With bottom above top no row is crossed, so every cell is kept.
StringGridStore StringGridStore::Staged() const { return Staged(GridRect{0, 0, -1, -1}); }

StringGridStore StringGridStore::Staged(const GridRect& rewritten) const {
    StringGridStore copy;
    copy.colCount_ = colCount_;
    copy.rowCount_ = rowCount_;
    copy.fixedCols_ = fixedCols_;
    copy.fixedRows_ = fixedRows_;
    copy.col_ = col_;
    copy.row_ = row_;
    copy.anchorCol_ = anchorCol_;
    copy.anchorRow_ = anchorRow_;
    copy.rows_.resize(rows_.size());
    const auto keep = [&](const std::vector<CellText>& cells, std::vector<CellText>& kept,
                          std::size_t from, std::size_t to) {
        for (std::size_t c = from; c < to; ++c) {
            if (!cells[c].IsPooled()) {
                kept[c] = cells[c];
            } else {
                // A long text is shared, not copied.
                kept[c].SetPooled(static_cast<std::uint32_t>(copy.pool_.size()));
                // Long texts are renumbered from 0 in the copy's own pool, which leaves free slots
                // behind.
                copy.pool_.push_back(pool_[cells[c].PoolIndex()]);
            }
        }
    };
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const std::vector<CellText>& cells = rows_[r];
        const auto row = static_cast<int>(r);
        const bool crossed = row >= rewritten.top && row <= rewritten.bottom;
        // The columns left and right of the rectangle, or the whole row beside it.
        const std::size_t leftEnd =
            crossed ? std::min(cells.size(), static_cast<std::size_t>(std::max(rewritten.left, 0)))
                    : cells.size();
        // For columns 2 to 5 of a 10-cell row, leftEnd is 2 and rightFrom 6: cells 0, 1 and 6 to 9
        // are kept.
        const std::size_t rightFrom =
            crossed ? static_cast<std::size_t>(std::max(rewritten.right + 1, 0)) : cells.size();
        if (leftEnd == 0 && rightFrom >= cells.size()) continue;
        std::vector<CellText>& kept = copy.rows_[r];
        kept.resize(cells.size());
        keep(cells, kept, 0, leftEnd);
        // The larger start keeps a rectangle whose right is less than its left from copying, and
        // pooling, cells twice.
        keep(cells, kept, std::max(rightFrom, leftEnd), cells.size());
    }
    return copy;
}

void StringGridStore::Commit(StringGridStore&& staged) {
    // Compared before the swap, after which the old values sit in staged.
    const bool resized = staged.colCount_ != colCount_ || staged.rowCount_ != rowCount_ ||
                         staged.fixedCols_ != fixedCols_ || staged.fixedRows_ != fixedRows_;
    const bool moved = staged.col_ != col_ || staged.row_ != row_ ||
                       staged.anchorCol_ != anchorCol_ || staged.anchorRow_ != anchorRow_;
    // Swapped ahead so that the swap of the whole stores brings this listener back.
    std::swap(listener_, staged.listener_);
    std::swap(*this, staged);
    if (resized) Notify(Change::Size);
    Notify(Change::Cells);
    if (moved) Notify(Change::Current);
}

}  // namespace vcl
