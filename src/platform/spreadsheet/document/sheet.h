// One worksheet: cells by row and column (both from 1), each empty, a number, a text or a
// boolean, and the corner of the used range.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/document/cell_value.h"
#include "platform/spreadsheet/document/string_table.h"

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
    // A string written into the cell, stored as an office application stores it: a number when
    // the whole text is a number as the table shows numbers, a boolean for "True" and "False",
    // else the text; the empty text clears the cell. Each comes back as the same text.
    void SetTyped(int row, int column, std::string_view text);

    [[nodiscard]] CellValue Get(int row, int column) const;
    // The bottom-right corner of the cells in use; A1 on an empty sheet.
    [[nodiscard]] CellAddress LastCell() const;

    // Calls visit(column, value) for each cell in use of the row, left to right.
    template <class Visit>
    void ForEachCellInRow(int row, Visit&& visit) const;

    // Room for this many rows and columns, to spare regrowing while a large table comes in.
    void Reserve(int rows, int columns);

    [[nodiscard]] StringTable& Strings() const { return *strings_; }
    [[nodiscard]] const std::shared_ptr<StringTable>& SharedStrings() const { return strings_; }

  private:
    // 8 bytes a cell: a number as itself, any other value as a NaN whose top bits say its kind
    // (a NaN stored as a number is kept as the one ordinary NaN).
    class Cell {
      public:
        [[nodiscard]] CellKind Kind() const {
            switch (bits_ >> 48) {
                case kEmptyTag:
                    return CellKind::Empty;
                case kTextTag:
                    return CellKind::Text;
                case kBooleanTag:
                    return CellKind::Boolean;
                default:
                    return CellKind::Number;
            }
        }
        [[nodiscard]] double Number() const { return std::bit_cast<double>(bits_); }
        [[nodiscard]] std::uint32_t Text() const { return static_cast<std::uint32_t>(bits_); }
        [[nodiscard]] bool Boolean() const { return (bits_ & 1U) != 0; }

        void SetNumber(double value) {
            bits_ = value == value ? std::bit_cast<std::uint64_t>(value) : kOrdinaryNaN;
        }
        void SetText(std::uint32_t index) { bits_ = (kTextTag << 48) | index; }
        void SetBoolean(bool value) { bits_ = (kBooleanTag << 48) | (value ? 1U : 0U); }

      private:
        static constexpr std::uint64_t kEmptyTag = 0xFFF9;
        static constexpr std::uint64_t kTextTag = 0xFFFA;
        static constexpr std::uint64_t kBooleanTag = 0xFFFB;
        static constexpr std::uint64_t kOrdinaryNaN = 0x7FF8'0000'0000'0000;
        std::uint64_t bits_ = kEmptyTag << 48;
    };

    // Sixteen rows kept together, column after column (a group of kBandRows cells a column): a
    // column written top to bottom fills adjacent cells, and a row read left to right reuses the
    // lines the rows above brought in. The groups are a dense run of columns from `first`, or,
    // when the cells are far apart (a lone cell at the right edge, say), only the columns in use,
    // found through `sparse`.
    static constexpr int kBandRows = 16;
    struct Slot {
        std::int32_t column;  // 0-based
        std::uint32_t group;  // its place in cells, in groups
    };
    struct Band {
        int first = 0;             // dense: 0-based column of group 0
        int groups = 0;            // groups held
        int used = 0;              // groups written to, at least: what a dense run may cost
        std::vector<Slot> sparse;  // ascending by column; empty while the band is dense
        std::vector<Cell> cells;
        [[nodiscard]] bool IsSparse() const { return !sparse.empty(); }
    };

    Cell& Place(int row, int column);
    [[nodiscard]] const Cell* Find(int row, int column) const;
    static Cell* GroupOf(Band& band, int column, int reservedColumns);
    [[nodiscard]] CellValue ValueOf(const Cell& cell) const;

    std::string name_;
    std::shared_ptr<StringTable> strings_;
    std::vector<Band> bands_;
    int reservedColumns_ = 0;
    mutable CellAddress last_;
    mutable bool lastKnown_ = true;  // false after a clear, until LastCell looks again
};

template <class Visit>
void Sheet::ForEachCellInRow(int row, Visit&& visit) const {
    if (row < 1 || row > kMaxRows) return;
    const auto b = static_cast<std::size_t>((row - 1) / kBandRows);
    if (b >= bands_.size()) return;
    const Band& band = bands_[b];
    const int inBand = (row - 1) % kBandRows;
    const bool sparse = band.IsSparse();
    for (int i = 0; i < band.groups; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::size_t group = sparse ? band.sparse[at].group : at;
        const Cell& cell = band.cells[group * kBandRows + static_cast<std::size_t>(inBand)];
        if (cell.Kind() == CellKind::Empty) continue;
        visit((sparse ? band.sparse[at].column : band.first + i) + 1, ValueOf(cell));
    }
}

}  // namespace spreadsheet
