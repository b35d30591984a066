/*
 * Stores cells as rows of vectors that grow only as far as something is written, so a blank row or
 * tail costs little. The setters go through Place, which checks the address, makes room and widens
 * the remembered corner; the setter then fills in the value and its kind. Texts live in the string
 * table and a cell holds only an index. Clear merely marks the corner as unknown, and LastCell
 * rescans when it is next asked.
 */
#include "platform/spreadsheet/sheet.h"

#include <algorithm>
#include <stdexcept>

namespace spreadsheet {
namespace {

void CheckAddress(int row, int column) {
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        throw std::out_of_range("ячейка (" + std::to_string(row) + ", " + std::to_string(column) +
                                ") за пределами листа");
    }
}

}  // namespace

// The member is tested rather than the parameter, which has been moved from by then. A null table
// is replaced by one of the sheet's own.
Sheet::Sheet(std::string name, std::shared_ptr<StringTable> strings)
    : name_(std::move(name)), strings_(std::move(strings)) {
    if (!strings_) strings_ = std::make_shared<StringTable>();
}

// The reference holds only until the next Place, which may move the cells. The cell may still be
// Empty, so the caller must set its kind.
Sheet::Cell& Sheet::Place(int row, int column) {
    CheckAddress(row, column);
    const auto r = static_cast<std::size_t>(row - 1);
    const auto c = static_cast<std::size_t>(column - 1);
    if (rows_.size() <= r) rows_.resize(r + 1);
    auto& cells = rows_[r];
    if (cells.size() <= c) {
        // With 10 columns reserved, the first write to column 1 reserves max(1, 0, 10) = 10 cells;
        // growing past a capacity of 10 asks for 20.
        if (cells.capacity() <= c) {
            cells.reserve(std::max(
                {c + 1, cells.capacity() * 2, static_cast<std::size_t>(reservedColumns_)}));
        }
        // A table comes in cell after cell, so the usual step is one cell on.
        if (cells.size() == c)
            cells.emplace_back();
        else
            cells.resize(c + 1);
    }
    if (lastKnown_) {
        last_.row = std::max(last_.row, row);
        last_.column = std::max(last_.column, column);
    }
    return cells[c];
}

void Sheet::SetNumber(int row, int column, double value) {
    Cell& cell = Place(row, column);
    cell.number = value;
    cell.kind = CellKind::Number;
}

void Sheet::SetText(int row, int column, std::string_view text) {
    // Checked before Add, so a bad address leaves no stray text in the shared table.
    CheckAddress(row, column);
    SetTextIndex(row, column, strings_->Add(text));
}

void Sheet::SetTextIndex(int row, int column, std::uint32_t index) {
    // Get looks the index up without a range check, so a bad one must be stopped here, before
    // Place grows anything.
    if (index >= strings_->Size()) throw std::out_of_range("нет текста с таким номером");
    Cell& cell = Place(row, column);
    cell.text = index;
    cell.kind = CellKind::Text;
}

void Sheet::SetBoolean(int row, int column, bool value) {
    Cell& cell = Place(row, column);
    cell.boolean = value;
    cell.kind = CellKind::Boolean;
}

void Sheet::Clear(int row, int column) {
    CheckAddress(row, column);
    const auto r = static_cast<std::size_t>(row - 1);
    const auto c = static_cast<std::size_t>(column - 1);
    if (r >= rows_.size() || c >= rows_[r].size()) return;
    if (rows_[r][c].kind == CellKind::Empty) return;
    rows_[r][c] = Cell();
    // Even a cell inside the range sets this; working out whether the corner moved is left to
    // LastCell.
    lastKnown_ = false;
}

void Sheet::SetTyped(int row, int column, std::string_view text) {
    if (text.empty()) {
        Clear(row, column);
    } else if (const auto number = PlainIntegerValue(text)) {
        SetNumber(row, column, *number);
    } else {
        SetText(row, column, text);
    }
}

CellValue Sheet::Get(int row, int column) const {
    CheckAddress(row, column);
    const auto r = static_cast<std::size_t>(row - 1);
    const auto c = static_cast<std::size_t>(column - 1);
    if (r >= rows_.size() || c >= rows_[r].size()) return {};
    const Cell& cell = rows_[r][c];
    CellValue value;
    value.kind = cell.kind;
    switch (cell.kind) {
        case CellKind::Number:
            value.number = cell.number;
            break;
        case CellKind::Text:
            value.text = strings_->At(cell.text);
            break;
        case CellKind::Boolean:
            value.boolean = cell.boolean;
            break;
        case CellKind::Empty:
            break;
    }
    return value;
}

CellAddress Sheet::LastCell() const {
    if (!lastKnown_) {
        // A clear may have emptied the last row or column: look again, once.
        last_ = CellAddress{};
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const auto& cells = rows_[r];
            // Going from the right, the first filled cell ends the row. With only C2 and A5
            // filled, the result is row 5, column 3.
            for (std::size_t c = cells.size(); c > 0; --c) {
                if (cells[c - 1].kind != CellKind::Empty) {
                    last_.row = static_cast<int>(r + 1);
                    last_.column = std::max(last_.column, static_cast<int>(c));
                    break;
                }
            }
        }
        lastKnown_ = true;
    }
    return last_;
}

void Sheet::Reserve(int rows, int columns) {
    rows_.reserve(static_cast<std::size_t>(std::clamp(rows, 0, kMaxRows)));
    // Only noted here; Place applies it when a row has to grow.
    reservedColumns_ = std::clamp(columns, 0, kMaxColumns);
}

}  // namespace spreadsheet
