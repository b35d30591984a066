// The reader takes worksheet cells of the usual shape straight from the part's bytes and writes
// them into its reply as it goes; everything else goes the general way. Whatever a worksheet
// holds, the reply is the one the general way gives: the same cells, or the same refusal.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "base/value_text.h"
#include "platform/spreadsheet/formats/container/read_only_file.h"
#include "platform/spreadsheet/formats/errors/read_error.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/formats/xlsx/xlsx_package.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

// `firstFormat` is the number format of the first cell style, that of cells without a style.
std::string Workbook(const std::string& sheetData, const std::string& firstFormat = "0") {
    // The shared texts are numbered from 0: index 0 is "05" and index 1 is "Маршрут". A cell with
    // t="s" and value 1 therefore shows "Маршрут", and value 2 points past the end, which is what
    // the NoSuchSharedText case relies on. Changing this list changes what those cases expect.
    return spreadsheet_test::PackXlsx(
        sheetData, "<sst><si><t>05</t></si><si><t>Маршрут</t></si></sst>", firstFormat);
}

// The same worksheet with a namespace declared on every cell: nothing changes for the cells,
// but no cell keeps the usual shape, so each goes the general way.
std::string EveryCellTheGeneralWay(const std::string& sheetData) {
    std::string changed;
    // This scans the bytes and does not parse them. A tag counts as a cell only when white space,
    // "/" or ">" follows "<c", so a longer name such as "<cols" stays as it is, and so do "</c>"
    // and a prefixed "<x:c". A "<c " inside a comment or CDATA section would be altered as well,
    // so the cases must not hold one.
    for (std::size_t i = 0; i < sheetData.size(); ++i) {
        changed += sheetData[i];
        if (sheetData.compare(i, 2, "<c") == 0 && i + 2 < sheetData.size() &&
            std::string_view(" \t\r\n/>").find(sheetData[i + 2]) != std::string_view::npos) {
            // The "<" is already copied, so the rest of the name and the attribute go in here. The
            // extra step below passes over the original "c", and the next turn copies the
            // delimiter: <c r="A1"> becomes <c xmlns:q="urn:q" r="A1">, and <c/> becomes <c
            // xmlns:q="urn:q"/>.
            changed += "c xmlns:q=\"urn:q\"";
            ++i;
        }
    }
    return changed;
}

// The reply for the bytes, decoded; or the refusal's text.
struct Reply {
    // Empty exactly when an exception was caught, and then `refusal` holds its text.
    std::optional<SheetMessage> message;
    std::string refusal;
};

// Takes the bytes through a real file, since the reader is given an opened workbook file. Writing
// that file stays outside the try, so an exception from it leaves this function and is not
// mistaken for a refusal of the workbook.
Reply ReplyFor(const std::string& bytes) {
    testing_support::TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    testing_support::WriteBytes(file, bytes);
    Reply reply;
    try {
        // Opening, reading and decoding share one try: a std::exception from any of the three
        // becomes the refusal, and `message` then stays empty.
        reply.message = DecodeSheetMessage(ReadFirstSheetMessage(OpenWorkbookFile(file)));
    } catch (const std::exception& refusal) {
        reply.refusal = refusal.what();
    }
    return reply;
}

// The refusal without the byte it names: the general way's worksheet is longer.
std::string WithoutPlace(std::string refusal) {
    // The added attribute makes each changed cell tag 16 bytes longer, so a byte number past such
    // a tag differs between the two worksheets although the fault is the same.
    constexpr std::string_view kNear = "около байта ";
    const std::size_t at = refusal.find(kNear);
    if (at == std::string::npos) return refusal;
    const std::size_t digits = at + kNear.size();
    // Only the digits right after the first match go; the words around them stay and are still
    // compared. A text without the phrase comes back whole, and one with no digits after it loses
    // nothing.
    std::size_t end = digits;
    while (end < refusal.size() && refusal[end] >= '0' && refusal[end] <= '9') ++end;
    return refusal.erase(digits, end - digits);
}

// Rows of number cells, the first of each with its reference, values of 1 to 5 digits: the
// cells meet the ends of the scanner's window at every offset.
std::string ManyRows(int rows, int columns) {
    std::string data;
    for (int row = 1; row <= rows; ++row) {
        data += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
                std::to_string(row) + "</v></c>";
        for (int column = 2; column <= columns; ++column) {
            // These cells carry no reference, so their column follows from the cell before. With
            // 2000 rows and 17 columns the largest product is 34000, below the modulus, so the
            // last cell holds exactly 2000 * 17 = 34000, the value its case expects. Values keep
            // to five digits only while row * column stays below 100000.
            data += "<c><v>" + std::to_string((row * column) % 100003) + "</v></c>";
        }
        data += "</row>";
    }
    return data;
}

// What a cell shows in the table.
std::string Shown(const Sheet& sheet, int row, int column) {
    // Rows and columns count from 1 here, as in the cases: B1 is {1, 2}.
    const CellValue value = sheet.Get(row, column);
    switch (value.kind) {
        case CellKind::Number:
            // NumberText gets the number alone and no format, so the "2024-03-01" of the date
            // cases has to arrive as a text already made.
            return base::NumberText(value.number);
        case CellKind::Text:
            // Copied into a string of its own, because `value` ends with this function and a view
            // into it must not outlive it.
            return std::string(value.text.View());
        case CellKind::Boolean:
            return base::BooleanText(value.boolean);
        case CellKind::Empty:
            break;
    }
    // An empty cell and a cell with an empty text look the same here; a case that has to tell them
    // apart needs another check.
    return {};
}

// One worksheet and what must come of it. `name` also becomes part of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct Case {
    const char* name;
    std::string sheetData;
    // The last row and column in use, which need not be the last cell written: in EmptyCells the
    // valueless A1, B1 and C1 do not widen the sheet, so the corner is {2, 1}.
    CellAddress corner;  // of a sheet that comes through; {0, 0} for a refusal
    CellAddress cell;    // a cell whose text is `shown`
    std::string shown;   // or the start of the refusal
    // With "14" here, a cell without a style shows 45352 as 2024-03-01. The default lets the other
    // cases leave this field out.
    std::string firstFormat = "0";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Failure messages then show the case's name instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PlainCellsTest : public testing::TestWithParam<Case> {};

// Reads the worksheet twice, as given and with every cell altered, and checks the first reply
// against the values written in the case before comparing the two. The comparison alone would pass
// if both ways were wrong in the same manner.
TEST_P(PlainCellsTest, ReplyIsWhatTheGeneralWayGives) {
    const Case& c = GetParam();
    const Reply straight = ReplyFor(Workbook(c.sheetData, c.firstFormat));
    const Reply general = ReplyFor(Workbook(EveryCellTheGeneralWay(c.sheetData), c.firstFormat));
    // Rows count from 1, so row 0 can't be a real corner and is free to mark a refusal.
    if (c.corner.row == 0) {
        ASSERT_FALSE(straight.message) << "read";
        // Searching backwards from position 0 can match only at the start, so the result is 0 for
        // a prefix and npos otherwise. An empty `shown` would match any refusal.
        EXPECT_EQ(straight.refusal.rfind(c.shown, 0), 0U) << straight.refusal;
        // If only the general way read the sheet, its refusal would be empty and this would fail.
        EXPECT_EQ(WithoutPlace(straight.refusal), WithoutPlace(general.refusal));
        return;
    }
    // These have to be ASSERTs: the lines below dereference both messages, which must not happen
    // when one is empty.
    ASSERT_TRUE(straight.message) << straight.refusal;
    ASSERT_TRUE(general.message) << general.refusal;
    ASSERT_EQ(straight.message->kind, SheetMessage::Kind::Sheet);
    const Sheet& sheet = *straight.message->book->SheetAt(0);
    EXPECT_EQ(sheet.LastCell(), c.corner);
    EXPECT_EQ(Shown(sheet, c.cell.row, c.cell.column), c.shown);
    // Covers the cells that the case does not name.
    spreadsheet_test::ExpectSameCells(*general.message->book->SheetAt(0), sheet);
}

// Many cases turn on how a cell without a reference is placed. In CellsWithoutReference two cells
// take columns 1 and 2, D2 jumps to 4, the empty <c/> still uses up column 5, and the value 6
// lands in column 6. In BeyondTheColumnsOfTheTable, BXY is 2 * 676 + 24 * 26 + 25 = 2001, so the
// cell after it falls in column 2002 and the sheet is refused.
INSTANTIATE_TEST_SUITE_P(
    Worksheets, PlainCellsTest,
    testing::Values(
        Case{"Numbers",
             R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" s="0" t="n"><v>2.5</v></c>)"
             R"(<c r="C1"><v> -7 </v></c></row>)",
             {1, 3},
             {1, 2},
             "2.5"},
        Case{"CellsWithoutReference",
             R"(<row r="2"><c><v>1</v></c><c><v>2</v></c><c r="D2"><v>4</v></c><c/><c><v>6</v></c>)"
             R"(</row>)",
             {2, 6},
             {2, 6},
             "6"},
        Case{"RowsAndCellsWithoutReference",
             R"(<row><c><v>1</v></c></row><row><c><v>2</v></c><c><v>3</v></c></row>)",
             {2, 2},
             {2, 2},
             "3"},
        Case{"SharedTexts",
             R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v> 0 </v>)"
             R"(</c><c r="C1" t="s"><v>1</v></c></row>)",
             {1, 3},
             {1, 1},
             "Маршрут"},
        Case{"BooleansAndErrors",
             R"(<row r="1"><c r="A1" t="b"><v>1</v></c><c r="B1" t="e"><v>#N/A</v></c></row>)",
             {1, 2},
             {1, 1},
             "True"},
        Case{"InlineTextAndFormula",
             R"(<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c><c r="B1" t="str">)"
             R"(<f>A1</f><v>x</v></c><c r="C1"><f>1/0</f></c><c r="D1"><f>""</f><v></v></c></row>)",
             {1, 4},
             {1, 1},
             "x"},
        Case{"Date",
             R"(<row r="1"><c r="A1" s="1"><v>45352</v></c></row>)",
             {1, 1},
             {1, 1},
             "2024-03-01"},
        Case{"EmptyCells",
             R"(<row r="1"><c r="A1"/><c r="B1"></c><c r="C1"><v></v></c></row>)"
             R"(<row r="2"><c r="A2"><v>9</v></c></row>)",
             {2, 1},
             {2, 1},
             "9"},
        Case{"WhiteSpaceAndLineEnds",
             "<row r=\"1\">\n  <c r=\"A1\">\r\n <v>7</v>\n\t</c>\n<c\nr=\"B1\"\t/>  </row>",
             {1, 1},
             {1, 1},
             "7"},
        Case{"QuotesAndSpacesInTags",
             R"(<row r="1"><c r = 'A1' t='n' ><v>3</v ></c ><c r="B1" t='s'><v>0</v></c></row>)",
             {1, 2},
             {1, 2},
             "05"},
        Case{"CellMetTwice",
             R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1" t="b"><v>0</v></c></row>)",
             {1, 1},
             {1, 1},
             "False"},
        Case{"RowsOutOfOrder",
             R"(<row r="3"><c r="B3"><v>1</v></c></row><row r="1"><c r="A1">)"
             R"(<v>3</v></c></row>)",
             {3, 2},
             {3, 2},
             "1"},
        Case{
            "ReferencesInValueAndAttribute",
            R"(<row r="1"><c r="&#65;1"><v>&#49;2</v></c><c r="B1" t="str"><v>a&amp;b</v></c></row>)",
            {1, 2},
            {1, 2},
            "a&b"},
        Case{"LineEndInText",
             "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\r\nb</v></c></row>",
             {1, 1},
             {1, 1},
             "a\nb"},
        Case{"CellLongerThanAPlainOne",
             "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + std::string(3000, 'x') +
                 "</v></c><c><v>2</v></c></row>",
             {1, 2},
             {1, 1},
             std::string(3000, 'x')},
        Case{"OtherAttributes",
             R"(<row r="1" spans="1:2" ht="15"><c r="A1" cm="1" vm="2" ph="1"><v>4</v></c></row>)",
             {1, 1},
             {1, 1},
             "4"},
        Case{"DuplicateAttribute",
             R"(<row r="1"><c r="A1" r="B1"><v>5</v></c></row>)",
             {1, 2},
             {1, 2},
             "5"},
        Case{"PrefixedCells",
             R"(<row r="1"><x:c xmlns:x="urn:x" r="A1"><x:v>5</x:v></x:c><c r="B1"><v>6</v>)"
             R"(<!-- kept --></c><c r="C1"><![CDATA[]]><v>7</v></c></row>)",
             {1, 3},
             {1, 3},
             "7"},
        Case{"DigitsUpToTheLimitOfAPlainNumber",
             R"(<row r="1"><c><v>123456789012345</v></c><c><v>1234567890123456</v></c>)"
             R"(<c r="C1"><v>0065535</v></c><c><v>65536</v></c></row>)",
             {1, 4},
             {1, 3},
             "65535"},
        Case{"WhiteSpaceBetweenCellsAndOddReferences",
             "<row r=\"1\">\n  <c><v>1</v></c>\n\t<c r=\"c1\"><v>3</v></c>  <c r=\"D1\" ><v>4</v>"
             "</c><c r=\"E1\"><v>5</v></c>\r\n</row>",
             {1, 5},
             {1, 3},
             "3"},
        Case{"CellsWithoutStyleAreDates",
             R"(<row r="1"><c r="A1"><v>45352</v></c><c><v>7</v></c></row>)",
             {1, 2},
             {1, 1},
             "2024-03-01",
             "14"},
        Case{
            "ManyRowsAcrossTheScannersWindow", ManyRows(2000, 17), {2000, 17}, {2000, 17}, "34000"},
        Case{"ReferenceLongerThanAnyCells",
             R"(<row r="1"><c r="AAAAAAAAAAAAAAAAAAAAAAAAAAAAA1"><v>1</v></c></row>)",
             {0, 0},
             {},
             "неверная ссылка на ячейку"},
        Case{"RowZero",
             R"(<row><c r="A0"><v>1</v></c></row>)",
             {0, 0},
             {},
             "неверная ссылка на ячейку"},
        Case{"BeyondTheColumnsOfTheTable",
             R"(<row r="1"><c r="BXY1"><v>1</v></c><c><v>2</v></c></row>)",
             {0, 0},
             {},
             OversizedSheetText(1, 2002)},
        Case{"NotANumber",
             R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>12abc</v></c></row>)",
             {0, 0},
             {},
             "в ячейке B1 не число"},
        Case{"BadReference",
             R"(<row r="1"><c r="1A"><v>1</v></c></row>)",
             {0, 0},
             {},
             "неверная ссылка на ячейку"},
        // Placed by its own reference; the next cell follows it in its row element's row.
        Case{"ReferenceInAnotherRow",
             R"(<row r="1"><c r="A2"><v>1</v></c><c><v>2</v></c></row>)",
             {2, 2},
             {1, 2},
             "2"},
        Case{"BeyondTheTable",
             R"(<row r="2002"><c r="A2002"><v>1</v></c></row>)",
             {0, 0},
             {},
             OversizedSheetText(2002, 1)},
        Case{"NoSuchSharedText",
             R"(<row r="1"><c r="A1" t="s"><v>2</v></c></row>)",
             {0, 0},
             {},
             "ячейка A1 ссылается на текст"},
        Case{"TwoValues",
             R"(<row r="1"><c r="A1"><v>1</v><v>2</v></c></row>)",
             {0, 0},
             {},
             "у ячейки A1 больше одного значения"},
        Case{"WrongEndTag",
             R"(<row r="1"><c r="A1"><v>1</v></x></row>)",
             {0, 0},
             {},
             "файл повреждён"},
        Case{"PartEndsInCell", R"(<row r="1"><c r="A1"><v>1</v>)", {0, 0}, {}, "файл повреждён"},
        Case{"BadEntity",
             R"(<row r="1"><c r="A1"><v>&bad;</v></c></row>)",
             {0, 0},
             {},
             "файл повреждён"}),
    [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
}  // namespace spreadsheet
