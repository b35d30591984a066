/*
 * Packs one sheet, a failure description or the extent of an oversized sheet into a byte message,
 * and unpacks it again. Every message starts with the same 8-byte header; a sheet then goes on
 * with its name, its size, its distinct texts and one tagged record per cell, row by row.
 * EncodeSheetMessage and EncodeFailureMessage write through Writer, and DecodeSheetMessage reads
 * through Reader, which checks each step against the bytes left. The two sides mirror each other
 * field by field, so a change to the order or width of a field has to be made in both, together
 * with kVersion.
 */
#include "platform/spreadsheet/formats/reader/sheet_message.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "platform/spreadsheet/formats/encoding/byte_order.h"
#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "platform/vcl/shared_text.h"

namespace spreadsheet {
namespace {

// "RFSM", a version, a kind and a spare byte; then the kind's fields, integers little-endian.
constexpr std::array<std::byte, 4> kMagic{std::byte{'R'}, std::byte{'F'}, std::byte{'S'},
                                          std::byte{'M'}};
// The decoder accepts exactly this number, so it has to change with the layout; otherwise one side
// would misread the other's fields.
constexpr std::uint16_t kVersion = 1;

// These values travel in the message, as do those of CellTag: renumbering them changes the format.
enum class Tag : std::uint8_t { Sheet = 1, Failure = 2, Oversized = 3 };
// Whole numbers, the usual content of a table, go in 2 or 4 bytes instead of 8.
enum class CellTag : std::uint8_t {
    // With its tag a cell takes 1 byte when empty or boolean, 3 as Small, 5 as Integer or Text,
    // and 9 as Number.
    Empty = 0,
    Number = 1,
    Text = 2,
    False = 3,
    True = 4,
    Small = 5,    // a whole number from 0 to 65535
    Integer = 6,  // any other whole number a 32-bit integer holds (not -0)
};

// The text with each byte that starts no well-formed character replaced by U+FFFD: files and
// library messages may carry any bytes, a message carries UTF-8 only.
std::string ValidUtf8(std::string_view text) {
    // The result can be longer than the input, as one bad byte becomes three: "a", 0xFF, "b" grows
    // from 3 bytes to 5. Limits on length therefore have to be applied after this step.
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharacterLength(text.substr(i));
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(text.substr(i, length));
            i += length;
        }
    }
    return valid;
}

class Writer {
  public:
    // The header is written here, so no message can be built without it: four magic bytes, two of
    // version, the tag and a zero. `expected` only reserves room and does not limit the length.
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
    // The bit pattern is sent, not a rounded text, so every double arrives as it was, -0 included.
    // Shifting fixes the byte order whatever the machine's own is.
    void F64(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 64; shift += 8) {
            U8(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
        }
    }
    // The prefix counts bytes, not characters, in 32 bits; callers bound the text before it gets
    // here.
    void Text(std::string_view text) {
        U32(static_cast<std::uint32_t>(text.size()));
        Append(text.data(), text.size());
    }
    // Moves the buffer out, so it has to be the last call on a Writer.
    std::vector<std::byte> Take() { return std::move(bytes_); }

  private:
    // Copied by hand: GCC's overflow check misreads a vector's range insert at -O3.
    void Append(const void* data, std::size_t size) {
        // An empty view may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (size == 0) return;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size);
        std::memcpy(bytes_.data() + at, data, size);
    }

    std::vector<std::byte> bytes_;
};

// A cursor over a message it does not own. The callback too is held by reference, so both have to
// outlive the Reader.
class Reader {
  public:
    Reader(std::span<const std::byte> bytes, const DecodedBytes& decoded)
        : bytes_(bytes), decoded_(decoded) {}

    [[nodiscard]] std::size_t Left() const { return bytes_.size() - at_; }
    // Everything before the current byte is read for good.
    void Decoded() const {
        // Passes on the number of bytes consumed since the start of the message; an empty callback
        // is allowed and skipped.
        if (decoded_) decoded_(at_);
    }

    // The one place where the position moves, so every field read passes this check. Comparing
    // with Left() avoids the sum at_ + count, which a huge count could overflow.
    std::span<const std::byte> Take(std::size_t count) {
        if (count > Left()) throw SheetMessageError("сообщение обрывается");
        const auto taken = bytes_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    std::uint8_t U8() { return std::to_integer<std::uint8_t>(Take(1)[0]); }
    std::uint16_t U16() { return little_endian::U16(Take(2).data()); }
    std::uint32_t U32() { return little_endian::U32(Take(4).data()); }
    double F64() { return little_endian::F64(Take(8).data()); }
    // A length-prefixed text of at most maxBytes, which must be valid UTF-8.
    std::string_view Text(std::size_t maxBytes) {
        // The length comes from the message and is checked against the limit before any bytes are
        // taken for it.
        const std::uint32_t length = U32();
        if (length > maxBytes) throw SheetMessageError("текст длиннее допустимого");
        return TextOf(length);
    }
    // A cell's text, of at most what is left of the limit on a sheet's texts.
    std::string_view CellText(std::size_t room) {
        const std::uint32_t length = U32();
        // Its own error type, so that a sheet with too much text can be told apart from a broken
        // message.
        if (length > room) throw SheetTextLimitError();
        return TextOf(length);
    }

  private:
    // The result points into the message and is not a copy.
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
    // 8 bytes of header and two 32-bit numbers make exactly 16.
    Writer out(Tag::Oversized, 16);
    out.U32(static_cast<std::uint32_t>(last.row));
    out.U32(static_cast<std::uint32_t>(last.column));
    return out.Take();
}

SheetMessage DecodeSheet(Reader& in) {
    const std::string_view name = in.Text(kMaxMessageNameBytes);
    const std::uint32_t rows = in.U32();
    const std::uint32_t columns = in.U32();
    // Checked before the multiplication below, which keeps the cell count within the reading
    // limits; a sheet without rows or columns is refused as well.
    if (rows < 1 || rows > kMaxReadRows || columns < 1 || columns > kMaxReadColumns) {
        throw SheetMessageError("неверный размер листа");
    }
    const std::size_t cellCount = std::size_t{rows} * columns;
    // A text is sent only if some cell shows it, so there cannot be more texts than cells. For 2
    // rows, 3 columns and 2 texts at least 2 * 4 + 6 = 14 bytes must still follow.
    const std::uint32_t textCount = in.U32();
    // Each text takes at least its length and each cell at least its tag: the counts must fit
    // what arrived before anything is allocated for them.
    if (textCount > cellCount || std::size_t{textCount} * 4 + cellCount > in.Left()) {
        throw SheetMessageError("число текстов или ячеек больше, чем пришло данных");
    }

    SheetMessage message;
    message.kind = SheetMessage::Kind::Sheet;
    message.book = std::make_shared<Workbook>("");
    Sheet& sheet = message.book->AddSheet(std::string(name));
    StringTable& strings = sheet.Strings();
    // Translates a text's number in the message into the index the string table gave it, so the
    // two need not agree.
    std::vector<std::uint32_t> textIndex;
    textIndex.reserve(textCount);
    // Counted as the texts will sit in memory, with each buffer's overhead: millions of short
    // texts cost more in headers than in bytes.
    std::size_t textBytes = 0;
    for (std::uint32_t i = 0; i < textCount; ++i) {
        // The subtraction cannot wrap: the check after each text ensures that textBytes is within
        // the limit when the loop comes round.
        const std::string_view text = in.CellText(kMaxMessageTextBytes - textBytes);
        // The overhead is known only from the text's length, hence the second check after adding
        // it. The encoder counts bare bytes, so a sheet that passes there can still reach the
        // limit here.
        textBytes += vcl::SharedText::Footprint(text.size());
        if (textBytes > kMaxMessageTextBytes) throw SheetTextLimitError();
        textIndex.push_back(strings.Append(text));
        // Reported only once the text has gone into the table, because the view points into the
        // bytes that are now declared finished.
        in.Decoded();
    }
    // The earlier check assumed empty texts; now that their real lengths are consumed, one byte
    // per cell must still be left before room is reserved.
    if (cellCount > in.Left()) throw SheetMessageError("сообщение обрывается");

    sheet.Reserve(static_cast<int>(rows), static_cast<int>(columns));
    // The same order as in the encoder, row by row: a cell's position is not sent and follows from
    // its place in the message alone.
    for (int row = 1; row <= static_cast<int>(rows); ++row) {
        for (int column = 1; column <= static_cast<int>(columns); ++column) {
            switch (static_cast<CellTag>(in.U8())) {
                case CellTag::Empty:
                    break;
                case CellTag::Number:
                    sheet.SetNumber(row, column, in.F64());
                    break;
                case CellTag::Small:
                    sheet.SetNumber(row, column, in.U16());
                    break;
                case CellTag::Integer:
                    // Negative numbers travel as their 32-bit pattern, and the cast restores the
                    // sign: FF FF FF FF becomes -1.
                    sheet.SetNumber(row, column, static_cast<std::int32_t>(in.U32()));
                    break;
                case CellTag::Text: {
                    const std::uint32_t index = in.U32();
                    // The number comes from the message, so it is checked before it is used as an
                    // index into textIndex.
                    if (index >= textCount) throw SheetMessageError("неверный номер текста");
                    sheet.SetTextIndex(row, column, textIndex[index]);
                    break;
                }
                case CellTag::False:
                    sheet.SetBoolean(row, column, false);
                    break;
                case CellTag::True:
                    sheet.SetBoolean(row, column, true);
                    break;
                // The tag is cast from an arbitrary byte, so values without an enumerator have to
                // end here.
                default:
                    throw SheetMessageError("неверный вид ячейки");
            }
        }
        // Progress is reported once per row, not per cell, which keeps the number of callbacks
        // small.
        in.Decoded();
    }
    return message;
}

}  // namespace

SheetTextLimitError::SheetTextLimitError()
    : SheetMessageError("тексты её ячеек не умещаются в памяти: прочесть можно не более " +
                        std::to_string(kMaxMessageTextBytes >> 20) + " МБ текста") {}

// `utf8` has to be well formed. If the cut falls inside a character it moves back to that
// character's first byte: "aé" is 61 C3 A9, and with maxBytes 2 the byte at 2 is a continuation,
// so end drops to 1 and "a" remains.
std::string_view CutAtCharacter(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

std::vector<std::byte> EncodeSheetMessage(const Sheet& sheet) {
    const CellAddress last = sheet.LastCell();
    // Too large an extent is an answer of its own, not an exception: the receiver learns the last
    // cell and can say how large the sheet is.
    if (last.row > kMaxReadRows || last.column > kMaxReadColumns) {
        return EncodeOversized(last);
    }
    const auto cellCount =
        static_cast<std::size_t>(last.row) * static_cast<std::size_t>(last.column);

    // The texts first, each once, in the order the cells use them. A cell is matched to its text
    // by the sheet's index of it: a long text that millions of cells show is hashed and compared
    // once, when its index first comes up, not once per cell.
    constexpr std::uint32_t kNotYet = UINT32_MAX;
    // Indexed by the sheet's own text index, holding the text's number in the message or kNotYet
    // while no cell has shown it.
    std::vector<std::uint32_t> messageIndex(sheet.Strings().Size(), kNotYet);
    // The keys are views of the sheet's texts, so the sheet must not change while the message is
    // being built.
    std::unordered_map<std::string_view, std::uint32_t> pool;  // equal texts under two indices
    std::vector<std::string_view> texts;
    // A deque does not move its elements when it grows at the end. In a vector the views in
    // `texts` would dangle after a reallocation.
    std::deque<std::string> repaired;  // texts that were not UTF-8, made so
    std::size_t textBytes = 0;
    for (int row = 1; row <= last.row; ++row) {
        sheet.ForEachCellInRow(row, [&](int, const CellValue& value) {
            if (value.kind != CellKind::Text || messageIndex[value.textIndex] != kNotYet) return;
            // The number offered is the position the text is about to take in `texts`. If an equal
            // text is already pooled, its number is used instead and nothing is added.
            const auto [found, added] =
                pool.try_emplace(value.text.View(), static_cast<std::uint32_t>(texts.size()));
            messageIndex[value.textIndex] = found->second;
            if (!added) return;
            if (IsUtf8(value.text)) {
                texts.push_back(value.text.View());
            } else {
                texts.push_back(repaired.emplace_back(ValidUtf8(value.text)));
            }
            // Counts the text as it will be sent, after any repair, since replacing bytes can
            // lengthen it.
            textBytes += texts.back().size();
        });
    }
    if (textBytes > kMaxMessageTextBytes) throw SheetTextLimitError();

    // An upper bound, so the buffer need not grow: 4 bytes of length per text and at most 9 per
    // cell, a tag and a double. The 64 covers the header and the fixed fields.
    Writer out(Tag::Sheet,
               64 + kMaxMessageNameBytes + textBytes + 4 * texts.size() + 9 * cellCount);
    // Repaired first and cut second, because the repair can lengthen the name and the cut relies
    // on well-formed text.
    out.Text(CutAtCharacter(ValidUtf8(sheet.Name()), kMaxMessageNameBytes));
    out.U32(static_cast<std::uint32_t>(last.row));
    out.U32(static_cast<std::uint32_t>(last.column));
    out.U32(static_cast<std::uint32_t>(texts.size()));
    for (const std::string_view text : texts) out.Text(text);
    // Empty cells are written too, since the decoder finds a cell's position by counting.
    for (int row = 1; row <= last.row; ++row) {
        for (int column = 1; column <= last.column; ++column) {
            const CellValue value = sheet.Get(row, column);
            switch (value.kind) {
                case CellKind::Empty:
                    out.U8(static_cast<std::uint8_t>(CellTag::Empty));
                    break;
                case CellKind::Number:
                    // The range is tested before the cast, as converting a double that does not
                    // fit an int is undefined; NaN fails the comparisons. So 7 goes as Small, -7
                    // and 70000 as Integer, and 0.5, 3000000000 and -0 as Number, where the sign
                    // of zero survives.
                    if (value.number >= 0 && value.number <= 65535 &&
                        value.number == static_cast<double>(static_cast<int>(value.number)) &&
                        !std::signbit(value.number)) {
                        out.U8(static_cast<std::uint8_t>(CellTag::Small));
                        out.U16(static_cast<std::uint16_t>(value.number));
                    } else if (value.number >= INT32_MIN && value.number <= INT32_MAX &&
                               value.number ==
                                   static_cast<double>(static_cast<std::int32_t>(value.number)) &&
                               !(value.number == 0 && std::signbit(value.number))) {
                        out.U8(static_cast<std::uint8_t>(CellTag::Integer));
                        out.U32(
                            static_cast<std::uint32_t>(static_cast<std::int32_t>(value.number)));
                    } else {
                        out.U8(static_cast<std::uint8_t>(CellTag::Number));
                        out.F64(value.number);
                    }
                    break;
                case CellKind::Text:
                    out.U8(static_cast<std::uint8_t>(CellTag::Text));
                    // Already set: the first pass went over the same rows and gave a number to
                    // each text it met.
                    out.U32(messageIndex[value.textIndex]);
                    break;
                case CellKind::Boolean:
                    out.U8(
                        static_cast<std::uint8_t>(value.boolean ? CellTag::True : CellTag::False));
                    break;
            }
        }
    }
    return out.Take();
}

std::vector<std::byte> EncodeFailureMessage(std::string_view description) {
    // An empty description is replaced because the decoder refuses a failure without text.
    const std::string valid = description.empty() ? "неизвестная ошибка" : ValidUtf8(description);
    const std::string_view cut = CutAtCharacter(valid, kMaxMessageFailureBytes);
    Writer out(Tag::Failure, 16 + cut.size());
    out.Text(cut);
    return out.Take();
}

SheetMessage DecodeSheetMessage(std::span<const std::byte> bytes, const DecodedBytes& decoded) {
    // Comes before any parsing, so the size of the whole message is bounded for all the steps
    // below.
    if (bytes.size() > kMaxSheetMessageBytes) throw SheetMessageError("сообщение слишком длинное");
    Reader in(bytes, decoded);
    const auto magic = in.Take(kMagic.size());
    if (!std::equal(magic.begin(), magic.end(), kMagic.begin())) {
        throw SheetMessageError("это не сообщение программы чтения");
    }
    if (in.U16() != kVersion) throw SheetMessageError("другая версия сообщения");
    const std::uint8_t tag = in.U8();
    // The spare byte is written as zero, and any other value is refused.
    if (in.U8() != 0) throw SheetMessageError("неверный заголовок");

    SheetMessage message;
    switch (static_cast<Tag>(tag)) {
        case Tag::Sheet:
            // DecodeSheet goes on with the same Reader, just behind the header, so the check for
            // leftover bytes below covers its part as well.
            message = DecodeSheet(in);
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
            // The extent must fit a sheet and yet exceed the reading limit in at least one
            // direction, the condition under which the encoder sends this kind. A size that could
            // have been read is refused as contradictory.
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
    // Every kind has to consume its message exactly; bytes left over mean that the two sides
    // disagree on the layout.
    if (in.Left() != 0) throw SheetMessageError("лишние данные после сообщения");
    return message;
}

}  // namespace spreadsheet
