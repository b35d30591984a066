#include "platform/vcl/string_grid_store.h"

#include <algorithm>

#include "platform/vcl/vcl_exception.h"

namespace vcl {

std::string_view StringGridStore::Cells(int col, int row) const {
    if (col < 0 || row < 0) return {};
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (r >= rows_.size() || c >= rows_[r].size()) return {};
    return rows_[r][c];
}

void StringGridStore::SetCells(int col, int row, std::string_view text) {
    if (col < 0 || row < 0) throw Exception("Grid index out of range");
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    if (text.empty() && (r >= rows_.size() || c >= rows_[r].size())) return;
    if (r >= rows_.size()) rows_.resize(r + 1);
    auto& cells = rows_[r];
    if (c >= cells.size()) cells.resize(c + 1);
    cells[c].assign(text);
    Notify(Change::Cells);
}

void StringGridStore::SetColCount(int count) {
    count = std::max(count, 1);
    if (count == colCount_) return;
    if (count <= fixedCols_) fixedCols_ = count - 1;
    colCount_ = count;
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
    return {std::min(col_, anchorCol_), std::min(row_, anchorRow_), std::max(col_, anchorCol_),
            std::max(row_, anchorRow_)};
}

void StringGridStore::Notify(Change change) const {
    if (listener_) listener_(change);
}

}  // namespace vcl
