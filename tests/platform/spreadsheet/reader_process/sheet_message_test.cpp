// The reader process's message: a sheet comes through whole, and any byte sequence that is not a
// valid message is refused before it can cost memory.
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/formats/errors/read_error.h"
#include "platform/spreadsheet/formats/sheet_checks.h"
#include "support/case_names.h"
#include "support/gtest_printers.h"

namespace spreadsheet {
namespace {

using Bytes = std::vector<std::byte>;
using spreadsheet_test::ExpectSameCells;

constexpr std::uint8_t kNumber = 1;
constexpr std::uint8_t kSmall = 5;
constexpr std::uint8_t kInteger = 6;
constexpr std::uint8_t kTextCell = 7;
constexpr std::uint8_t kText = 16;
constexpr std::uint8_t kAt = 17;
constexpr std::uint8_t kEnd = 18;

// A message built field by field, to make ones the encoder never would.
class Builder {
  public:
    explicit Builder(std::uint8_t kind, std::uint16_t version = 2) {
        Raw("RFSM");
        U16(version);
        U8(kind);
        U8(0);
    }
    Builder& U8(std::uint8_t v) {
        bytes_.push_back(std::byte{v});
        return *this;
    }
    Builder& U16(std::uint16_t v) {
        return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8));
    }
    Builder& U32(std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) U8(static_cast<std::uint8_t>(v >> s));
        return *this;
    }
    Builder& Raw(std::string_view text) {
        for (const char c : text) U8(static_cast<std::uint8_t>(c));
        return *this;
    }
    Builder& Text(std::string_view text) {
        return U32(static_cast<std::uint32_t>(text.size())).Raw(text);
    }
    Builder& Set(std::size_t at, std::uint8_t v) {
        bytes_.at(at) = std::byte{v};
        return *this;
    }
    // A sheet's records.
    Builder& TextRecord(std::string_view text) { return U8(kText).Text(text); }
    Builder& At(std::uint32_t row, std::uint32_t column) { return U8(kAt).U32(row).U32(column); }
    Builder& End(std::uint32_t rows, std::uint32_t columns, std::uint32_t texts,
                 std::uint32_t cells) {
        return U8(kEnd).U32(rows).U32(columns).U32(texts).U32(cells);
    }
    Builder& Zeros(std::size_t count) {
        bytes_.resize(bytes_.size() + count);
        return *this;
    }
    [[nodiscard]] Bytes Get() const { return bytes_; }

  private:
    Bytes bytes_;
};

constexpr std::uint8_t kSheet = 1;
constexpr std::uint8_t kFailure = 2;
constexpr std::uint8_t kOversized = 3;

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
        EXPECT_EQ(std::signbit(read.number), std::signbit(number)) << number;
    }

    Workbook table("");
    Sheet& lengths = table.AddSheet("t");
    for (int r = 1; r <= 100; ++r) {
        for (int c = 1; c <= 100; ++c) lengths.SetNumber(r, c, (r * 7919 + c * 104729) % 2001);
    }
    // Each cell its tag and two bytes, each row where it starts.
    EXPECT_LE(EncodeSheetMessage(lengths).size(), 100U * 100U * 3U + 100U * 9U + 96U);
}

struct ToldCase {
    const char* name;
    std::function<Bytes()> message;
};

void PrintTo(const ToldCase& c, std::ostream* out) { *out << c.name; }

class DecodedBytesTest : public testing::TestWithParam<ToldCase> {};

// Decoded with its holder told of the bytes it is done with, as the program decodes the reader's
// reply, a message gives the sheet it gives without; the bytes told go forward only and end with
// the whole message.
TEST_P(DecodedBytesTest, GoForwardAndChangeNothingOfTheSheet) {
    const Bytes bytes = GetParam().message();
    const SheetMessage untold = DecodeSheetMessage(bytes);
    ASSERT_EQ(untold.kind, SheetMessage::Kind::Sheet);

    std::vector<std::size_t> told;
    const SheetMessage message =
        DecodeSheetMessage(bytes, [&](std::size_t upTo) { told.push_back(upTo); });
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), bytes.size());
    ExpectSameCells(*untold.book->SheetAt(0), *message.book->SheetAt(0));
}

Bytes LengthsTable(int size) {
    Workbook book("");
    Sheet& sheet = book.AddSheet("t");
    for (int r = 1; r <= size; ++r) {
        sheet.SetText(r, 1, "база " + std::to_string(r));
        for (int c = 2; c <= size; ++c) {
            if (r != c)
                sheet.SetNumber(r, c, (r * 7919 + c * 104729) % 997 + (c % 5 == 0 ? 0.5 : 0));
        }
    }
    sheet.SetBoolean(size, size, true);
    return EncodeSheetMessage(sheet);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, DecodedBytesTest,
    testing::Values(ToldCase{"a table with texts, numbers and gaps",
                             [] { return LengthsTable(300); }},
                    ToldCase{"cells written again and out of order",
                             [] {
                                 return Builder(kSheet)
                                     .Text("s")
                                     .At(2, 1)
                                     .U8(kSmall)
                                     .U16(7)
                                     .U8(kSmall)
                                     .U16(8)
                                     .At(1, 3)
                                     .U8(kInteger)
                                     .U32(static_cast<std::uint32_t>(-5))
                                     .At(2, 1)
                                     .U8(kNumber)
                                     .Raw(std::string("\0\0\0\0\0\0\xf8\x3f", 8))  // 1.5
                                     .End(2, 3, 0, 4)
                                     .Get();
                             }},
                    ToldCase{"much more text than cells",
                             [] {
                                 Builder message(kSheet);
                                 message.Text("t");
                                 const std::string text(std::size_t{3} << 20, 'x');
                                 message.TextRecord(text).At(1, 1).U8(kTextCell).U32(0);
                                 return message.End(1, 1, 1, 1).Get();
                             }}),
    case_names::ByText<&ToldCase::name>());

TEST(SheetMessageTest, EmptySheetComesThroughAsItsSingleEmptyCell) {
    Workbook book("");
    book.AddSheet("");
    const SheetMessage message = DecodeSheetMessage(EncodeSheetMessage(*book.SheetAt(0)));
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    EXPECT_EQ(message.book->SheetAt(0)->LastCell(), (CellAddress{1, 1}));
    EXPECT_EQ(message.book->SheetAt(0)->Get(1, 1).kind, CellKind::Empty);
}

// Files and libraries can give any bytes; a message carries UTF-8 only, and bounded.
TEST(SheetMessageTest, TextsThatAreNotUtf8AreRepairedAndLongOnesCut) {
    Workbook book("");
    Sheet& sheet = book.AddSheet(std::string(2000, 'x') + "\xff");
    sheet.SetText(1, 1, "a\xff\xc3");
    sheet.SetText(1, 2, "\xed\xa0\x80 \xc0\xaf");  // a surrogate and an overlong slash
    const SheetMessage message = DecodeSheetMessage(EncodeSheetMessage(sheet));
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    const Sheet& read = *message.book->SheetAt(0);
    EXPECT_EQ(read.Get(1, 1).text, "a\uFFFD\uFFFD");
    EXPECT_EQ(read.Get(1, 2).text, "\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD");
    EXPECT_EQ(read.Name(), std::string(kMaxMessageNameBytes, 'x'));

    std::string description = "ошибка: ";
    for (int i = 0; i < 5000; ++i) description += "ы";
    const SheetMessage failure = DecodeSheetMessage(EncodeFailureMessage(description + "\xd1"));
    ASSERT_EQ(failure.kind, SheetMessage::Kind::Failure);
    EXPECT_LE(failure.failure.size(), kMaxMessageFailureBytes);
    EXPECT_GT(failure.failure.size(), kMaxMessageFailureBytes - 2);
    EXPECT_EQ(description.rfind(failure.failure, 0), 0U);  // cut between two letters
}

TEST(SheetMessageTest, SheetBeyondTheLimitTravelsAsItsSizeOnly) {
    const struct {
        int row;
        int column;
    } corners[] = {{2002, 1}, {1, 2002}, {kMaxRows, kMaxColumns}};
    for (const auto& corner : corners) {
        Workbook book("");
        book.AddSheet("big").SetNumber(corner.row, corner.column, 1);
        const Bytes bytes = EncodeSheetMessage(*book.SheetAt(0));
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
    const std::string text((kMaxMessageTextBytes >> 1) + 1, 'x');
    sheet.SetText(1, 1, text);
    sheet.SetText(1, 2, text + "y");
    try {
        EncodeSheetMessage(sheet);
        ADD_FAILURE() << "encoded";
    } catch (const SheetTextLimitError& error) {
        EXPECT_STREQ(error.what(),
                     "тексты её ячеек не умещаются в памяти: прочесть можно не более 128 МБ "
                     "текста");
    }
    sheet.SetText(1, 2, "y");
    EXPECT_NO_THROW(EncodeSheetMessage(sheet));

    // Two texts whose lengths together pass the limit, however few bytes follow.
    Builder declared(kSheet);
    declared.Text("s").TextRecord("ab").U8(kText).U32(
        static_cast<std::uint32_t>(kMaxMessageTextBytes - 1));
    EXPECT_THROW(DecodeSheetMessage(declared.Zeros(16).End(1, 2, 2, 2).Get()), SheetTextLimitError);
}

// A reader writes cells as it meets them: out of order, some twice. The last value of a cell
// stands, as in a sheet; the corner is that of the cells written; each text goes once.
TEST(SheetMessageTest, CellsWrittenInAnyOrderAndAgainComeBackAsInASheet) {
    SheetMessageWriter out("Лист");
    out.SetNumber(3, 2, 7);
    out.SetText(1, 1, "a");
    out.SetNumber(1, 1, 2.5);    // takes the place of the text
    out.SetText(2, 4, "a");      // the same text, sent once
    out.SetBoolean(3, 2, true);  // takes the place of the number
    out.SetText(1, 2, "");
    out.SetNumber(2, 3, -70000);
    out.SetNumber(2, 2, 1e300);
    const SheetMessage message = DecodeSheetMessage(out.Finish());
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    const Sheet& sheet = *message.book->SheetAt(0);
    EXPECT_EQ(sheet.Name(), "Лист");
    EXPECT_EQ(sheet.LastCell(), (CellAddress{3, 4}));
    EXPECT_EQ(sheet.Get(1, 1).number, 2.5);
    EXPECT_EQ(sheet.Get(1, 2).kind, CellKind::Text);
    EXPECT_EQ(sheet.Get(1, 2).text, "");
    EXPECT_EQ(sheet.Get(2, 4).text, "a");
    EXPECT_EQ(sheet.Get(3, 2).kind, CellKind::Boolean);
    EXPECT_TRUE(sheet.Get(3, 2).boolean);
    EXPECT_EQ(sheet.Get(2, 3).number, -70000);
    EXPECT_EQ(sheet.Get(2, 2).number, 1e300);
    EXPECT_EQ(sheet.Get(3, 1).kind, CellKind::Empty);
    EXPECT_EQ(sheet.Strings().Size(), 2U);  // "a" and ""

    // A cell written again and again costs a record each time, up to the most a sheet has.
    SheetMessageWriter again("s");
    for (std::size_t i = 0; i < kMaxMessageCellRecords; ++i) again.SetNumber(1, 1, 1);
    EXPECT_THROW(again.SetNumber(1, 1, 2), WorkbookReadError);
}

// Room reserved for the used range a file declares changes no byte of the message, whether the
// cells fit it, pass it or fill a small part of it; a declared range beyond the table reserves
// no more than the largest sheet read takes.
TEST(SheetMessageTest, ReservedRoomChangesNoByteAndIsBounded) {
    const auto write = [](SheetMessageWriter& out) {
        for (int row = 1; row <= 300; ++row) {
            for (int column = 1; column <= 1000; ++column) {
                const int k = row * 1000 + column;
                if (k % 31 == 0) continue;  // a gap: the next cell has its place
                if (k % 97 == 0) {
                    out.SetText(row, column, "t" + std::to_string(k % 13));
                } else if (k % 5 == 0) {
                    out.SetNumber(row, column, -k);
                } else if (k % 7 == 0) {
                    out.SetNumber(row, column, k + 0.5);
                } else {
                    out.SetNumber(row, column, k % 65536);
                }
            }
        }
    };
    SheetMessageWriter unreserved("s");
    write(unreserved);
    const Bytes expected = unreserved.Finish();
    ASSERT_GT(expected.size(), std::size_t{1} << 20);
    const SheetMessage message = DecodeSheetMessage(expected);
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    const Sheet& sheet = *message.book->SheetAt(0);
    EXPECT_EQ(sheet.LastCell(), (CellAddress{300, 1000}));
    EXPECT_EQ(sheet.Get(300, 1000).number, -301000);
    EXPECT_EQ(sheet.Get(2, 3).number, 2003);
    EXPECT_EQ(sheet.Get(2, 5).number, -2005);
    EXPECT_EQ(sheet.Get(1, 8).number, 1008.5);
    EXPECT_EQ(sheet.Get(1, 67).text, "t1");
    EXPECT_EQ(sheet.Get(1, 23).kind, CellKind::Empty);

    // The largest sheet read, each cell a small number, each row's first with its place.
    constexpr std::size_t kLargest = std::size_t{kMaxReadRows} * (kMaxReadColumns * 3 + 9) + 64;
    const std::pair<int, int> declared[] = {
        {1, 1}, {30, 100}, {300, 1000}, {kMaxReadRows, kMaxReadColumns}, {INT_MAX, INT_MAX},
        {-5, 7}};
    for (const auto& [rows, columns] : declared) {
        SheetMessageWriter out("s");
        out.Reserve(rows, columns);
        write(out);
        const Bytes bytes = out.Finish();
        EXPECT_EQ(bytes, expected) << rows << " × " << columns;
        EXPECT_LE(bytes.capacity(), std::max(kLargest, 2 * expected.size()))
            << rows << " × " << columns;
    }
}

// However many texts come and whatever count of them the writer was told to expect (none, too
// few, as many, far more than a sheet holds), each distinct text is sent once, every cell shows
// its own, and the message is the same byte for byte. Texts said to come soon change nothing.
TEST(SheetMessageTest, EachTextIsSentOnceWhateverCountWasExpected) {
    constexpr int kTexts = 20000;
    const auto textOf = [](int k) {
        // Some texts are the start of others; one is empty.
        return k == 0 ? std::string() : "т" + std::to_string(k % 2 == 0 ? k : k * 100 + 1);
    };
    const auto write = [&](SheetMessageWriter& out) {
        for (int k = 0; k < kTexts; ++k) {
            out.ForeseeText(textOf((k * 7) % kTexts));
            out.SetText(1 + k / 100, 1 + k % 100, textOf(k));
        }
        // The same texts again, by the index AddText gives and by text.
        for (int k = 0; k < kTexts; ++k) {
            if (k % 2 == 0) {
                out.SetTextIndex(201 + k / 100, 1 + k % 100, out.AddText(textOf(k)));
            } else {
                out.SetText(201 + k / 100, 1 + k % 100, textOf(k));
            }
        }
    };
    SheetMessageWriter unexpected("s");
    write(unexpected);
    const Bytes expected = unexpected.Finish();
    const SheetMessage message = DecodeSheetMessage(expected);
    ASSERT_EQ(message.kind, SheetMessage::Kind::Sheet);
    const Sheet& sheet = *message.book->SheetAt(0);
    EXPECT_EQ(sheet.Strings().Size(), std::size_t{kTexts});
    for (int k = 0; k < kTexts; ++k) {
        ASSERT_EQ(sheet.Get(1 + k / 100, 1 + k % 100).text, textOf(k)) << k;
        ASSERT_EQ(sheet.Get(201 + k / 100, 1 + k % 100).text, textOf(k)) << k;
    }

    const std::pair<std::size_t, std::size_t> expectations[] = {
        {0, 0}, {100, 1000}, {kTexts, 7 * kTexts}, {kMaxMessageCellRecords * 4, SIZE_MAX}};
    for (const auto& [count, bytes] : expectations) {
        SheetMessageWriter out("s");
        out.ExpectTexts(count, bytes);
        write(out);
        EXPECT_EQ(out.Finish(), expected) << count << " texts of " << bytes << " bytes";
    }
}

// Every prefix of a valid message is refused, and so is the message with a byte more.
TEST(SheetMessageTest, EveryTruncationAndAnyTrailingByteIsRefused) {
    const Workbook book = SampleBook();
    for (const Bytes& whole : {EncodeSheetMessage(*book.SheetAt(0)), EncodeFailureMessage("нет"),
                               Builder(kOversized).U32(3000).U32(5).Get()}) {
        ASSERT_NO_THROW(DecodeSheetMessage(whole));
        for (std::size_t size = 0; size < whole.size(); ++size) {
            EXPECT_THROW(DecodeSheetMessage(std::span(whole).first(size)), SheetMessageError)
                << size << " of " << whole.size();
        }
        Bytes longer = whole;
        longer.push_back(std::byte{0});
        EXPECT_THROW(DecodeSheetMessage(longer), SheetMessageError);
    }
}

// A reply damaged anywhere, each byte in turn set to values that make other records, places or
// counts of it, is refused or comes through as a sheet within the table's limits whose corner
// holds a cell: never more than the reply says.
TEST(SheetMessageTest, AnyByteChangedIsRefusedOrStaysWithinTheLimits) {
    SheetMessageWriter out("s");
    out.SetText(1, 1, "ab");
    out.SetNumber(1, 2, 7);
    out.SetNumber(2, 1, -70000);
    out.SetNumber(2, 3, 0.5);
    out.SetBoolean(3, 3, true);
    out.SetText(1, 1, "c");
    const Bytes whole = out.Finish();
    std::size_t refused = 0;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const int value : {0, 1, 2, 3, 5, 7, 16, 17, 18, 0x7F, 0xFF}) {
            Bytes changed = whole;
            changed[at] = static_cast<std::byte>(value);
            if (changed == whole) continue;
            try {
                const SheetMessage message = DecodeSheetMessage(changed);
                if (message.kind != SheetMessage::Kind::Sheet) continue;
                const Sheet& sheet = *message.book->SheetAt(0);
                const CellAddress corner = sheet.LastCell();
                EXPECT_LE(corner.row, kMaxReadRows);
                EXPECT_LE(corner.column, kMaxReadColumns);
                EXPECT_LE(corner.row * corner.column, 4 * 4)
                    << "byte " << at << " set to " << value;
            } catch (const SheetMessageError&) {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, whole.size());  // most changes are caught
}

struct BadMessage {
    const char* name;
    Bytes bytes;
};

void PrintTo(const BadMessage& c, std::ostream* out) { *out << c.name; }

class BadMessageTest : public testing::TestWithParam<BadMessage> {};

TEST_P(BadMessageTest, IsRefused) {
    EXPECT_THROW(DecodeSheetMessage(GetParam().bytes), SheetMessageError);
}

// A sheet named "s" whose records are given by the rest of the bytes.
Builder Records() {
    Builder b(kSheet);
    b.Text("s");
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BadMessageTest,
    testing::Values(
        BadMessage{"Empty", {}},
        BadMessage{"OtherMagic", Builder(kFailure).Text("x").Set(3, 'X').Get()},
        BadMessage{"OtherVersion", Builder(kFailure, 1).Text("x").Get()},
        BadMessage{"UnknownKind", Builder(9).Text("x").Get()},
        BadMessage{"SpareByteSet", Builder(kFailure).Text("x").Set(7, 1).Get()},
        BadMessage{"EmptyFailure", Builder(kFailure).Text("").Get()},
        BadMessage{"FailureTooLong", Builder(kFailure).Text(std::string(5000, 'x')).Get()},
        BadMessage{"FailureNotUtf8", Builder(kFailure).Text("a\xff").Get()},
        BadMessage{"FailureLengthBeyondTheBytes", Builder(kFailure).U32(100).Raw("x").Get()},
        BadMessage{"HugeFailureLength", Builder(kFailure).U32(0xFFFFFFFF).Raw("x").Get()},
        BadMessage{"NameTooLong",
                   Builder(kSheet).Text(std::string(1025, 'n')).End(1, 1, 0, 0).Get()},
        BadMessage{"NameNotUtf8", Builder(kSheet).Text("\xc3").End(1, 1, 0, 0).Get()},
        BadMessage{"NoTrailer", Records().At(1, 1).U8(kSmall).U16(1).Get()},
        BadMessage{"NoRows", Records().End(0, 1, 0, 0).Get()},
        BadMessage{"NoColumns", Records().End(1, 0, 0, 0).Get()},
        BadMessage{"RowsBeyondTheTable",
                   Records().At(2002, 1).U8(kSmall).U16(1).End(2002, 1, 0, 1).Get()},
        BadMessage{"ColumnsBeyondTheTable",
                   Records().At(1, 2002).U8(kSmall).U16(1).End(1, 2002, 0, 1).Get()},
        BadMessage{"HugeSize", Records().End(0xFFFFFFFF, 0xFFFFFFFF, 0, 0).Get()},
        BadMessage{"LargestSizeWithoutCells", Records().End(2001, 2001, 0, 0).Get()},
        BadMessage{"SizeBeyondTheCells",
                   Records().At(1, 1).U8(kSmall).U16(1).End(2, 1, 0, 1).Get()},
        BadMessage{"SizeShortOfTheCells",
                   Records().At(2, 2).U8(kSmall).U16(1).End(2, 1, 0, 1).Get()},
        BadMessage{"CellRightOfTheSize",
                   Records().At(1, 1).U8(kSmall).U16(1).U8(kSmall).U16(1).End(1, 1, 0, 2).Get()},
        BadMessage{"CellWithoutPlace", Records().U8(kSmall).U16(1).End(1, 1, 0, 1).Get()},
        BadMessage{"MoreCellsThanSaid",
                   Records().At(1, 1).U8(kSmall).U16(1).U8(kSmall).U16(1).End(1, 2, 0, 1).Get()},
        BadMessage{"FewerCellsThanSaid",
                   Records().At(1, 1).U8(kSmall).U16(1).End(1, 1, 0, 2).Get()},
        BadMessage{"CellCountBeyondTheBytes",
                   Records().At(1, 1).U8(kSmall).U16(1).End(1, 1, 0, 100).Get()},
        BadMessage{"HugeCellCount",
                   Records().At(1, 1).U8(kSmall).U16(1).End(1, 1, 0, 0xFFFFFFFF).Get()},
        BadMessage{"MoreTextsThanSaid",
                   Records()
                       .TextRecord("a")
                       .TextRecord("b")
                       .At(1, 1)
                       .U8(kTextCell)
                       .U32(0)
                       .End(1, 1, 1, 1)
                       .Get()},
        BadMessage{"MoreTextsThanCells", Records()
                                             .TextRecord("a")
                                             .TextRecord("b")
                                             .At(1, 1)
                                             .U8(kTextCell)
                                             .U32(0)
                                             .End(1, 1, 2, 1)
                                             .Get()},
        BadMessage{"HugeTextCount",
                   Records().At(1, 1).U8(kSmall).U16(1).End(1, 1, 0xFFFFFFFF, 1).Get()},
        BadMessage{"TextLengthBeyondTheBytes",
                   Records().U8(kText).U32(0x7FFFFFFF).Raw("abc").End(1, 1, 1, 1).Get()},
        BadMessage{"TextNotUtf8", Records()
                                      .TextRecord("\xe0\x80\x80")
                                      .At(1, 1)
                                      .U8(kTextCell)
                                      .U32(0)
                                      .End(1, 1, 1, 1)
                                      .Get()},
        BadMessage{"TextIndexOutOfRange",
                   Records().TextRecord("a").At(1, 1).U8(kTextCell).U32(1).End(1, 1, 1, 1).Get()},
        BadMessage{"TextUsedBeforeItComes",
                   Records().At(1, 1).U8(kTextCell).U32(0).TextRecord("a").End(1, 1, 1, 1).Get()},
        BadMessage{"UnknownRecord", Records().At(1, 1).U8(2).End(1, 1, 0, 1).Get()},
        BadMessage{"PlaceOutsideTheSize",
                   Records().At(3, 1).U8(kSmall).U16(1).End(1, 1, 0, 1).Get()},
        BadMessage{"PlaceAtRowZero", Records().At(0, 1).U8(kSmall).U16(1).End(1, 1, 0, 1).Get()},
        BadMessage{"NumberCutShort", Records().At(1, 1).U8(kNumber).Raw("1234567").Get()},
        BadMessage{"SmallNumberCutShort", Records().At(1, 1).U8(kSmall).U8(1).Get()},
        BadMessage{"IntegerCutShort", Records().At(1, 1).U8(kInteger).U16(1).U8(0).Get()},
        BadMessage{
            "TrailerInTheMiddle",
            Records().At(1, 1).U8(kSmall).U16(1).End(1, 1, 0, 1).U8(0).End(1, 1, 0, 1).Get()},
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
    ASSERT_GT(std::size_t{kTexts} * base::SharedText::Footprint(9), kMaxMessageTextBytes);
    ASSERT_LT(std::size_t{kTexts} * 9, kMaxMessageTextBytes / 4);
    Builder message = Records();
    char text[10];
    for (std::uint32_t i = 0; i < kTexts; ++i) {
        std::snprintf(text, sizeof text, "t%08u", i);
        message.TextRecord(text);
    }
    for (std::uint32_t r = 0; r < kRows; ++r) {
        message.At(r + 1, 1);
        for (std::uint32_t c = 0; c < kColumns; ++c) message.U8(kTextCell).U32(r * kColumns + c);
    }
    EXPECT_THROW(DecodeSheetMessage(message.End(kRows, kColumns, kTexts, kTexts).Get()),
                 SheetTextLimitError);
}

}  // namespace
}  // namespace spreadsheet
