// The reader process's message: a sheet comes through whole, and any byte sequence that is not a
// valid message is refused before it can cost memory.
#include "platform/spreadsheet/formats/reader/sheet_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/sheet_checks.h"
#include "support/gtest_printers.h"

namespace spreadsheet {
namespace {

using Bytes = std::vector<std::byte>;
using spreadsheet_test::ExpectSameCells;

// A message built field by field, to make ones the encoder never would.
class Builder {
  public:
    // The header takes 8 bytes: four of magic, two of version, one of kind and a spare zero. The
    // tests count on these places: Set(3, ...) spoils the last letter of the magic and Set(7, ...)
    // the spare byte, while the contents start at offset 8.
    explicit Builder(std::uint8_t kind, std::uint16_t version = 1) {
        Raw("RFSM");
        U16(version);
        U8(kind);
        U8(0);
    }
    Builder& U8(std::uint8_t v) {
        bytes_.push_back(std::byte{v});
        return *this;
    }
    // The low byte goes first, and the cast drops the rest, so version 1 becomes the bytes 01 00.
    Builder& U16(std::uint16_t v) {
        return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8));
    }
    // Four bytes, lowest first: 3000 is 0x0BB8 and becomes B8 0B 00 00.
    Builder& U32(std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) U8(static_cast<std::uint8_t>(v >> s));
        return *this;
    }
    // char may be signed, and the cast keeps the bit pattern, so "\xff" goes in as the byte FF.
    Builder& Raw(std::string_view text) {
        for (const char c : text) U8(static_cast<std::uint8_t>(c));
        return *this;
    }
    // The length counts bytes, not letters. Tests that need a length that disagrees with the bytes
    // call U32 and Raw themselves.
    Builder& Text(std::string_view text) {
        return U32(static_cast<std::uint32_t>(text.size())).Raw(text);
    }
    // Overwrites a byte already written. at() throws for a place outside the message, so a
    // mistaken offset shows up instead of corrupting memory.
    Builder& Set(std::size_t at, std::uint8_t v) {
        bytes_.at(at) = std::byte{v};
        return *this;
    }
    // resize fills the new places with zero bytes, each of which reads as one empty cell where
    // cells are expected.
    Builder& Zeros(std::size_t count) {
        bytes_.resize(bytes_.size() + count);
        return *this;
    }
    // Gives out a copy, so the builder can go on growing afterwards.
    [[nodiscard]] Bytes Get() const { return bytes_; }

  private:
    Bytes bytes_;
};

// The kinds are written out as they travel, apart from the constants of the encoder, so changing a
// number there makes messages built here fail.
constexpr std::uint8_t kSheet = 1;
constexpr std::uint8_t kFailure = 2;
constexpr std::uint8_t kOversized = 3;

// The used range is 4 × 4 with seven filled cells, covering a whole number, a fraction, both
// booleans, empty cells and a text used twice.
Workbook SampleBook() {
    Workbook book("");
    Sheet& sheet = book.AddSheet("Лист «1»");
    sheet.SetNumber(1, 2, 1);
    sheet.SetNumber(2, 1, -3.25);
    sheet.SetText(3, 1, "05");
    sheet.SetText(3, 2, "Маршрут");
    sheet.SetText(3, 3, "05");
    sheet.SetBoolean(4, 4, true);
    sheet.SetBoolean(4, 1, false);
    return book;
}

TEST(SheetMessageTest, SheetComesThroughWithEveryCellAndEachTextOnce) {
    const Workbook book = SampleBook();
    const Bytes bytes = EncodeSheetMessage(*book.SheetAt(0));
    const SheetMessage message = DecodeSheetMessage(bytes);
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    ASSERT_EQ(message.book->SheetCount(), 1);
    ExpectSameCells(*book.SheetAt(0), *message.book->SheetAt(0));
    EXPECT_EQ(message.book->SheetAt(0)->Strings().Size(), 2U);  // "05" and "Маршрут"
}

// Whole numbers travel in fewer bytes; every number comes back bit for bit.
TEST(SheetMessageTest, NumbersComeBackExactlyAndWholeOnesTravelSmall) {
    // The values sit on both sides of the integer widths: 65535 is the largest in 16 bits and
    // 65536 the first beyond, and 2147483648 and -2147483649 are each one step outside 32 signed
    // bits. Negative zero equals 0 but would lose its sign as an integer, and HUGE_VAL is
    // infinity.
    const double numbers[] = {0,         1,         65535,        65536,         -1,
                              INT32_MIN, INT32_MAX, 2147483648.0, -2147483649.0, -0.0,
                              0.5,       -1e-300,   1e300,        HUGE_VAL,      -HUGE_VAL};
    Workbook book("");
    Sheet& sheet = book.AddSheet("n");
    int column = 1;
    for (const double number : numbers) sheet.SetNumber(1, column++, number);
    const SheetMessage message = DecodeSheetMessage(EncodeSheetMessage(sheet));
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    column = 1;
    for (const double number : numbers) {
        const CellValue read = message.book->SheetAt(0)->Get(1, column++);
        EXPECT_EQ(read.kind, CellKind::Number);
        EXPECT_EQ(read.number, number);
        // 0.0 == -0.0 holds, so the comparison above cannot notice a lost sign.
        EXPECT_EQ(std::signbit(read.number), std::signbit(number)) << number;
    }

    Workbook table("");
    Sheet& lengths = table.AddSheet("t");
    for (int r = 1; r <= 100; ++r) {
        // The remainder keeps the values between 0 and 2000, so they all fit in 16 bits; the first
        // cell gets 112648 % 2001 = 592.
        for (int c = 1; c <= 100; ++c) lengths.SetNumber(r, c, (r * 7919 + c * 104729) % 2001);
    }
    // Three bytes a cell are one for the kind and two for the value, 30,000 in all, with 64 to
    // spare for the header, the name and the sizes. As eight-byte doubles the cells would need
    // 90,000.
    EXPECT_LE(EncodeSheetMessage(lengths).size(), 100U * 100U * 3U + 64U);
}

TEST(SheetMessageTest, EmptySheetComesThroughAsItsSingleEmptyCell) {
    Workbook book("");
    book.AddSheet("");
    const SheetMessage message = DecodeSheetMessage(EncodeSheetMessage(*book.SheetAt(0)));
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    // The smallest size that travels is 1 × 1, since the decoder refuses zero rows or columns.
    EXPECT_EQ(message.book->SheetAt(0)->LastCell(), (CellAddress{1, 1}));
    EXPECT_EQ(message.book->SheetAt(0)->Get(1, 1).kind, CellKind::Empty);
}

// Files and libraries can give any bytes; a message carries UTF-8 only, and bounded.
TEST(SheetMessageTest, TextsThatAreNotUtf8AreRepairedAndLongOnesCut) {
    Workbook book("");
    // The stray byte comes after 2000 letters, beyond the cut, so the name that arrives is nothing
    // but x's.
    Sheet& sheet = book.AddSheet(std::string(2000, 'x') + "\xff");
    // FF can never occur in UTF-8, and C3 opens a two-byte letter that does not follow. Each
    // becomes one replacement character.
    sheet.SetText(1, 1, "a\xff\xc3");
    sheet.SetText(1, 2, "\xed\xa0\x80 \xc0\xaf");  // a surrogate and an overlong slash
    const SheetMessage message = DecodeSheetMessage(EncodeSheetMessage(sheet));
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    const Sheet& read = *message.book->SheetAt(0);
    EXPECT_EQ(read.Get(1, 1).text, "a\uFFFD\uFFFD");
    // Every byte of an invalid sequence is replaced by itself: three for the surrogate, then the
    // untouched space, then two for the overlong slash.
    EXPECT_EQ(read.Get(1, 2).text, "\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD");
    EXPECT_EQ(read.Name(), std::string(kMaxMessageNameBytes, 'x'));

    std::string description = "ошибка: ";
    for (int i = 0; i < 5000; ++i) description += "ы";
    // The lone D1 is the first half of a Cyrillic letter, so the input is both too long and broken
    // at its end.
    const SheetMessage failure = DecodeSheetMessage(EncodeFailureMessage(description + "\xd1"));
    ASSERT_EQ(failure.kind, SheetMessage::Kind::Failure);
    EXPECT_LE(failure.failure.size(), kMaxMessageFailureBytes);
    // The letters at the cut take two bytes, so keeping them whole may cost one byte of the limit
    // but not two.
    EXPECT_GT(failure.failure.size(), kMaxMessageFailureBytes - 2);
    EXPECT_EQ(description.rfind(failure.failure, 0), 0U);  // cut between two letters
}

TEST(SheetMessageTest, SheetBeyondTheLimitTravelsAsItsSizeOnly) {
    const struct {
        int row;
        int column;
    } corners[] = {{2002, 1}, {1, 2002}, {kMaxRows, kMaxColumns}};
    // Too many rows, too many columns, and the far corner of the grid, where sending each cell
    // would be out of the question.
    for (const auto& corner : corners) {
        Workbook book("");
        book.AddSheet("big").SetNumber(corner.row, corner.column, 1);
        const Bytes bytes = EncodeSheetMessage(*book.SheetAt(0));
        // The header and two 32-bit numbers make 16 bytes, whatever the size of the sheet.
        EXPECT_LT(bytes.size(), 64U);
        const SheetMessage message = DecodeSheetMessage(bytes);
        ASSERT_EQ(message.kind, SheetMessage::Kind::Oversized);
        EXPECT_EQ(message.lastCell, (CellAddress{corner.row, corner.column}));
    }
}

// More text than a sheet may bring is refused on both sides: the reader does not send it, and
// the program believes no message that declares it, with the same reason for the user.
TEST(SheetMessageTest, TextsBeyondTheLimitAreRefusedWithTheLimitNamed) {
    Workbook book("");
    Sheet& sheet = book.AddSheet("big");
    // Half the limit and one byte more: one such text fits, but two together pass the limit.
    const std::string text((kMaxMessageTextBytes >> 1) + 1, 'x');
    sheet.SetText(1, 1, text);
    // The extra letter makes the texts differ. Equal texts travel once and would count once, so
    // the sheet would stay within the limit.
    sheet.SetText(1, 2, text + "y");
    try {
        EncodeSheetMessage(sheet);
        // ADD_FAILURE lets the test go on to the checks below, where FAIL would return from it.
        ADD_FAILURE() << "encoded";
    } catch (const SheetTextLimitError& error) {
        EXPECT_STREQ(error.what(),
                     "тексты её ячеек не умещаются в памяти: прочесть можно не более 128 МБ "
                     "текста");
    }
    // With the second text down to one byte the same sheet is accepted, which shows that the limit
    // is on the sum and not on the long text alone.
    sheet.SetText(1, 2, "y");
    EXPECT_NO_THROW(EncodeSheetMessage(sheet));

    // Two texts whose lengths together pass the limit, however few bytes follow.
    Builder declared(kSheet);
    // One row, two columns and two texts: the first has 2 bytes and the second declares the limit
    // less 1, so together they are one byte over.
    declared.Text("s").U32(1).U32(2).U32(2).Text("ab").U32(
        static_cast<std::uint32_t>(kMaxMessageTextBytes - 1));
    // Only 16 bytes follow the declared length, so the limit has to be checked before the bytes
    // are found missing, or the user would get the other reason.
    EXPECT_THROW(DecodeSheetMessage(declared.Zeros(16).Get()), SheetTextLimitError);
}

// Every prefix of a valid message is refused, and so is the message with a byte more.
TEST(SheetMessageTest, EveryTruncationAndAnyTrailingByteIsRefused) {
    const Workbook book = SampleBook();
    for (const Bytes& whole : {EncodeSheetMessage(*book.SheetAt(0)), EncodeFailureMessage("нет"),
                               Builder(kOversized).U32(3000).U32(5).Get()}) {
        // Shows that the message is valid as it stands, so the refusals below come from the
        // changed length alone.
        ASSERT_NO_THROW(DecodeSheetMessage(whole));
        for (std::size_t size = 0; size < whole.size(); ++size) {
            // The span views the beginning of the same bytes without copying them; size 0 is the
            // empty message.
            EXPECT_THROW(DecodeSheetMessage(std::span(whole).first(size)), SheetMessageError)
                << size << " of " << whole.size();
        }
        Bytes longer = whole;
        longer.push_back(std::byte{0});
        EXPECT_THROW(DecodeSheetMessage(longer), SheetMessageError);
    }
}

struct BadMessage {
    const char* name;
    Bytes bytes;
};

// Without this GoogleTest would print the bytes of the message, thousands of them in some cases.
void PrintTo(const BadMessage& c, std::ostream* out) { *out << c.name; }

class BadMessageTest : public testing::TestWithParam<BadMessage> {};

TEST_P(BadMessageTest, IsRefused) {
    EXPECT_THROW(DecodeSheetMessage(GetParam().bytes), SheetMessageError);
}

// A one-cell sheet whose cell is given by the rest of the bytes.
Builder OneCell(std::uint32_t textCount = 0) {
    Builder b(kSheet);
    // The order of a sheet message: name, rows, columns, number of texts, then the texts and the
    // cells. The caller must add as many texts as it declares, unless the mismatch is the point of
    // the case.
    b.Text("s").U32(1).U32(1).U32(textCount);
    return b;
}

// Most cases spoil one thing and keep the rest plausible, so that one check has to catch it.
// RowsBeyondTheTable brings a byte for each of its 2002 cells, so only the size is wrong. In
// HugeSizeWithFewBytes the product of the sizes would wrap to 1 in 32 bits. TextIndexOutOfRange
// points at text 1 when the only one is text 0, and an oversized message of 2001 × 2001 is refused
// because such a sheet fits.
INSTANTIATE_TEST_SUITE_P(
    Messages, BadMessageTest,
    testing::Values(
        BadMessage{"Empty", {}},
        BadMessage{"OtherMagic", Builder(kFailure).Text("x").Set(3, 'X').Get()},
        BadMessage{"OtherVersion", Builder(kFailure, 2).Text("x").Get()},
        BadMessage{"UnknownKind", Builder(9).Text("x").Get()},
        BadMessage{"SpareByteSet", Builder(kFailure).Text("x").Set(7, 1).Get()},
        BadMessage{"EmptyFailure", Builder(kFailure).Text("").Get()},
        BadMessage{"FailureTooLong", Builder(kFailure).Text(std::string(5000, 'x')).Get()},
        BadMessage{"FailureNotUtf8", Builder(kFailure).Text("a\xff").Get()},
        BadMessage{"FailureLengthBeyondTheBytes", Builder(kFailure).U32(100).Raw("x").Get()},
        BadMessage{"HugeFailureLength", Builder(kFailure).U32(0xFFFFFFFF).Raw("x").Get()},
        BadMessage{"NameTooLong", Builder(kSheet).Text(std::string(1025, 'n')).Get()},
        BadMessage{"NameNotUtf8", Builder(kSheet).Text("\xc3").U32(1).U32(1).U32(0).U8(0).Get()},
        BadMessage{"NoRows", Builder(kSheet).Text("s").U32(0).U32(1).U32(0).Get()},
        BadMessage{"NoColumns", Builder(kSheet).Text("s").U32(1).U32(0).U32(0).Get()},
        BadMessage{"RowsBeyondTheTable",
                   Builder(kSheet).Text("s").U32(2002).U32(1).U32(0).Zeros(2002).Get()},
        BadMessage{"ColumnsBeyondTheTable",
                   Builder(kSheet).Text("s").U32(1).U32(2002).U32(0).Zeros(2002).Get()},
        BadMessage{"HugeSizeWithFewBytes",
                   Builder(kSheet).Text("s").U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0).Get()},
        BadMessage{"LargestSizeWithFewBytes",
                   Builder(kSheet).Text("s").U32(2001).U32(2001).U32(0).Zeros(100).Get()},
        BadMessage{"MoreTextsThanCells", OneCell(2).Text("a").Text("b").U8(0).Get()},
        BadMessage{"TextCountBeyondTheBytes", OneCell(1).U8(0).Get()},
        BadMessage{"HugeTextCount", OneCell(0xFFFFFFFF).U8(0).Get()},
        BadMessage{"TextLengthBeyondTheBytes", OneCell(1).U32(0x7FFFFFFF).Raw("abc").U8(0).Get()},
        BadMessage{"TextNotUtf8", OneCell(1).Text("\xe0\x80\x80").U8(2).U32(0).Get()},
        BadMessage{"TextIndexOutOfRange", OneCell(1).Text("a").U8(2).U32(1).Get()},
        BadMessage{"TextIndexWithoutTexts", OneCell(0).U8(2).U32(0).Get()},
        BadMessage{"UnknownCellKind", OneCell(0).U8(5).Get()},
        BadMessage{"NumberCutShort", OneCell(0).U8(1).Raw("1234567").Get()},
        BadMessage{"SmallNumberCutShort", OneCell(0).U8(5).U8(1).Get()},
        BadMessage{"IntegerCutShort", OneCell(0).U8(6).U16(1).U8(0).Get()},
        BadMessage{"OversizedWithinTheTable", Builder(kOversized).U32(2001).U32(2001).Get()},
        BadMessage{"OversizedBeyondTheGrid", Builder(kOversized).U32(1048577).U32(1).Get()},
        BadMessage{"OversizedWithoutRows", Builder(kOversized).U32(0).U32(3000).Get()}),
    [](const testing::TestParamInfo<BadMessage>& param) { return param.param.name; });

}  // namespace
}  // namespace spreadsheet

namespace spreadsheet {
namespace {

// Millions of short texts cost more in their buffers than in their bytes: 3 million different
// texts of 9 bytes are 27 MB of text but 144 MB of buffers, and the limit counts the buffers.
TEST(SheetMessageTest, ShortTextsCountAtWhatTheirBuffersCost) {
    constexpr std::uint32_t kRows = 2000;
    constexpr std::uint32_t kColumns = 1500;
    constexpr std::uint32_t kTexts = kRows * kColumns;
    // These two assertions keep the test meaningful if a limit or the buffer layout changes: the
    // buffers must pass the limit while the bytes stay under a quarter of it.
    ASSERT_GT(std::size_t{kTexts} * vcl::SharedText::Footprint(9), kMaxMessageTextBytes);
    ASSERT_LT(std::size_t{kTexts} * 9, kMaxMessageTextBytes / 4);
    Builder message(kSheet);
    message.Text("s").U32(kRows).U32(kColumns).U32(kTexts);
    // One letter, eight digits and the closing zero fill the ten bytes exactly; the largest index,
    // 2999999, needs only seven digits.
    char text[10];
    for (std::uint32_t i = 0; i < kTexts; ++i) {
        std::snprintf(text, sizeof text, "t%08u", i);
        message.Text(text);
    }
    // Kind 2 and an index: every cell uses its own text, and there are as many texts as cells. The
    // message is complete and well formed, so the cost of the buffers is the only ground for
    // refusing it.
    for (std::uint32_t i = 0; i < kTexts; ++i) message.U8(2).U32(i);
    EXPECT_THROW(DecodeSheetMessage(message.Get()), SheetTextLimitError);
}

}  // namespace
}  // namespace spreadsheet
