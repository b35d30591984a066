// One worksheet: cells by row and column (both from 1), each empty, a number, a text or a
// boolean, and the corner of the used range.
#pragma once

#include <bit>
#include <climits>
#include <cstddef>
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
    // The memory the cells take, the lists that find them included (not the texts).
    [[nodiscard]] std::size_t HeldBytes() const;
    // Gives back the pages set aside for cells not yet written, which a huge page brings in
    // whole: memory only, the cells stay as they are. For a sheet about to be saved.
    void ReleaseSpare() const;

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

    // Sixteen rows kept together, a group of kBandRows cells a column: a column written top to
    // bottom fills adjacent cells, and a row read left to right reuses the lines the rows above
    // brought in. A group, once made, never moves: groups are numbered in the order they are
    // made and kept in slabs of equal size, and a band finds its groups through a list by
    // column, from `first` on (kNoGroup where no cell was written), or, when the columns in use
    // lie far apart (a lone cell at the right edge, say), through `sparse`, ascending by column.
    // A table written column by column is thus taken in without copying a cell.
    static constexpr int kBandRows = 16;
    using GroupId = std::uint32_t;
    static constexpr GroupId kNoGroup = UINT32_MAX;
    static constexpr unsigned kSlabGroupBits = 14;  // 2 MiB of cells a slab
    struct Slot {
        std::int32_t column;  // 0-based
        GroupId group;
    };
    struct Band {
        int first = 0;               // 0-based column of dense[0]
        int groups = 0;              // groups made
        std::vector<GroupId> dense;  // by column from first; empty while the band is sparse
        std::vector<Slot> sparse;    // empty while the band is dense
        [[nodiscard]] bool IsSparse() const { return !sparse.empty(); }
    };
    struct SlabRelease {
        void operator()(Cell* cells) const;
    };
    using Slab = std::unique_ptr<Cell[], SlabRelease>;

    [[nodiscard]] Cell* Group(GroupId id) const {
        return slabs_[id >> kSlabGroupBits].get() +
               static_cast<std::size_t>(id & ((1U << kSlabGroupBits) - 1)) * kBandRows;
    }
    Cell& Place(int row, int column);
    [[nodiscard]] const Cell* Find(int row, int column) const;
    GroupId GroupOf(Band& band, int column);
    GroupId NewGroup();
    [[nodiscard]] CellValue ValueOf(const Cell& cell) const;

    std::string name_;
    std::shared_ptr<StringTable> strings_;
    std::vector<Band> bands_;
    std::vector<Slab> slabs_;
    GroupId groupsMade_ = 0;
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
    const auto inBand = static_cast<std::size_t>((row - 1) % kBandRows);
    const auto each = [&](int column, GroupId group) {
        if (group == kNoGroup) return;
        const Cell& cell = Group(group)[inBand];
        if (cell.Kind() != CellKind::Empty) visit(column + 1, ValueOf(cell));
    };
    if (band.IsSparse()) {
        for (const Slot& slot : band.sparse) each(slot.column, slot.group);
    } else {
        for (std::size_t i = 0; i < band.dense.size(); ++i) {
            each(band.first + static_cast<int>(i), band.dense[i]);
        }
    }
}

}  // namespace spreadsheet
