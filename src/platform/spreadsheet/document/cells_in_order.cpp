/*
 * Closes a builder's record stream into a CellsInOrder and turns its records back into values, for
 * a caller asking place by place or for a whole sheet at once. Both readers walk the stream the
 * same way: a Place record sets the running place, and a cell record takes that place and moves it
 * one column on. Neither steps back, as a record's place is known only from those before it.
 */
#include "platform/spreadsheet/document/cells_in_order.h"

#include <utility>

namespace spreadsheet {

void CellsInOrder::Builder::Grow(std::size_t count) {
    if (external_) throw std::logic_error("записи ячеек не умещаются в отведённой памяти");
    // A megabyte at a time within the room reserved, which the pages not yet written do not
    // take from memory; twice as much beyond it.
    const std::size_t step = bytes_.size() + (std::size_t{1} << 20) <= bytes_.capacity()
                                 ? bytes_.size() + (std::size_t{1} << 20)
                                 : bytes_.size() * 2;
    bytes_.resize(std::max(step, size_ + count));
    // The resize may have moved the bytes, so base_ is taken anew before Room adds size_ to it.
    base_ = bytes_.data();
    capacity_ = bytes_.size();
}

CellsInOrder CellsInOrder::Builder::Finish() {
    CellsInOrder cells;
    if (external_) {
        cells.owner_ = std::move(owner_);
        cells.data_ = base_;
    } else {
        bytes_.resize(size_);
        auto kept = std::make_shared<const std::vector<std::byte>>(std::move(bytes_));
        cells.data_ = kept->data();
        cells.owner_ = std::move(kept);
    }
    cells.size_ = size_;
    cells.cells_ = cells_;
    // The corner need not be a cell: cells at (1, 5) and (2, 1) give row 2, column 5.
    cells.last_ = cells_ == 0 ? CellAddress{0, 0} : CellAddress{last_.row, widest_};
    base_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    cells_ = 0;
    return cells;
}

CellValue CellsInOrder::OtherValueOf(const std::byte* record, const StringTable& strings) {
    CellValue value;
    switch (std::to_integer<std::uint8_t>(record[0])) {
        case kInteger:
            value.kind = CellKind::Number;
            // The cast brings the sign back: 0xFFFFFFFF is -1.
            value.number = static_cast<std::int32_t>(U32(record + 1));
            break;
        case kNumber: {
            std::uint64_t bits = 0;
            for (int i = 7; i >= 0; --i) {
                bits = bits << 8 | std::to_integer<std::uint64_t>(record[1 + i]);
            }
            value.kind = CellKind::Number;
            value.number = std::bit_cast<double>(bits);
            break;
        }
        case kText:
            value.kind = CellKind::Text;
            value.textIndex = U32(record + 1);
            value.text = strings.Shared(value.textIndex);
            break;
        default:
            value.kind = CellKind::Boolean;
            value.boolean = record[0] == std::byte{kTrue};
            break;
    }
    return value;
}

CellValue CellsInOrder::Cursor::Seek(int row, int column) {
    while (at_ != end_) {
        if (*at_ == std::byte{kPlace}) {
            next_ = {static_cast<int>(U32(at_ + 1)), static_cast<int>(U32(at_ + 5))};
            at_ += 9;
            continue;
        }
        // The record lies past the place asked for: it stays unread for a later call.
        if (next_.row > row || (next_.row == row && next_.column > column)) break;
        const std::byte* record = at_;
        at_ += 1 + FieldBytes(*at_);
        // A record in an earlier row leaves the column uncounted, which does no harm: a new row
        // always opens with a Place record.
        if (next_.row == row && next_.column++ == column) return ValueOf(record, *strings_);
    }
    return {};
}

void CellsInOrder::PlaceInto(Sheet& sheet) const {
    if (cells_ == 0) return;
    CellAddress next{0, 0};
    for (const std::byte* at = data_; at != data_ + size_;) {
        if (*at == std::byte{kPlace}) {
            next = {static_cast<int>(U32(at + 1)), static_cast<int>(U32(at + 5))};
            at += 9;
            continue;
        }
        switch (std::to_integer<std::uint8_t>(*at)) {
            case kText:
                sheet.SetTextIndex(next.row, next.column, U32(at + 1));
                break;
            case kFalse:
            case kTrue:
                sheet.SetBoolean(next.row, next.column, *at == std::byte{kTrue});
                break;
            default:
                // Small, integer and 8-byte records all end up here, as each decodes to a double.
                sheet.SetNumber(next.row, next.column, ValueOf(at, sheet.Strings()).number);
                break;
        }
        at += 1 + FieldBytes(*at);
        ++next.column;
    }
}

}  // namespace spreadsheet
