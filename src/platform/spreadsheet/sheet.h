// One worksheet: cells by row and column (both from 1), each empty, a number, a text or a
// boolean, and the corner of the used range.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/cell_value.h"
#include "platform/spreadsheet/string_table.h"

namespace spreadsheet {

// The grid a worksheet offers, as large as the workbook format allows.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

struct CellAddress {
    int row = 1;
    int column = 1;
    friend bool operator==(const CellAddress&, const CellAddress&) = default;
};

class Sheet {
  public:
    Sheet(std::string name, std::shared_ptr<StringTable> strings);

    [[nodiscard]] const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Each throws std::out_of_range outside the grid.
    void SetNumber(int row, int column, double value);
    void SetText(int row, int column, std::string_view text);
    void SetTextIndex(int row, int column, std::uint32_t index);  // an index of Strings()
    void SetBoolean(int row, int column, bool value);
    void Clear(int row, int column);
    // A text as typed: a plain integer becomes a number, the empty text clears the cell.
    void SetTyped(int row, int column, std::string_view text);

    [[nodiscard]] CellValue Get(int row, int column) const;
    // The bottom-right corner of the cells in use; A1 on an empty sheet.
    [[nodiscard]] CellAddress LastCell() const;

    // Room for this many rows and columns, to spare regrowing while a large table comes in.
    void Reserve(int rows, int columns);

    [[nodiscard]] StringTable& Strings() const { return *strings_; }
    [[nodiscard]] const std::shared_ptr<StringTable>& SharedStrings() const { return strings_; }

  private:
    // 16 bytes a cell: four million cells fit in 64 MB.
    struct Cell {
        union {
            double number;
            std::uint32_t text;
            bool boolean;
        };
        CellKind kind = CellKind::Empty;
        Cell() : number(0) {}
    };

    Cell& Place(int row, int column);

    std::string name_;
    std::shared_ptr<StringTable> strings_;
    std::vector<std::vector<Cell>> rows_;
    int reservedColumns_ = 0;
    mutable CellAddress last_;
    mutable bool lastKnown_ = true;  // false after a clear, until LastCell looks again
};

}  // namespace spreadsheet
