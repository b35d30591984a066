// What the workbook reader process sends back: the first sheet of a workbook in a compact form,
// or why it could not be read. Everything the decoder is given may come from a reader that a
// damaged file has taken over, so it checks every byte and every size before it relies on them.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/cells/cell_sink.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"

namespace spreadsheet {

// The largest sheet that comes back is the largest read, kMaxReadRows × kMaxReadColumns.
// The most text a sheet may bring, all its distinct texts together, each counted in the program
// as it sits in memory (base::SharedText's footprint, its bytes and the heap's overhead): with
// each text held once wherever it goes, a load at this limit stays far below 1 GiB (the message,
// the texts, the table's cells). The program's load counts the texts it makes from numbers
// against the same figure.
inline constexpr std::size_t kMaxMessageTextBytes = std::size_t{128} << 20;
// Longer sheet names and failure texts are cut at a character boundary before sending.
inline constexpr std::size_t kMaxMessageNameBytes = 1024;
inline constexpr std::size_t kMaxMessageFailureBytes = 4096;
// The most cell records a sheet's message carries: as many as the largest sheet read has cells.
// A file that writes its cells again and again (each time taking the place of the one before)
// cannot make the reader's reply grow without end.
inline constexpr std::size_t kMaxMessageCellRecords = std::size_t{kMaxReadRows} * kMaxReadColumns;
// No valid message is longer: header, name, each text with its tag and length, each cell with
// its place and value, the trailer.
inline constexpr std::size_t kMaxSheetMessageBytes =
    64 + kMaxMessageNameBytes + kMaxMessageTextBytes + kMaxMessageCellRecords * (5 + 9 + 9);

// A sheet's records after its name, each a tag and its fields. Whole numbers, the usual content
// of a table, go in 2 or 4 bytes instead of 8. A cell record fills the place its At gave, or else
// the one right of the cell before it.
enum class SheetRecord : std::uint8_t {
    Number = 1,
    False = 3,
    True = 4,
    Small = 5,     // a whole number from 0 to 65535
    Integer = 6,   // any other whole number a 32-bit integer holds (not -0)
    TextCell = 7,  // a text by its index
    Text = 16,     // the next text: its length and bytes
    At = 17,       // the row and column of the next cell
    End = 18,      // rows, columns, texts and cell records: the trailer
};

// The shortest record that holds the number as it is.
inline SheetRecord NumberRecord(double value) {
    // Within each range the casts are exact for whole numbers, and so tell them apart.
    if (value >= 0 && value <= 65535 && !std::signbit(value) &&
        value == static_cast<double>(static_cast<std::uint16_t>(value))) {
        return SheetRecord::Small;
    }
    if (value >= INT32_MIN && value <= INT32_MAX &&
        value == static_cast<double>(static_cast<std::int32_t>(value)) &&
        !(value == 0 && std::signbit(value))) {
        return SheetRecord::Integer;
    }
    return SheetRecord::Number;
}

// Thrown for any byte sequence that is not a valid message.
class SheetMessageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A sheet with more text than kMaxMessageTextBytes, to encode or in a message; what() is the
// reason as the user reads it after the file's name.
class SheetTextLimitError : public SheetMessageError {
  public:
    SheetTextLimitError();
};

struct SheetMessage {
    enum class Kind { Sheet, Failure, Oversized };
    Kind kind = Kind::Failure;
    // Sheet: a workbook (named "") holding the sheet with its name and cells.
    std::shared_ptr<Workbook> book;
    // Failure: the reader's description of what went wrong.
    std::string failure;
    // Oversized: the corner of the sheet's used range, beyond what a message may carry.
    CellAddress lastCell;
};

// A sheet's message written as a reader meets the cells, in any order, with no sheet kept in
// between: each cell as a record (a cell met again takes the place of what it held, as in a
// sheet), each distinct text once before the first cell that shows it, and a trailer with the
// corner of the used range. Rows and columns must lie within kMaxReadRows × kMaxReadColumns.
// Throws SheetTextLimitError for texts beyond the limit, WorkbookReadError for more cell records
// than kMaxMessageCellRecords.
class SheetMessageWriter final : public CellSink {
  public:
    explicit SheetMessageWriter(std::string_view sheetName);

    // Room for the cells of a used range of rows × columns (within kMaxReadRows ×
    // kMaxReadColumns), each as the smallest record: address space only until cells fill it.
    void Reserve(int rows, int columns) override;

    void SetNumber(int row, int column, double value) override {
        // Whole numbers up to 65535, the usual content of a table, go without a call.
        const SheetRecord record = NumberRecord(value);
        if (record == SheetRecord::Small) {
            SetSmall(row, column, static_cast<std::uint16_t>(value));
        } else {
            SetOtherNumber(row, column, record, value);
        }
    }
    void SetWholeNumber(int row, int column, std::uint64_t value) override {
        if (value <= 65535) {
            SetSmall(row, column, static_cast<std::uint16_t>(value));
        } else {
            SetNumber(row, column, static_cast<double>(value));
        }
    }
    void SetText(int row, int column, std::string_view text) override;
    // The texts to come are then found without the table that finds them growing.
    void ExpectTexts(std::size_t count, std::size_t bytes) override;
    // Sent once whatever number of cells show it.
    std::uint32_t AddText(std::string_view text) override;
    // Where it goes in the table of texts is fetched into the cache meanwhile.
    void ForeseeText(std::string_view text) override;
    void SetTextIndex(int row, int column, std::uint32_t index) override;
    void SetBoolean(int row, int column, bool value) override;

    // The message, with its trailer; the writer is spent.
    std::vector<std::byte> Finish();

  private:
    static constexpr std::size_t kAtBytes = 9;

    // The cell's record with its tag written, and its place before it when it does not follow
    // the cell before; gives where the record's valueBytes go.
    std::byte* Place(int row, int column, SheetRecord tag, std::size_t valueBytes) {
        if (row < 1 || row > kMaxReadRows || column < 1 || column > kMaxReadColumns ||
            cellRecords_ == kMaxMessageCellRecords) {
            Refuse(row, column);
        }
        ++cellRecords_;
        if (bytes_.size() - used_ < kAtBytes + 1 + valueBytes) MakeRoom(kAtBytes + 1 + valueBytes);
        std::byte* at = bytes_.data() + used_;
        if (row != nextRow_ || column != nextColumn_) {
            at[0] = std::byte{static_cast<std::uint8_t>(SheetRecord::At)};
            PutU32(at + 1, static_cast<std::uint32_t>(row));
            PutU32(at + 5, static_cast<std::uint32_t>(column));
            at += kAtBytes;
        }
        nextRow_ = row;
        nextColumn_ = column + 1;
        lastRow_ = std::max(lastRow_, row);
        lastColumn_ = std::max(lastColumn_, column);
        at[0] = std::byte{static_cast<std::uint8_t>(tag)};
        used_ = static_cast<std::size_t>(at + 1 + valueBytes - bytes_.data());
        return at + 1;
    }
    [[noreturn]] void Refuse(int row, int column) const;
    void SetSmall(int row, int column, std::uint16_t value) {
        std::byte* at = Place(row, column, SheetRecord::Small, 2);
        at[0] = std::byte(value & 0xFF);
        at[1] = std::byte(value >> 8);
    }
    void SetOtherNumber(int row, int column, SheetRecord record, double value);
    void U8(std::uint8_t value) { *Grow(1) = std::byte{value}; }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void Append(const void* data, std::size_t size);
    // Room for count more bytes at the end, written by the caller.
    std::byte* Grow(std::size_t count) {
        if (bytes_.size() - used_ < count) MakeRoom(count);
        std::byte* at = bytes_.data() + used_;
        used_ += count;
        return at;
    }
    void MakeRoom(std::size_t count);
    // The text sent with this index.
    [[nodiscard]] std::string_view SentText(std::uint32_t index) const;
    // `count` free text slots (a power of two), the texts sent so far placed in them.
    void MakeTextSlots(std::size_t count);
    void Reserved(std::size_t capacity);  // at least this capacity
    static void PutU32(std::byte* at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) at[i] = std::byte((value >> (8 * i)) & 0xFF);
    }

    // The message is the first used_ bytes; the rest is room made ahead, a little at a time,
    // so that a record costs no call and a reservation no memory until it is used.
    std::vector<std::byte> bytes_;
    std::size_t used_ = 0;
    // Where each text sent so far is, for AddText to find it again: open addressing, at most
    // half full, each slot 0 (free) or a text's index + 1 with the top bits of its hash above it,
    // so that most slots of other texts are passed without a look at their bytes. Made at its
    // size when the count of texts to come is known (ExpectTexts): no rehash on the way, and
    // nothing to clear at the end.
    struct FreeSlots {
        void operator()(std::uint32_t* slots) const;
    };
    std::unique_ptr<std::uint32_t[], FreeSlots> textSlots_;
    std::size_t textMask_ = 0;           // the slot count less one
    std::vector<std::uint32_t> textAt_;  // by index, where each text's bytes start in bytes_
    std::uint32_t textCount_ = 0;
    std::size_t textBytes_ = 0;
    std::size_t textRoom_ = 0;  // in the message, for the texts ExpectTexts was told of
    std::size_t cellRecords_ = 0;
    int nextRow_ = 0;  // where a cell record without a place goes
    int nextColumn_ = 0;
    int lastRow_ = 0;  // the corner of the cells written
    int lastColumn_ = 0;
};

// The sheet's used range from A1, numbers as numbers, each distinct text once. A sheet larger
// than a message may carry becomes an Oversized message instead; one with more text throws
// SheetTextLimitError.
std::vector<std::byte> EncodeSheetMessage(const Sheet& sheet);
std::vector<std::byte> EncodeFailureMessage(std::string_view description);

// Told, as decoding goes, that the bytes before an offset of the message will not be read again,
// so that their holder may give their pages back while the texts made from them grow.
using DecodedBytes = std::function<void(std::size_t upTo)>;

// The message in the bytes, all of them; throws SheetMessageError for anything else, and
// SheetTextLimitError for texts beyond the limit. The sheet it gives holds nothing of the bytes.
SheetMessage DecodeSheetMessage(std::span<const std::byte> bytes, const DecodedBytes& decoded = {});

// The longest prefix of the text that ends at a character boundary and fits the bytes.
std::string_view CutAtCharacter(std::string_view utf8, std::size_t maxBytes);

}  // namespace spreadsheet
