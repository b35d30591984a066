// A sheet's cells as they came in whole, row by row from the top and each row left to right,
// each cell once: kept as a stream of a few bytes a cell and read through in that order. A table
// of millions of cells that a reader sent and a caller reads once, in order, is then never
// placed cell by cell in a sheet's map.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/spreadsheet/document/cell_value.h"
#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/document/string_table.h"

namespace spreadsheet {

class CellsInOrder {
    // Each record a tag and its fields, little-endian. A cell record fills the place the last
    // Place record gave, or else the one right of the cell before it.
    enum Tag : std::uint8_t {
        kSmall = 1,    // a whole number from 0 to 65535: 2 bytes
        kInteger = 2,  // any other whole number an int32 holds, not -0: 4 bytes
        kNumber = 3,   // 8 bytes
        kText = 4,     // the index of a text of the sheet's strings: 4 bytes
        kFalse = 5,
        kTrue = 6,
        kPlace = 7,  // the row and column of the next cell: 4 + 4 bytes
    };

  public:
    // Takes the cells in; each must come after the one before it, in a later row or further
    // right in the same row. An Add that is given one that does not adds nothing and returns
    // false.
    class Builder {
      public:
        bool AddNumber(int row, int column, double value) {
            // Within the range the casts are exact for whole numbers, and so tell them apart.
            if (value >= 0 && value <= 65535 &&
                value == static_cast<double>(static_cast<std::uint16_t>(value)) &&
                !std::signbit(value)) {
                return AddSmall(row, column, static_cast<std::uint16_t>(value));
            }
            if (value >= INT32_MIN && value <= INT32_MAX &&
                value == static_cast<double>(static_cast<std::int32_t>(value)) &&
                !(value == 0 && std::signbit(value))) {
                return Put(row, column, kInteger,
                           static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
            }
            std::byte* at = Start(row, column, 9);
            if (at == nullptr) return false;
            at[0] = std::byte{kNumber};
            // Any NaN as the one a sheet keeps.
            const auto bits = value == value ? std::bit_cast<std::uint64_t>(value)
                                             : std::uint64_t{0x7FF8'0000'0000'0000};
            for (int i = 0; i < 8; ++i) at[1 + i] = std::byte((bits >> (8 * i)) & 0xFF);
            return true;
        }
        // A whole number from 0 to 65535, the usual content of a table.
        bool AddSmall(int row, int column, std::uint16_t value) {
            std::byte* at = Start(row, column, 3);
            if (at == nullptr) return false;
            at[0] = std::byte{kSmall};
            at[1] = std::byte(value & 0xFF);
            at[2] = std::byte(value >> 8);
            return true;
        }
        // Whole numbers from 0 to 65535 in cells side by side from the place on, each given in 3
        // bytes: one not looked at, then the number, little-endian.
        bool AddSmallRun(int row, int column, std::span<const std::byte> records) {
            const std::size_t count = records.size() / 3;
            if (count == 0) return true;
            std::byte* at = Start(row, column, 3 * count);
            if (at == nullptr) return false;
            // The records may lie just behind where they go: in the message being read.
            std::memmove(at, records.data(), 3 * count);
            for (std::size_t i = 0; i < 3 * count; i += 3) at[i] = std::byte{kSmall};
            last_.column += static_cast<int>(count - 1);
            widest_ = std::max(widest_, last_.column);
            cells_ += count - 1;
            return true;
        }
        bool AddText(int row, int column, std::uint32_t index) {
            return Put(row, column, kText, index);
        }
        bool AddBoolean(int row, int column, bool value) {
            std::byte* at = Start(row, column, 1);
            if (at == nullptr) return false;
            *at = std::byte{value ? kTrue : kFalse};
            return true;
        }

        Builder() = default;
        // Records written into memory of the caller's, which `owner` keeps, up to the limit the
        // caller moves on as it goes (SetLimit); the cells then stay there.
        Builder(std::span<std::byte> into, std::shared_ptr<const void> owner)
            : base_(into.data()), owner_(std::move(owner)), external_(true) {}
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        // Room for about this many bytes of records, set aside at once.
        void Reserve(std::size_t bytes) {
            if (!external_) bytes_.reserve(bytes);
        }
        // How far into the caller's memory records may go; past it is a fault of the caller.
        void SetLimit(std::size_t bytes) { capacity_ = bytes; }
        [[nodiscard]] std::size_t Size() const { return size_; }
        // The cells taken in; the builder is spent.
        CellsInOrder Finish();

      private:
        // Room for a cell's record of `bytes` after its place, where the cell does not follow
        // the one before; null, with nothing taken, for a cell out of order. Throws before
        // anything is taken when the room cannot be had.
        std::byte* Start(int row, int column, std::size_t bytes) {
            if (row < last_.row || (row == last_.row && column <= last_.column)) return nullptr;
            const bool follows = row == last_.row && column == last_.column + 1;
            std::byte* at = Room(bytes + (follows ? 0 : 9));
            if (!follows) {
                at[0] = std::byte{kPlace};
                PutU32(at + 1, static_cast<std::uint32_t>(row));
                PutU32(at + 5, static_cast<std::uint32_t>(column));
                at += 9;
                size_ += 9;
            }
            size_ += bytes;
            last_ = {row, column};
            widest_ = std::max(widest_, column);
            ++cells_;
            return at;
        }
        bool Put(int row, int column, Tag tag, std::uint32_t value) {
            std::byte* at = Start(row, column, 5);
            if (at == nullptr) return false;
            at[0] = std::byte{tag};
            PutU32(at + 1, value);
            return true;
        }
        static void PutU32(std::byte* at, std::uint32_t value) {
            for (int i = 0; i < 4; ++i) at[i] = std::byte((value >> (8 * i)) & 0xFF);
        }
        // At least `count` bytes after those written, counted in only when written.
        std::byte* Room(std::size_t count) {
            if (size_ + count > capacity_) Grow(count);
            return base_ + size_;
        }
        void Grow(std::size_t count);

        std::vector<std::byte> bytes_;  // when the builder keeps the records itself
        std::byte* base_ = nullptr;
        std::size_t capacity_ = 0;
        std::shared_ptr<const void> owner_;
        bool external_ = false;
        std::size_t size_ = 0;
        std::size_t cells_ = 0;
        CellAddress last_{0, 0};  // the cell before the next one
        int widest_ = 0;
    };

    // Reads the cells in their order. Each place asked for must come after the place asked
    // before (in a later row, or further right in the same row); Follows says whether it does.
    class Cursor {
      public:
        Cursor(const CellsInOrder& cells, const StringTable& strings)
            : at_(cells.data_), end_(cells.data_ + cells.size_), strings_(&strings) {}

        [[nodiscard]] bool Follows(int row, int column) const {
            return row > asked_.row || (row == asked_.row && column > asked_.column);
        }
        // What the cell at the place holds; nothing where no cell is.
        CellValue At(int row, int column) {
            asked_ = {row, column};
            // The usual case: the next record is the cell asked for.
            if (at_ != end_ && *at_ != std::byte{kPlace} && next_.row == row &&
                next_.column == column) {
                const std::byte* record = at_;
                at_ += 1 + FieldBytes(*at_);
                ++next_.column;
                return ValueOf(record, *strings_);
            }
            return Seek(row, column);
        }

      private:
        CellValue Seek(int row, int column);

        const std::byte* at_;
        const std::byte* end_;
        const StringTable* strings_;
        CellAddress next_{0, 0};   // where the record at at_ goes
        CellAddress asked_{0, 0};  // the place asked for last
    };

    CellsInOrder() = default;

    // The corner of the cells: the last row and the rightmost column any of them is in; 0, 0
    // for none.
    [[nodiscard]] CellAddress LastCell() const { return last_; }
    [[nodiscard]] std::size_t Count() const { return cells_; }
    [[nodiscard]] std::size_t HeldBytes() const { return size_; }

    // Writes every cell into the sheet, as its Set calls would; room is the caller's to reserve.
    void PlaceInto(Sheet& sheet) const;

  private:
    static std::uint32_t U32(const std::byte* at) {
        return std::to_integer<std::uint32_t>(at[0]) | std::to_integer<std::uint32_t>(at[1]) << 8 |
               std::to_integer<std::uint32_t>(at[2]) << 16 |
               std::to_integer<std::uint32_t>(at[3]) << 24;
    }
    static std::size_t FieldBytes(std::byte tag) {
        switch (std::to_integer<std::uint8_t>(tag)) {
            case kSmall:
                return 2;
            case kInteger:
            case kText:
                return 4;
            case kNumber:
                return 8;
            default:
                return 0;
        }
    }
    static CellValue ValueOf(const std::byte* record, const StringTable& strings) {
        if (record[0] == std::byte{kSmall}) {
            CellValue value;
            value.kind = CellKind::Number;
            value.number = std::to_integer<std::uint16_t>(record[1]) |
                           std::to_integer<std::uint16_t>(record[2]) << 8;
            return value;
        }
        return OtherValueOf(record, strings);
    }
    static CellValue OtherValueOf(const std::byte* record, const StringTable& strings);

    std::shared_ptr<const void> owner_;  // of the bytes
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cells_ = 0;
    CellAddress last_{0, 0};
};

}  // namespace spreadsheet
