// Cells whose text is longer than the XML scanner holds at once, or crosses the end of what it
// holds: reading the text moves the scanner's bytes, and the cell must still get the kind, value
// and style its start tag gave. Under AddressSanitizer any view of those bytes kept across the
// text is reported.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/formats/ods/ods_package.h"
#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/formats/xlsx/xlsx_package.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::Load;
using spreadsheet_test::PackOds;
using spreadsheet_test::PackXlsx;

// Longer than the scanner's first window (256 KiB), so that it grows while the text is read.
const std::string kLong = std::string(300 * 1024, 'x') + "end";
// White space before a cell with a short text, so that the text starts just before the end of
// the scanner's first window and ends after it (the part's opening tags take about 500 bytes).
const std::string kFiller(256 * 1024 - 660, ' ');
// With the part's opening tags counted at about 500 bytes, kFiller (262144 - 660 = 261484 bytes)
// puts the start of this text roughly 160 bytes before the window's end, so 1000 characters carry
// it well past. A shorter text, or much longer opening tags, would stop these cases from crossing
// the boundary.
const std::string kShortText(1000, 'y');

// Each field is compared for each cell, so the ones that do not belong to the kind must hold the
// defaults an unused field reads back as: 0, an empty text and false.
struct ExpectedCell {
    int column;
    CellKind kind;
    double number;
    std::string text;
    bool boolean;
};

// The empty text is part of the expectation: a number cell with a 300 KiB paragraph must not hand
// that paragraph back as its text.
ExpectedCell Number(int column, double value) {
    return {column, CellKind::Number, value, "", false};
}
ExpectedCell Text(int column, std::string value) {
    return {column, CellKind::Text, 0, std::move(value), false};
}
ExpectedCell Boolean(int column, bool value) { return {column, CellKind::Boolean, 0, "", value}; }

// One workbook and the cells expected in a single row of its first sheet. List the cells from left
// to right, since the test takes the last one as the sheet's last cell.
struct LongTextCase {
    const char* name;
    std::string file;  // the bytes
    const char* fileName;
    // Counted from 1, like the columns; the sheet index passed to SheetAt counts from 0.
    int row;
    std::vector<ExpectedCell> cells;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LongTextCase. Without it a failure would dump the raw bytes of the struct instead of the case's
// name.
void PrintTo(const LongTextCase& c, std::ostream* out) { *out << c.name; }

// No cell here is repeated or skipped, so the order of the cells in the string gives their
// columns, starting at 1.
std::string OdsRow(const std::string& cells) {
    return PackOds("<t:table t:name=\"a\"><t:table-row>" + cells + "</t:table-row></t:table>");
}
// The attributes come as raw text so that a case can choose their order: the type may be the first
// thing in the start tag or the last, right before the long text.
std::string OdsCell(const std::string& attributes, const std::string& text) {
    return "<t:table-cell " + attributes + "><text:p>" + text + "</text:p></t:table-cell>";
}
// A short cell next to the long one. When it follows, it shows that the scanner resumes at the
// right byte after its window has grown or moved.
const std::string kFloatAfter =
    "<t:table-cell office:value-type=\"float\" office:value=\"5\"><text:p>5</text:p>"
    "</t:table-cell>";

// The cases vary three things: the format, whether the text outgrows the window or merely crosses
// its end, and where the type stands among the attributes. Keep a type-first and a type-last case
// when editing, because they leave the remembered attributes at different places in the window.
std::vector<LongTextCase> Cases() {
    // Some cells must ignore the long text altogether: a date gives "2024-03-01" and a string
    // value gives "kept". The error cell does the reverse, showing its paragraph instead of its
    // stored 0. In the shared texts, A1 uses index 1, whose two runs join into "a" + kLong, while
    // B1 uses index 0 and names its type before its reference.
    return {
        {"OdsStringCell",
         OdsRow(OdsCell("t:style-name=\"ce1\" office:value-type=\"string\"", kLong) + kFloatAfter),
         "book.ods",
         1,
         {Text(1, kLong), Number(2, 5)}},
        {"OdsNumberWithItsTypeFirst",
         OdsRow(OdsCell("office:value-type=\"float\" office:value=\"42\" t:style-name=\"ce1\"",
                        kLong) +
                kFloatAfter),
         "book.ods",
         1,
         {Number(1, 42), Number(2, 5)}},
        {"OdsNumberWithItsTypeLast",
         OdsRow(kFloatAfter +
                OdsCell("office:value=\"7\" t:style-name=\"ce1\" office:value-type=\"percentage\"",
                        kLong)),
         "book.ods",
         1,
         {Number(1, 5), Number(2, 7)}},
        {"OdsBoolean",
         OdsRow(OdsCell("office:boolean-value=\"true\" office:value-type=\"boolean\"", kLong)),
         "book.ods",
         1,
         {Boolean(1, true)}},
        {"OdsErrorShowsItsText",
         OdsRow(OdsCell("office:value-type=\"float\" office:value=\"0\" "
                        "calcext:value-type=\"error\"",
                        kLong)),
         "book.ods",
         1,
         {Text(1, kLong)}},
        {"OdsDateWithItsStyleAfter",
         OdsRow(OdsCell("office:value-type=\"date\" office:date-value=\"2024-03-01\" "
                        "t:style-name=\"ce2\"",
                        kLong)),
         "book.ods",
         1,
         {Text(1, "2024-03-01")}},
        {"OdsStringValueOverItsParagraph",
         OdsRow(OdsCell("office:string-value=\"kept\" office:value-type=\"string\"", kLong)),
         "book.ods",
         1,
         {Text(1, "kept")}},
        {"OdsTextAcrossTheWindowsEnd",
         OdsRow(kFiller + OdsCell("office:value-type=\"float\" office:value=\"9\"", kShortText) +
                kFloatAfter),
         "book.ods",
         1,
         {Number(1, 9), Number(2, 5)}},
        {"XlsxInlineText",
         PackXlsx("<row r=\"1\"><c r=\"A1\" s=\"0\" t=\"inlineStr\"><is><t>" + kLong +
                  "</t></is></c><c r=\"B1\"><v>5</v></c></row>"),
         "book.xlsx",
         1,
         {Text(1, kLong), Number(2, 5)}},
        {"XlsxInlineTextWithItsTypeFirst",
         PackXlsx("<row r=\"2\"><c t=\"inlineStr\" r=\"C2\"><is><t>" + kLong +
                  "</t></is></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>"),
         "book.xlsx",
         2,
         {Text(3, kLong), Boolean(4, true)}},
        {"XlsxFormulaText",
         PackXlsx("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>REPT(\"x\",1)</f><v>" + kLong +
                  "</v></c><c r=\"B1\"><v>2</v></c></row>"),
         "book.xlsx",
         1,
         {Text(1, kLong), Number(2, 2)}},
        {"XlsxTextAcrossTheWindowsEnd",
         PackXlsx("<row r=\"1\">" + kFiller + "<c r=\"A1\" s=\"0\" t=\"inlineStr\"><is><t>" +
                  kShortText + "</t></is></c><c r=\"B1\"><v>5</v></c></row>"),
         "book.xlsx",
         1,
         {Text(1, kShortText), Number(2, 5)}},
        {"XlsxSharedTexts",
         PackXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c t=\"s\" r=\"B1\"><v>0</v></c>"
                  "<c r=\"C1\" t=\"s\"><v>2</v></c></row>",
                  "<sst><si><t>" + kLong + "</t></si><si><r><t>a</t></r><r><t>" + kLong +
                      "</t></r></si><si><t>short</t></si></sst>"),
         "book.xlsx",
         1,
         {Text(1, "a" + kLong), Text(2, kLong), Text(3, "short")}},
    };
}

class LongCellTextTest : public testing::TestWithParam<LongTextCase> {};

TEST_P(LongCellTextTest, CellKeepsWhatItsStartTagGave) {
    const LongTextCase& c = GetParam();
    const auto book = Load(c.file, c.fileName);
    const Sheet& sheet = *book->SheetAt(0);
    // Also catches stray cells: a long text wrongly split in two would push the last cell further
    // right.
    EXPECT_EQ(sheet.LastCell(), (CellAddress{c.row, c.cells.back().column}));
    for (const ExpectedCell& want : c.cells) {
        const CellValue got = sheet.Get(c.row, want.column);
        EXPECT_EQ(got.kind, want.kind) << want.column;
        // Exact comparison is fine here, as the numbers used are small integers that a double
        // holds exactly.
        EXPECT_EQ(got.number, want.number) << want.column;
        EXPECT_EQ(got.boolean, want.boolean) << want.column;
        // The sizes are compared first because they print briefly and tell a cut or doubled text
        // from one with wrong characters.
        EXPECT_EQ(got.text.size(), want.text.size()) << want.column;
        EXPECT_TRUE(got.text == want.text) << want.column;  // not printed: it may be 300 KiB
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, LongCellTextTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LongTextCase>& param) {
                             // gtest accepts only letters, digits and underscores in these names
                             // and needs them unique within the suite.
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace spreadsheet
