// The cells, sizes and current cell of a string grid, kept apart from any window so that the
// program's logic and its tests run without one. The grid widget shows a store and edits it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared_text.h"

namespace vcl {

// An inclusive rectangle of cells.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const GridRect&, const GridRect&) = default;
};

class StringGridStore {
  public:
    enum class Change { Cells, Size, Current };
    using Listener = std::function<void(Change)>;

    // 4 x 4 cells, one fixed column and row, the current cell at (1, 1).
    StringGridStore() = default;

    // A cell keeps its text whatever the size; a cell never written reads as empty.
    [[nodiscard]] std::string_view Cells(int col, int row) const {
        if (col < 0 || row < 0) return {};
        const auto r = static_cast<std::size_t>(row);
        const auto c = static_cast<std::size_t>(col);
        if (r >= rows_.size() || c >= rows_[r].size()) return {};
        const CellText& cell = rows_[r][c];
        return cell.IsPooled() ? pool_[cell.PoolIndex()].View() : cell.InlineText();
    }
    // Asks for the cells of a row from col on, as many as kPrefetchCells, to be brought in ahead
    // of their reading: a caller that reads the grid down its columns would otherwise wait on
    // every row in turn.
    static constexpr int kPrefetchCells = 32;
    void Prefetch(int col, int row) const;
    // A long text as the cell holds it, to be shared instead of copied; null for a short one,
    // which sits in the cell itself, and for an empty cell.
    [[nodiscard]] const base::SharedText* HeldCells(int col, int row) const;
    void SetCells(int col, int row, std::string_view text) {
        // The usual cases without a call: a short text into a cell its row holds, or into the
        // next one of a row filled left to right, which has its room already.
        const auto r = static_cast<std::size_t>(row);
        const auto c = static_cast<std::size_t>(col);
        if (text.size() <= CellText::kInlineCapacity && row >= 0 && col >= 0 && r < rows_.size()) {
            std::vector<CellText>& cells = rows_[r];
            if (c == cells.size() && c < cells.capacity() && !text.empty()) cells.emplace_back();
            if (c < cells.size() && !cells[c].IsPooled()) {
                cells[c].SetInline(text);
                Notify(Change::Cells);
                return;
            }
        }
        SetCellsElsewise(col, row, text);
    }
    // A text this short sits in its cell; a longer one is held apart.
    static constexpr std::size_t kInlineText = 7;
    // The cell holds the text itself, shared with whoever else holds it: a loaded workbook's
    // text that many cells show is kept once.
    void SetCells(int col, int row, const base::SharedText& text);
    // The memory the cells' texts hold, each shared text counted once: what a table costs.
    [[nodiscard]] std::size_t HeldTextBytes() const;

    [[nodiscard]] int ColCount() const { return colCount_; }
    [[nodiscard]] int RowCount() const { return rowCount_; }
    // Values below 1 become 1. Reaching the fixed count drops it to one less, for good.
    // Shrinking past the current cell moves it onto the last column or row.
    void SetColCount(int count);
    void SetRowCount(int count);

    [[nodiscard]] int FixedCols() const { return fixedCols_; }
    [[nodiscard]] int FixedRows() const { return fixedRows_; }

    [[nodiscard]] int Col() const { return col_; }
    [[nodiscard]] int Row() const { return row_; }
    // Moving the current cell collapses the selection onto it. Throws vcl::Exception when the
    // cell is fixed or outside the grid.
    void SetCol(int col);
    void SetRow(int row);
    // Moves the current cell; with extendSelection the selection's anchor stays where it was.
    void MoveCurrent(int col, int row, bool extendSelection);

    [[nodiscard]] GridRect Selection() const;

    // Told after every change; the widget repaints from it.
    void SetListener(Listener listener) { listener_ = std::move(listener); }

    // A copy that tells no one of its changes: work that may fail part-way fills it, and the
    // table takes it only when the work is done.
    [[nodiscard]] StringGridStore Staged() const;
    // The same for work that writes every cell of `rewritten`: the copy holds the table's cells
    // outside it only, and those inside start empty. A load over a table of millions of cells
    // then copies none of them.
    [[nodiscard]] StringGridStore Staged(const GridRect& rewritten) const;
    // Takes over the cells, sizes, fixed counts, current cell and selection of a staged copy in
    // one step that cannot fail, a swap, keeping its own listener, which then hears once of each
    // kind of change made.
    void Commit(StringGridStore&& staged);

  private:
    // A cell's text in 8 bytes: up to 7 bytes inline, a longer text as an index into pool_.
    // Tables of thousands of bases hold millions of short numbers; this keeps them compact.
    class CellText {
      public:
        static constexpr std::size_t kInlineCapacity = kInlineText;

        [[nodiscard]] bool IsPooled() const { return bytes_[7] == kPooledTag; }
        [[nodiscard]] std::uint32_t PoolIndex() const;
        [[nodiscard]] std::string_view InlineText() const {
            return {bytes_.data(), static_cast<std::size_t>(bytes_[7])};
        }
        void SetInline(std::string_view text) {
            bytes_ = {};
            // Byte by byte: a call to copy a handful of bytes costs more than the bytes.
            for (std::size_t i = 0; i < text.size(); ++i) bytes_[i] = text[i];
            bytes_[7] = static_cast<char>(text.size());
        }
        void SetPooled(std::uint32_t index);

      private:
        static constexpr char kPooledTag = -1;
        std::array<char, 8> bytes_{};  // bytes_[7]: the inline length, or kPooledTag
    };

    void SetCellsElsewise(int col, int row, std::string_view text);
    CellText& Place(int col, int row);
    void Notify(Change change) const {
        if (listener_) listener_(change);
    }
    bool ClampAfterResize();  // true when the current cell had to move

    std::vector<std::vector<CellText>> rows_;  // rows_[row][col], grown only as far as written
    std::vector<base::SharedText> pool_;       // texts too long to sit inline
    std::vector<std::uint32_t> freePool_;      // pool_ slots no cell uses
    int colCount_ = 4;
    int rowCount_ = 4;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int col_ = 1;
    int row_ = 1;
    int anchorCol_ = 1;
    int anchorRow_ = 1;
    Listener listener_;
};

}  // namespace vcl
