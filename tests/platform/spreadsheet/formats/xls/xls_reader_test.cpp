#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/xls/binary_workbook_builder.h"
#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/file_bytes.h"
#include "support/gtest_printers.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using namespace spreadsheet_test;  // NOLINT: the record builders
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

// The text a cell loads into the table as.
std::string CellText(const CellValue& value) { return ToVariant(value).ToText(); }

std::shared_ptr<Workbook> ReadBytes(const TemporaryFolder& folder, const std::string& bytes) {
    const auto file = folder.Path() / "book.xls";
    WriteBytes(file, bytes);
    return ReadWorkbookFile(file);
}

std::string FailureOf(const TemporaryFolder& folder, const std::string& bytes) {
    try {
        ReadBytes(folder, bytes);
    } catch (const WorkbookFileError& failure) {
        return failure.what();
    }
    return "";
}

// An SST of the texts given, the second one split between the record and a continuation where
// it changes from single-byte to two-byte characters.
std::string SharedTexts() {
    const std::string first = UnicodeText(u" 3");
    std::string sst = Record(kSstRecord, U32(3) + U32(3) + first + U16(10) + std::string(1, 0) +
                                             "Road ");  // 5 of 10 characters, single bytes
    sst += Record(kContinueRecord, std::string(1, 1) + U16(u'д') + U16(u'л') + U16(u'и') +
                                       U16(u'н') + U16(u'а') + UnicodeText(u"последний"));
    return sst;
}

// A book whose first sheet holds one cell of each kind in column A, row by row.
BinaryBook KindsBook() {
    BinaryBook book;
    book.globals = Record(kFormatRecord, U16(170) + UnicodeText(u"hh:mm:ss")) +
                   // styles 0..3: general, a date, a date with time, the time format above
                   Record(kXfRecord, U16(0) + U16(0) + std::string(16, '\0')) +
                   Record(kXfRecord, U16(0) + U16(14) + std::string(16, '\0')) +
                   Record(kXfRecord, U16(0) + U16(22) + std::string(16, '\0')) +
                   Record(kXfRecord, U16(0) + U16(170) + std::string(16, '\0')) + SharedTexts();
    std::string& cells = book.sheets[0];
    cells += NumberCell(0, 0, 1.0 / 3.0);
    cells += Record(kRkRecord, Cell(1, 0) + U32((3u << 2) | 2u));    // integer 3
    cells += Record(kRkRecord, Cell(2, 0) + U32((125u << 2) | 3u));  // 125 / 100
    cells += Record(kLabelSstRecord, Cell(3, 0) + U32(0));           // " 3"
    cells += Record(kLabelSstRecord, Cell(4, 0) + U32(1));           // split text
    cells += Record(kLabelRecord, Cell(5, 0) + UnicodeText(u"Маршрут"));
    cells += BoolErrCell(6, 0, 1, false);
    cells += BoolErrCell(7, 0, 0, false);
    cells += BoolErrCell(8, 0, 0x07, true);
    cells += FormulaCell(9, 0, F64(5));
    // A text result comes in the record after the formula, here behind a shared formula.
    cells += FormulaCell(10, 0, SpecialResult(0)) +
             Record(kSharedFormulaRecord, std::string(10, 0)) +
             Record(kStringRecord, UnicodeText(u"итого"));
    cells += FormulaCell(11, 0, SpecialResult(1, 1));
    cells += FormulaCell(12, 0, SpecialResult(2, 0x2A));
    cells += NumberCell(13, 0, 45352, 1);
    cells += NumberCell(14, 0, 45352.5625, 2);
    cells += Record(kRkRecord, Cell(15, 0, 3) + F64(0.5625).substr(4, 4));  // 0.5625 as RK
    cells += FormulaCell(16, 0, F64(45352), 1);
    cells += Record(kMulRkRecord, U16(17) + U16(0) + U16(0) + U32((7u << 2) | 2u) + U16(0) +
                                      U32((8u << 2) | 2u) + U16(1));
    cells += FormulaCell(18, 0, SpecialResult(3));
    cells += Record(kLabelSstRecord, Cell(19, 0) + U32(2));
    return book;
}

struct KindCase {
    const char* name;
    int row;
    int column;
    std::string text;
};

class XlsCellTextTest : public testing::TestWithParam<KindCase> {};

TEST_P(XlsCellTextTest, CellReadsAsTheTextEveryFormatGives) {
    TemporaryFolder folder;
    const auto book = ReadBytes(folder, XlsBytes(KindsBook()));
    const CellValue value = book->SheetAt(0)->Get(GetParam().row, GetParam().column);
    EXPECT_NE(value.kind, CellKind::Empty);
    EXPECT_EQ(CellText(value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, XlsCellTextTest,
    testing::Values(KindCase{"fraction", 1, 1, "0.333333333333333"},
                    KindCase{"rkInteger", 2, 1, "3"}, KindCase{"rkHundredths", 3, 1, "1.25"},
                    KindCase{"sharedTextKeepsItsSpace", 4, 1, " 3"},
                    KindCase{"sharedTextAcrossContinuation", 5, 1, "Road длина"},
                    KindCase{"sharedTextAfterTheSplitOne", 20, 1, "последний"},
                    KindCase{"label", 6, 1, "Маршрут"}, KindCase{"booleanTrue", 7, 1, "True"},
                    KindCase{"booleanFalse", 8, 1, "False"}, KindCase{"errorCell", 9, 1, "#DIV/0!"},
                    KindCase{"formulaNumber", 10, 1, "5"}, KindCase{"formulaText", 11, 1, "итого"},
                    KindCase{"formulaBoolean", 12, 1, "True"},
                    KindCase{"formulaError", 13, 1, "#N/A"}, KindCase{"date", 14, 1, "2024-03-01"},
                    KindCase{"dateWithTime", 15, 1, "2024-03-01 13:30:00"},
                    KindCase{"timeInOwnFormat", 16, 1, "13:30:00"},
                    KindCase{"formulaDate", 17, 1, "2024-03-01"},
                    KindCase{"mulRkFirst", 18, 1, "7"}, KindCase{"mulRkSecond", 18, 2, "8"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(XlsReaderTest, FormulaWithEmptyTextResultIsAUsedCell) {
    TemporaryFolder folder;
    const auto book = ReadBytes(folder, XlsBytes(KindsBook()));
    const CellValue value = book->SheetAt(0)->Get(19, 1);
    EXPECT_EQ(value.kind, CellKind::Text);
    EXPECT_EQ(value.text, "");
    EXPECT_EQ(book->SheetAt(0)->LastCell(), (CellAddress{20, 2}));
}

// Streams under 4096 bytes live in the container's stream of small sectors.
TEST(XlsReaderTest, SmallWorkbookStreamIsReadFromTheSmallSectors) {
    const std::string stream = WorkbookStream(KindsBook());
    ASSERT_LT(stream.size(), 4096u);
    TemporaryFolder folder;
    const auto book = ReadBytes(folder, CompoundFileBytes(stream, "Workbook", nullptr, true));
    EXPECT_EQ(CellText(book->SheetAt(0)->Get(11, 1)), "итого");
    EXPECT_EQ(book->SheetAt(0)->LastCell(), (CellAddress{20, 2}));
}

// A continuation may hold nothing but the flags of the text it goes on with; the next one
// carries the characters, with flags of its own.
TEST(XlsReaderTest, TextGoesOnPastAContinuationOfFlagsAlone) {
    BinaryBook book;
    book.globals = Record(kSstRecord, U32(2) + U32(2) + U16(6) + std::string(1, 0) + "Ro") +
                   Record(kContinueRecord, std::string(1, 1)) +
                   Record(kContinueRecord, std::string(1, 1) + U16(u'а') + U16(u'д') + U16(u' ') +
                                               U16(u'1') + UnicodeText(u"next"));
    book.sheets[0] =
        Record(kLabelSstRecord, Cell(0, 0) + U32(0)) + Record(kLabelSstRecord, Cell(1, 0) + U32(1));
    TemporaryFolder folder;
    const auto read = ReadBytes(folder, XlsBytes(book));
    EXPECT_EQ(CellText(read->SheetAt(0)->Get(1, 1)), "Roад 1");
    EXPECT_EQ(CellText(read->SheetAt(0)->Get(2, 1)), "next");
}

TEST(XlsReaderTest, DatesCountFrom1904WhenTheBookSaysSo) {
    BinaryBook book;
    book.globals = Record(kDateModeRecord, U16(1)) +
                   Record(kXfRecord, U16(0) + U16(0) + std::string(16, '\0')) +
                   Record(kXfRecord, U16(0) + U16(14) + std::string(16, '\0'));
    book.sheets[0] = NumberCell(0, 0, 0, 1);
    TemporaryFolder folder;
    EXPECT_EQ(CellText(ReadBytes(folder, XlsBytes(book))->SheetAt(0)->Get(1, 1)), "1904-01-01");
}

TEST(XlsReaderTest, FirstWorksheetIsReadAndOtherSheetsAreListed) {
    BinaryBook book;
    book.sheetNames = {"Диаграмма", "Bases", "Notes"};
    book.firstSheetType = 2;  // a chart sheet is no worksheet
    book.sheets = {NumberCell(0, 0, 1), NumberCell(1, 1, 2), NumberCell(0, 0, 3)};
    TemporaryFolder folder;
    const auto read = ReadBytes(folder, XlsBytes(book));
    ASSERT_EQ(read->SheetCount(), 2);
    EXPECT_EQ(read->SheetAt(0)->Name(), "Bases");
    EXPECT_EQ(read->SheetAt(1)->Name(), "Notes");
    EXPECT_EQ(CellText(read->SheetAt(0)->Get(2, 2)), "2");
    EXPECT_EQ(read->SheetAt(0)->LastCell(), (CellAddress{2, 2}));
}

struct CodePageCase {
    const char* name;
    std::optional<std::uint16_t> codePage;  // none: the workbook has no code page record
    std::string bytes;
    std::string text;
};

class CodePageTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, OlderVersionTextsComeFromTheCodePage) {
    BinaryBook book;
    book.version = kBiff5;
    book.sheetNames = {"List"};
    if (GetParam().codePage) book.globals = Record(kCodePageRecord, U16(*GetParam().codePage));
    const std::string& bytes = GetParam().bytes;
    book.sheets[0] =
        Record(kLabelRecord, Cell(0, 0) + U16(static_cast<std::uint16_t>(bytes.size())) + bytes);
    TemporaryFolder folder;
    const auto read = ReadBytes(folder, XlsBytes(book));
    EXPECT_EQ(read->SheetAt(0)->Name(), "List");
    EXPECT_EQ(CellText(read->SheetAt(0)->Get(1, 1)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageTest,
    testing::Values(CodePageCase{"Windows1251", 1251, "\xCF\xF3\xF2\xFC", "Путь"},
                    // As the programs of its time wrote it when they named none.
                    CodePageCase{"NoneIsWindows1252", std::nullopt, "\x80 \x93x\x94 caf\xE9",
                                 "€ “x” café"},
                    CodePageCase{"UnknownIsWindows1252", 4321, "\x80", "€"},
                    // Converters that hold a letter back until they see what follows.
                    CodePageCase{"Windows1255", 1255, "\xD4\xD5\xD6 \xF9\xEC\xE5\xED", "װױײ שלום"},
                    CodePageCase{"Windows1258", 1258, "Xin ch\xE0o 42", "Xin chào 42"},
                    CodePageCase{"MacRoman", 10000, "\x8E", "é"},
                    CodePageCase{"Dos866", 866, "\x8F", "П"},
                    CodePageCase{"ShiftJisOfTwoBytesACharacter", 932, "\x93\xFA\x96\x7B", "日本"},
                    CodePageCase{"ShiftJisCutOffMidCharacter", 932, "a\x93", "a\xEF\xBF\xBD"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(XlsReaderTest, CellsBeyondTheFormatsGridAreDropped) {
    BinaryBook book;
    book.sheets[0] =
        NumberCell(0, 0, 1) + NumberCell(0, 300, 2) +
        Record(kMulRkRecord, U16(1) + U16(254) + U16(0) + U32((5u << 2) | 2u) + U16(0) +
                                 U32((6u << 2) | 2u) + U16(0) + U32((9u << 2) | 2u) + U16(256));
    TemporaryFolder folder;
    const auto read = ReadBytes(folder, XlsBytes(book));
    EXPECT_EQ(read->SheetAt(0)->LastCell(), (CellAddress{2, 256}));
    EXPECT_EQ(CellText(read->SheetAt(0)->Get(2, 255)), "5");
    EXPECT_EQ(CellText(read->SheetAt(0)->Get(2, 256)), "6");
}

struct DamageCase {
    const char* name;
    std::function<std::string()> bytes;
    std::string reason;
};

class XlsDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(XlsDamageTest, DamageIsAClearFailure) {
    TemporaryFolder folder;
    const std::string message = FailureOf(folder, GetParam().bytes());
    EXPECT_NE(message.find("Не удалось открыть книгу"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
}

std::string WithLayout(const std::function<void(std::string&, const ContainerLayout&)>& damage) {
    BinaryBook book;
    book.sheets[0] = NumberCell(0, 0, 1);
    ContainerLayout layout;
    std::string bytes = XlsBytes(book, &layout);
    damage(bytes, layout);
    return bytes;
}

std::string BookWithCells(const std::string& cells, const std::string& globals = "") {
    BinaryBook book;
    book.globals = globals;
    book.sheets[0] = cells;
    return XlsBytes(book);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, XlsDamageTest,
    testing::Values(
        DamageCase{"encrypted",
                   [] { return BookWithCells("", Record(kFilePassRecord, std::string(54, 1))); },
                   "книга защищена паролем"},
        DamageCase{"encryptedNewerBook",
                   [] { return CompoundFileBytes(std::string(5000, 'x'), "EncryptedPackage"); },
                   "книга защищена паролем"},
        DamageCase{"noWorkbookStream",
                   [] { return CompoundFileBytes(std::string(5000, 'x'), "Other"); },
                   "в контейнере нет книги"},
        DamageCase{"chainLoopsOnItself",
                   [] {
                       return WithLayout([](std::string& b, const ContainerLayout& l) {
                           PutU32(b, l.fatAt + 4 * l.firstStreamSector, l.firstStreamSector);
                       });
                   },
                   "кольцо"},
        DamageCase{"chainLeavesTheFile",
                   [] {
                       return WithLayout([](std::string& b, const ContainerLayout& l) {
                           PutU32(b, l.fatAt + 4 * l.firstStreamSector, 0x00FFFFFF);
                       });
                   },
                   "за конец файла"},
        DamageCase{"smallSectorChainLoops",
                   [] {
                       ContainerLayout layout;
                       std::string bytes = CompoundFileBytes(WorkbookStream(BinaryBook{}),
                                                             "Workbook", &layout, true);
                       PutU32(bytes, layout.miniFatAt,
                              0);  // the first small sector leads to itself
                       return bytes;
                   },
                   "кольцо"},
        DamageCase{"directoryChainLoops",
                   [] {
                       return WithLayout([](std::string& b, const ContainerLayout& l) {
                           PutU32(b, l.fatAt + 4 * l.directorySector, l.directorySector);
                       });
                   },
                   "кольцо"},
        DamageCase{"streamLongerThanTheFile",
                   [] {
                       return WithLayout([](std::string& b, const ContainerLayout& l) {
                           PutU32(b, l.streamEntryAt + 0x78, 0xFFFFFF00);
                       });
                   },
                   "длиннее самого файла"},
        DamageCase{"streamLongerThanItsChain",
                   [] {
                       return WithLayout([](std::string& b, const ContainerLayout& l) {
                           PutU32(b, l.streamEntryAt + 0x78, 5000);
                       });
                   },
                   "короче"},
        DamageCase{"truncatedHeader", [] { return CompoundFileBytes("").substr(0, 300); },
                   "заголовок контейнера"},
        DamageCase{"recordLongerThanTheStream",
                   [] { return BookWithCells(U16(kNumberRecord) + U16(0xFFF0) + "abc"); },
                   "запись длиннее потока книги"},
        DamageCase{"sharedTextOutOfRange",
                   [] { return BookWithCells(Record(kLabelSstRecord, Cell(0, 0) + U32(7))); },
                   "текст, которого нет"},
        DamageCase{"textLongerThanItsRecord",
                   [] {
                       return BookWithCells(
                           Record(kLabelRecord, Cell(0, 0) + U16(500) + std::string(1, 0) + "ab"));
                   },
                   "текст обрывается"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace spreadsheet
