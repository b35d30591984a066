/*
 * Packs one sheet, a failure's description or the last cell of a sheet too big to send into a flat
 * byte message, and unpacks it again with each count, index and length checked. Cells go through
 * SheetMessageWriter, either from EncodeSheetMessage or straight from a caller that scans a file;
 * it appends records as cells come and puts the sizes in a trailer, since they are known only at
 * the end. DecodeSheetMessage checks the header, reads that trailer first and then replays the
 * records into a new Sheet. A text is sent once, ahead of the first cell that shows it, and cells
 * name it by its number in order of sending. Both sides therefore have to agree on record layout,
 * limits and order.
 */
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/page_memory.h"
#include "base/shared_text.h"
#include "platform/spreadsheet/formats/encoding/byte_order.h"
#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {
namespace {

// "RFSM", a version, a kind and a spare byte; then the kind's fields, integers little-endian.
constexpr std::array<std::byte, 4> kMagic{std::byte{'R'}, std::byte{'F'}, std::byte{'S'},
                                          std::byte{'M'}};
// The decoder refuses any other number, so a change to the layout of a record, the header or the
// trailer needs a new one here.
constexpr std::uint16_t kVersion = 2;

enum class Tag : std::uint8_t { Sheet = 1, Failure = 2, Oversized = 3 };
// The End tag and four 32-bit counts, 17 bytes. The fixed size is what lets TrailerOf find the
// trailer from the end of the message.
constexpr std::size_t kTrailerBytes = 1 + 4 * 4;

// The text with each byte that starts no well-formed character replaced by U+FFFD: files and
// library messages may carry any bytes, a message carries UTF-8 only.
std::string ValidUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharacterLength(text.substr(i));
        if (length == 0) {
            // One bad byte becomes three, so the result can outgrow both the reservation and a
            // limit the input met. Callers with a limit therefore cut after this call, not before
            // it.
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(text.substr(i, length));
            i += length;
        }
    }
    return valid;
}

// Builds the two small messages, Failure and Oversized. The constructor writes the 8-byte header,
// so a caller adds just the fields of its kind and then calls Take, which moves the buffer out and
// ends the writer's use.
class Writer {
  public:
    explicit Writer(Tag tag, std::size_t expected) {
        bytes_.reserve(expected);
        Append(kMagic.data(), kMagic.size());
        U16(kVersion);
        U8(static_cast<std::uint8_t>(tag));
        U8(0);
    }
    void U8(std::uint8_t value) { bytes_.push_back(std::byte{value}); }
    void U16(std::uint16_t value) {
        U8(static_cast<std::uint8_t>(value & 0xFF));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            U8(static_cast<std::uint8_t>((value >> shift) & 0xFF));
        }
    }
    void F64(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 64; shift += 8) {
            U8(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
        }
    }
    void Text(std::string_view text) {
        // The prefix counts bytes, not characters, and must fit 32 bits; the caller cuts the text
        // to its limit first.
        U32(static_cast<std::uint32_t>(text.size()));
        Append(text.data(), text.size());
    }
    std::vector<std::byte> Take() { return std::move(bytes_); }

  private:
    // Copied by hand: GCC's overflow check misreads a vector's range insert at -O3.
    void Append(const void* data, std::size_t size) {
        if (size == 0) return;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size);
        std::memcpy(bytes_.data() + at, data, size);
    }

    std::vector<std::byte> bytes_;
};

// A cursor over bytes it does not own: the message and the callback must both outlive it, and the
// texts it returns are views into the message. Take checks what is left; Skip and Unread do not,
// so they may cover only bytes already peeked at or taken.
class Reader {
  public:
    Reader(std::span<const std::byte> bytes, const DecodedBytes& decoded)
        : bytes_(bytes), decoded_(decoded) {}

    [[nodiscard]] std::size_t Left() const { return bytes_.size() - at_; }
    // The bytes before the current one are read for good.
    void Decoded() const {
        if (decoded_) decoded_(at_);
    }

    std::span<const std::byte> Take(std::size_t count) {
        // Comparing with what is left, rather than adding count to the position, cannot overflow
        // however large a length the message claims.
        if (count > Left()) throw SheetMessageError("сообщение обрывается");
        const auto taken = bytes_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    // Up to count bytes from the current one, not taken.
    [[nodiscard]] std::span<const std::byte> Peek(std::size_t count) const {
        return bytes_.subspan(at_, std::min(count, Left()));
    }
    void Skip(std::size_t count) { at_ += count; }
    // Steps back over bytes just taken.
    void Unread(std::size_t count) { at_ -= count; }
    std::uint8_t U8() { return std::to_integer<std::uint8_t>(Take(1)[0]); }
    std::uint16_t U16() { return little_endian::U16(Take(2).data()); }
    std::uint32_t U32() { return little_endian::U32(Take(4).data()); }
    double F64() { return little_endian::F64(Take(8).data()); }
    // A length-prefixed text of at most maxBytes, which must be valid UTF-8.
    std::string_view Text(std::size_t maxBytes) {
        const std::uint32_t length = U32();
        if (length > maxBytes) throw SheetMessageError("текст длиннее допустимого");
        return TextOf(length);
    }
    // A cell's text, of at most what is left of the limit on a sheet's texts.
    std::string_view CellText(std::size_t room) {
        const std::uint32_t length = U32();
        // Has an error of its own, apart from a malformed message's, because a well-formed message
        // can also run into this limit. It is tested before the bytes are taken, so an excessive
        // length is reported this way even when the message is cut short.
        if (length > room) throw SheetTextLimitError();
        return TextOf(length);
    }

  private:
    std::string_view TextOf(std::uint32_t length) {
        const auto bytes = Take(length);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!IsUtf8(text)) throw SheetMessageError("текст не в UTF-8");
        return text;
    }

    std::span<const std::byte> bytes_;
    const DecodedBytes& decoded_;
    std::size_t at_ = 0;
};

std::vector<std::byte> EncodeOversized(CellAddress last) {
    // 16 bytes is the whole message: 8 of header and two 32-bit numbers.
    Writer out(Tag::Oversized, 16);
    out.U32(static_cast<std::uint32_t>(last.row));
    out.U32(static_cast<std::uint32_t>(last.column));
    return out.Take();
}

struct Trailer {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint32_t texts = 0;
    std::uint32_t cells = 0;
};

// The trailer, read from the end of the message before the records that it sizes.
Trailer TrailerOf(std::span<const std::byte> bytes) {
    if (bytes.size() < kTrailerBytes) throw SheetMessageError("сообщение обрывается");
    const std::byte* at = bytes.data() + bytes.size() - kTrailerBytes;
    // A message cut off on its way will seldom have the End tag at exactly this place. A chance
    // match is still caught, as DecodeSheet compares the counts with the records that came.
    if (std::to_integer<std::uint8_t>(at[0]) != static_cast<std::uint8_t>(SheetRecord::End)) {
        throw SheetMessageError("сообщение обрывается");
    }
    Trailer trailer;
    trailer.rows = little_endian::U32(at + 1);
    trailer.columns = little_endian::U32(at + 5);
    trailer.texts = little_endian::U32(at + 9);
    trailer.cells = little_endian::U32(at + 13);
    if (trailer.rows < 1 || trailer.rows > kMaxReadRows || trailer.columns < 1 ||
        trailer.columns > kMaxReadColumns) {
        throw SheetMessageError("неверный размер листа");
    }
    // Each text takes at least its tag and length, each cell record at least its tag: the
    // counts must fit what arrived before anything is allocated for them.
    if (trailer.cells > kMaxMessageCellRecords || trailer.texts > trailer.cells ||
        std::size_t{trailer.texts} * 5 + trailer.cells > bytes.size()) {
        // For example, 100 texts and 300 cells claim at least 100 * 5 + 300 = 800 bytes. The texts
        // are widened to size_t before multiplying so that the product does not wrap at 32 bits.
        throw SheetMessageError("число текстов или ячеек больше, чем пришло данных");
    }
    return trailer;
}

// Replays records until the End tag, holding a current position that At sets and each cell moves
// one column to the right. The trailer's counts act as ceilings while records come and must be met
// exactly at the end. The trailer must have passed TrailerOf, whose bounds make the reservations
// and the casts to int below sound.
SheetMessage DecodeSheet(Reader& in, const Trailer& trailer) {
    const std::string_view name = in.Text(kMaxMessageNameBytes);

    SheetMessage message;
    message.kind = SheetMessage::Kind::Sheet;
    message.book = std::make_shared<Workbook>("");
    Sheet& sheet = message.book->AddSheet(std::string(name));
    StringTable& strings = sheet.Strings();
    std::vector<std::uint32_t> textIndex;
    textIndex.reserve(trailer.texts);
    sheet.Reserve(static_cast<int>(trailer.rows), static_cast<int>(trailer.columns));

    // Counted as the texts will sit in memory, with each buffer's overhead: millions of short
    // texts cost more in headers than in bytes.
    std::size_t textBytes = 0;
    std::uint32_t cells = 0;
    // The furthest row and column that a cell really took, compared with the trailer's size once
    // all records are in.
    std::uint32_t lastRow = 0;
    std::uint32_t lastColumn = 0;
    std::uint32_t row = 0;  // 0 until the first At
    std::uint32_t column = 0;
    // Takes the current position for one cell and steps right, so a run along a row needs a single
    // At. After the last column the position stands one past the edge, which is refused only if
    // another cell follows without an At. Progress is reported once in 4096 cells to keep the
    // callback cheap.
    const auto place = [&] {
        if (row == 0 || column > trailer.columns) throw SheetMessageError("ячейка вне листа");
        if (cells == trailer.cells) throw SheetMessageError("ячеек больше, чем сказано");
        ++cells;
        lastRow = std::max(lastRow, row);
        lastColumn = std::max(lastColumn, column);
        if (cells % 4096 == 0) in.Decoded();
        return std::pair{static_cast<int>(row), static_cast<int>(column++)};
    };
    for (;;) {
        const auto record = static_cast<SheetRecord>(in.U8());
        if (record == SheetRecord::End) break;
        switch (record) {
            case SheetRecord::Text: {
                if (textIndex.size() == trailer.texts) {
                    throw SheetMessageError("текстов больше, чем сказано");
                }
                // The subtraction cannot go below zero: the check after each text keeps textBytes
                // within the limit. That second check is needed because the footprint counts more
                // than the length tested here.
                const std::string_view text = in.CellText(kMaxMessageTextBytes - textBytes);
                textBytes += base::SharedText::Footprint(text.size());
                if (textBytes > kMaxMessageTextBytes) throw SheetTextLimitError();
                // Maps the text's number in the message to its index in the sheet's own table;
                // text cells are resolved through this list.
                textIndex.push_back(strings.Append(text));
                in.Decoded();
                break;
            }
            case SheetRecord::At:
                row = in.U32();
                column = in.U32();
                // At places no cell and does not count as one. No order is asked of successive
                // positions, only that each lies within the trailer's size.
                if (row < 1 || row > trailer.rows || column < 1 || column > trailer.columns) {
                    throw SheetMessageError("ячейка вне листа");
                }
                break;
            case SheetRecord::Number: {
                const double value = in.F64();
                const auto [r, c] = place();
                sheet.SetNumber(r, c, value);
                break;
            }
            case SheetRecord::Small: {
                // Whole numbers of a table come in runs along a row: a run is checked and taken
                // at once, as far as the row and the cells said to come reach.
                if (row == 0 || column > trailer.columns)
                    throw SheetMessageError("ячейка вне листа");
                if (cells == trailer.cells) throw SheetMessageError("ячеек больше, чем сказано");
                // Puts the tag back, so that the run is a plain array of 3-byte records, a tag and
                // a 16-bit number, starting at rest[0].
                in.Unread(1);
                const std::span<const std::byte> rest = in.Peek(in.Left());
                if (rest.size() < 3) throw SheetMessageError("сообщение обрывается");
                // Each of the three bounds is at least 1 after the checks above, so starting from
                // a count of 1 is sound. With 10 columns and the position at column 8, at most 3
                // cells are taken; a fourth Small record is left for the next turn of the loop,
                // which refuses it.
                const std::size_t most =
                    std::min({rest.size() / 3, std::size_t{trailer.columns - column + 1},
                              std::size_t{trailer.cells - cells}});
                std::size_t count = 1;
                // The count is compared first: it keeps rest[3 * count] and the two bytes after it
                // inside the message.
                while (count < most && std::to_integer<std::uint8_t>(rest[3 * count]) ==
                                           static_cast<std::uint8_t>(SheetRecord::Small)) {
                    ++count;
                }
                for (std::size_t i = 0; i < count; ++i) {
                    sheet.SetNumber(static_cast<int>(row), static_cast<int>(column + i),
                                    little_endian::U16(rest.data() + 3 * i + 1));
                }
                in.Skip(3 * count);
                const std::uint32_t before = cells;
                cells += static_cast<std::uint32_t>(count);
                column += static_cast<std::uint32_t>(count);
                lastRow = std::max(lastRow, row);
                // The position has already moved past the run, so its last cell is one column
                // back.
                lastColumn = std::max(lastColumn, column - 1);
                // A run can jump over a multiple of 4096, so the quotients are compared instead of
                // testing a remainder: going from 4090 to 4100 cells changes 0 to 1 and reports.
                if (before / 4096 != cells / 4096) in.Decoded();
                break;
            }
            case SheetRecord::Integer: {
                // Negative numbers travel in two's complement: FF FF FF FF comes back as -1.
                const auto value = static_cast<std::int32_t>(in.U32());
                const auto [r, c] = place();
                sheet.SetNumber(r, c, value);
                break;
            }
            case SheetRecord::TextCell: {
                const std::uint32_t index = in.U32();
                // Only texts that have already come can be named, so a Text record must stand
                // before the first cell that uses it.
                if (index >= textIndex.size()) throw SheetMessageError("неверный номер текста");
                const auto [r, c] = place();
                sheet.SetTextIndex(r, c, textIndex[index]);
                break;
            }
            case SheetRecord::False:
            case SheetRecord::True: {
                const auto [r, c] = place();
                sheet.SetBoolean(r, c, record == SheetRecord::True);
                break;
            }
            default:
                throw SheetMessageError("неверный вид ячейки");
        }
    }
    // The trailer, read already, ends the message and must say what came.
    in.Take(kTrailerBytes - 1);
    // Too many of either was refused in the loop, so what this catches is too few.
    if (textIndex.size() != trailer.texts || cells != trailer.cells) {
        throw SheetMessageError("число текстов или ячеек не то, что сказано");
    }
    // The size must be the exact corner reached by the cells, not merely large enough. A sheet
    // without cells has no corner and travels as 1 by 1, as Finish writes it.
    const bool corner = cells == 0 ? trailer.rows == 1 && trailer.columns == 1
                                   : lastRow == trailer.rows && lastColumn == trailer.columns;
    if (!corner) throw SheetMessageError("неверный размер листа");
    in.Decoded();
    return message;
}

}  // namespace

SheetTextLimitError::SheetTextLimitError()
    : SheetMessageError("тексты её ячеек не умещаются в памяти: прочесть можно не более " +
                        std::to_string(kMaxMessageTextBytes >> 20) + " МБ текста") {}

// Expects valid UTF-8. It looks at the first byte to be cut off and steps back while that byte
// continues a character: "aé" is 61 C3 A9, and cut at 2 bytes it gives "a", not half of the second
// letter.
std::string_view CutAtCharacter(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

SheetMessageWriter::SheetMessageWriter(std::string_view sheetName) {
    bytes_.reserve(64 * 1024);
    // A power of two, as the mask in MakeTextSlots requires; the table has to exist before the
    // first AddText looks into it.
    MakeTextSlots(64);
    Append(kMagic.data(), kMagic.size());
    U16(kVersion);
    U8(static_cast<std::uint8_t>(Tag::Sheet));
    U8(0);
    const std::string valid = ValidUtf8(sheetName);
    // Cut after the repair, which may have lengthened the name past what the decoder accepts.
    const std::string_view name = CutAtCharacter(valid, kMaxMessageNameBytes);
    U32(static_cast<std::uint32_t>(name.size()));
    Append(name.data(), name.size());
}

namespace {

// A text's index takes the low bits of its slot, its hash the rest: no more texts are sent than
// there are cells to show them.
constexpr int kTextIndexBits = 22;
// A slot stores the index plus one, because 0 marks a free slot. The count of texts must therefore
// stay below 1 << 22, or 4194304, to fit the low bits.
static_assert(kMaxMessageCellRecords < (std::size_t{1} << kTextIndexBits));
constexpr std::uint32_t kTextIndexMask = (std::uint32_t{1} << kTextIndexBits) - 1;

// The low bits choose the slot and the top 10 are kept in it for comparison, so a 64-bit hash has
// its upper half folded in. The hash is not part of the message, so the decoder need not compute
// the same one.
std::uint32_t TextHash(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>()(text);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

// The table comes from calloc and so must go back through free, not delete[].
void SheetMessageWriter::FreeSlots::operator()(std::uint32_t* slots) const { std::free(slots); }

// Zeroed by calloc, which maps a large table's pages afresh: slots no text lands on cost no
// memory.
void SheetMessageWriter::MakeTextSlots(std::size_t count) {
    // The count must be a power of two, larger than the number of texts sent, or the probing below
    // would not end. The new table is filled before it replaces the old one, so a failed
    // allocation leaves the old one in use.
    std::unique_ptr<std::uint32_t[], FreeSlots> slots(
        static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t))));
    if (!slots) throw std::bad_alloc();
    const std::size_t mask = count - 1;
    // A slot keeps too few bits of the hash to find its place in a larger table, so each text is
    // hashed again from the message. They are known to differ, so a free slot is all that is
    // looked for.
    for (std::uint32_t index = 0; index < textCount_; ++index) {
        const std::uint32_t hash = TextHash(SentText(index));
        std::size_t at = hash & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = (hash & ~kTextIndexMask) | (index + 1);
    }
    textSlots_ = std::move(slots);
    textMask_ = mask;
}

// textAt_ points at the text's first byte, and its length is read from the four bytes before it.
// The view points into the message buffer and goes stale when that buffer moves.
std::string_view SheetMessageWriter::SentText(std::uint32_t index) const {
    const std::byte* at = bytes_.data() + textAt_[index];
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::to_integer<std::uint32_t>(at[i - 4]) << (8 * i);
    return {reinterpret_cast<const char*>(at), length};
}

void SheetMessageWriter::U16(std::uint16_t value) {
    const std::array<std::byte, 2> le{std::byte(value & 0xFF), std::byte(value >> 8)};
    Append(le.data(), le.size());
}

void SheetMessageWriter::U32(std::uint32_t value) {
    const std::array<std::byte, 4> le{std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF),
                                      std::byte((value >> 16) & 0xFF), std::byte(value >> 24)};
    Append(le.data(), le.size());
}

void SheetMessageWriter::Reserve(int rows, int columns) {
    // The size is only a hint for memory, so a negative or excessive one is clamped rather than
    // refused.
    rows = std::clamp(rows, 0, kMaxReadRows);
    columns = std::clamp(columns, 0, kMaxReadColumns);
    // Each row's first cell has its place, each cell at least its tag and a small number.
    const std::size_t cells =
        std::size_t{static_cast<unsigned>(rows)} * static_cast<unsigned>(columns);
    // For 1000 rows of 10 columns the cells count for 30000 bytes. Longer records can exceed the
    // estimate, and MakeRoom then enlarges the buffer. Room for texts is included if ExpectTexts
    // was called first.
    Reserved(used_ + textRoom_ + cells * 3 + std::size_t{static_cast<unsigned>(rows)} * kAtBytes +
             kTrailerBytes);
}

// Also a hint. Each text is given 7 bytes besides its own: 5 for its record's tag and length, and
// 2 because a text cell takes 5 bytes where Reserve counts 3.
void SheetMessageWriter::ExpectTexts(std::size_t count, std::size_t bytes) {
    // No more texts are sent than cells show them.
    count = std::min(count, kMaxMessageCellRecords);
    // Doubling keeps the size a power of two, and twice the count spares AddText any rebuilding:
    // 1000 texts take the first table of 64 slots to 2048.
    std::size_t slots = textMask_ + 1;
    while (slots < 2 * count) slots *= 2;
    if (slots > textMask_ + 1) MakeTextSlots(slots);
    textAt_.reserve(count);
    // Each text's record, and the cell that shows it a little longer than Reserve counts it.
    textRoom_ = count * (5 + 2) + std::min(bytes, kMaxMessageTextBytes);
    Reserved(used_ + textRoom_);
}

// A large message in huge pages where the system has them: its pages are faulted in one
// by one otherwise, thousands of faults for a table. Pages still come only as they are touched.
void SheetMessageWriter::Reserved(std::size_t capacity) {
    if (capacity <= bytes_.capacity()) return;
    // This may move the message, so pointers and views into it must be taken anew; offsets such as
    // those in textAt_ stay good.
    bytes_.reserve(capacity);
    base::page_memory::AskHugePages(bytes_.data(), bytes_.capacity());
}

// Zero-filled a step ahead within what is reserved, doubled beyond it: a message of millions
// of records is filled in few calls and moved a few times, each page touched once as it fills.
void SheetMessageWriter::MakeRoom(std::size_t count) {
    constexpr std::size_t kStep = std::size_t{1} << 20;
    // used_ is where the message really ends, while bytes_.size() runs ahead of it over zeros. One
    // record may need more than doubling gives, hence the larger of the two; after that the
    // capacity covers what is needed, and limiting the step to it cannot leave too little.
    const std::size_t needed = used_ + count;
    if (needed > bytes_.capacity()) Reserved(std::max(needed, 2 * bytes_.capacity()));
    bytes_.resize(std::min(bytes_.capacity(), std::max(needed, bytes_.size() + kStep)));
}

// Throws in either case. A position outside the limits is the caller's error; when the position is
// good, the reason left is that the records are used up, which is told as a fact about the
// workbook.
void SheetMessageWriter::Refuse(int row, int column) const {
    if (row < 1 || row > kMaxReadRows || column < 1 || column > kMaxReadColumns) {
        throw std::out_of_range("ячейка вне листа, который передаёт сообщение");
    }
    throw WorkbookReadError("файл слишком велик для чтения: в листе больше " +
                            std::to_string(kMaxMessageCellRecords) + " записей ячеек");
}

// Copied by hand: GCC's overflow check misreads a vector's range insert at -O3.
void SheetMessageWriter::Append(const void* data, std::size_t size) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (size == 0) return;
    std::memcpy(Grow(size), data, size);
}

// With Integer, the caller must have made sure that the value is whole and fits 32 signed bits, as
// the cast is undefined beyond that range. Any other record is written as a full Number, bit for
// bit.
void SheetMessageWriter::SetOtherNumber(int row, int column, SheetRecord record, double value) {
    if (record == SheetRecord::Integer) {
        // The cast goes through the signed type because converting a negative double directly to
        // an unsigned one is undefined; -2 is written as FE FF FF FF.
        PutU32(Place(row, column, record, 4),
               static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
        return;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::byte* at = Place(row, column, SheetRecord::Number, 8);
    for (int i = 0; i < 8; ++i) at[i] = std::byte((bits >> (8 * i)) & 0xFF);
}

// Returns the number under which cells name the text, sending it only if an equal one has not gone
// before. A caller should show each new text in some cell, since the decoder refuses more texts
// than cell records.
std::uint32_t SheetMessageWriter::AddText(std::string_view text) {
    std::string repaired;
    if (!IsUtf8(text)) {
        // Repaired before the lookup, so that what is compared is what is sent: two texts that
        // differ only in their bad bytes can end up sharing one number. The repaired string must
        // live to the end of the method, as text now points into it.
        repaired = ValidUtf8(text);
        text = repaired;
    }
    const std::uint32_t hash = TextHash(text);
    std::size_t at = hash & textMask_;
    for (; textSlots_[at] != 0; at = (at + 1) & textMask_) {
        const std::uint32_t slot = textSlots_[at];
        // Compares the top 10 bits of the hashes, which passes over most other texts without
        // reading them. Equal bits prove nothing, so the texts themselves decide.
        if (((slot ^ hash) & ~kTextIndexMask) == 0) {
            const std::uint32_t index = (slot & kTextIndexMask) - 1;
            if (SentText(index) == text) return index;
        }
    }
    textBytes_ += text.size();
    if (textBytes_ > kMaxMessageTextBytes) throw SheetTextLimitError();
    // One more would make index plus one equal 1 << 22 and spill into the slot's hash bits.
    if (textCount_ == kTextIndexMask) throw std::length_error("текстов больше, чем ячеек");
    U8(static_cast<std::uint8_t>(SheetRecord::Text));
    U32(static_cast<std::uint32_t>(text.size()));
    static_assert(kMaxSheetMessageBytes <= UINT32_MAX);
    // Taken after the tag and length and before the text, so that it is the offset of the text's
    // first byte, as SentText expects.
    textAt_.push_back(static_cast<std::uint32_t>(used_));
    Append(text.data(), text.size());
    textSlots_[at] = (hash & ~kTextIndexMask) | (textCount_ + 1);
    ++textCount_;
    // Grows once more than half the slots are taken, the 33rd text of 64 slots for instance, so a
    // free slot remains to end each search. It must follow the count and textAt_, from which the
    // new table is filled.
    if (2 * textCount_ > textMask_ + 1) MakeTextSlots(2 * (textMask_ + 1));
    return textCount_ - 1;
}

void SheetMessageWriter::ForeseeText(std::string_view text) {
    // Changes nothing and may be left out: it brings the slot a coming AddText will look at into
    // the cache. For a text that needs repair the guess is merely wasted.
    __builtin_prefetch(&textSlots_[TextHash(text) & textMask_]);
}

void SheetMessageWriter::SetText(int row, int column, std::string_view text) {
    SetTextIndex(row, column, AddText(text));
}

void SheetMessageWriter::SetTextIndex(int row, int column, std::uint32_t index) {
    // The decoder would refuse a number it has not met, so the mistake is stopped here, at the
    // caller that made it.
    if (index >= textCount_) throw std::out_of_range("нет текста с таким номером");
    PutU32(Place(row, column, SheetRecord::TextCell, 4), index);
}

void SheetMessageWriter::SetBoolean(int row, int column, bool value) {
    // The tag itself is the value, so no bytes follow it.
    Place(row, column, value ? SheetRecord::True : SheetRecord::False, 0);
}

// Must be the last call: it gives away the buffer and drops the text table. A sheet without cells
// is written as 1 by 1, the one size the decoder accepts for it.
std::vector<std::byte> SheetMessageWriter::Finish() {
    U8(static_cast<std::uint8_t>(SheetRecord::End));
    U32(static_cast<std::uint32_t>(std::max(lastRow_, 1)));
    U32(static_cast<std::uint32_t>(std::max(lastColumn_, 1)));
    U32(textCount_);
    U32(static_cast<std::uint32_t>(cellRecords_));
    textSlots_.reset();
    textAt_ = {};
    // Cuts off the zeros that MakeRoom filled ahead; the decoder looks for the trailer in the
    // message's very last bytes.
    bytes_.resize(used_);
    used_ = 0;
    return std::move(bytes_);
}

std::vector<std::byte> EncodeSheetMessage(const Sheet& sheet) {
    const CellAddress last = sheet.LastCell();
    // A sheet beyond the reading limits sends none of its cells, only where it ends.
    if (last.row > kMaxReadRows || last.column > kMaxReadColumns) {
        return EncodeOversized(last);
    }
    // A cell is matched to its text by the sheet's index of it: a long text that millions of
    // cells show is hashed and compared once, when its index first comes up, not once per cell.
    constexpr std::uint32_t kNotYet = UINT32_MAX;
    std::vector<std::uint32_t> messageIndex(sheet.Strings().Size(), kNotYet);
    SheetMessageWriter out(sheet.Name());
    out.ExpectTexts(sheet.Strings().Size(), 0);
    for (int row = 1; row <= last.row; ++row) {
        sheet.ForEachCellInRow(row, [&](int column, const CellValue& value) {
            switch (value.kind) {
                case CellKind::Empty:
                    break;
                case CellKind::Number:
                    out.SetNumber(row, column, value.number);
                    break;
                case CellKind::Text: {
                    std::uint32_t& index = messageIndex[value.textIndex];
                    // Texts are added as cells show them, so those in the sheet's table that no
                    // cell uses are not sent. The marker cannot be mistaken for a real number,
                    // which stays below 1 << 22.
                    if (index == kNotYet) index = out.AddText(value.text);
                    out.SetTextIndex(row, column, index);
                    break;
                }
                case CellKind::Boolean:
                    out.SetBoolean(row, column, value.boolean);
                    break;
            }
        });
    }
    return out.Finish();
}

std::vector<std::byte> EncodeFailureMessage(std::string_view description) {
    const std::string valid = description.empty() ? "неизвестная ошибка" : ValidUtf8(description);
    const std::string_view cut = CutAtCharacter(valid, kMaxMessageFailureBytes);
    Writer out(Tag::Failure, 16 + cut.size());
    out.Text(cut);
    return out.Take();
}

SheetMessage DecodeSheetMessage(std::span<const std::byte> bytes, const DecodedBytes& decoded) {
    if (bytes.size() > kMaxSheetMessageBytes) throw SheetMessageError("сообщение слишком длинное");
    Reader in(bytes, decoded);
    const auto magic = in.Take(kMagic.size());
    if (!std::equal(magic.begin(), magic.end(), kMagic.begin())) {
        throw SheetMessageError("это не сообщение программы чтения");
    }
    if (in.U16() != kVersion) throw SheetMessageError("другая версия сообщения");
    const std::uint8_t tag = in.U8();
    if (in.U8() != 0) throw SheetMessageError("неверный заголовок");

    SheetMessage message;
    switch (static_cast<Tag>(tag)) {
        case Tag::Sheet:
            // The trailer is read from the whole message, without moving the cursor, which stays
            // just after the header for DecodeSheet.
            message = DecodeSheet(in, TrailerOf(bytes));
            break;
        case Tag::Failure:
            message.kind = SheetMessage::Kind::Failure;
            message.failure = in.Text(kMaxMessageFailureBytes);
            if (message.failure.empty()) throw SheetMessageError("пустое описание ошибки");
            break;
        case Tag::Oversized: {
            message.kind = SheetMessage::Kind::Oversized;
            const std::uint32_t rows = in.U32();
            const std::uint32_t columns = in.U32();
            // Besides lying within a sheet's possible size, it must exceed a reading limit in at
            // least one direction; a sheet that fits should have come with its cells.
            if (rows < 1 || rows > kMaxRows || columns < 1 || columns > kMaxColumns ||
                (rows <= kMaxReadRows && columns <= kMaxReadColumns)) {
                throw SheetMessageError("неверный размер листа");
            }
            message.lastCell = {static_cast<int>(rows), static_cast<int>(columns)};
            break;
        }
        default:
            throw SheetMessageError("неизвестный вид сообщения");
    }
    // Also catches an End tag that comes too early: DecodeSheet stops at the first one, and
    // whatever follows its counts is left over here.
    if (in.Left() != 0) throw SheetMessageError("лишние данные после сообщения");
    return message;
}

}  // namespace spreadsheet
