// What the workbook writer puts in the file: texts of every kind, numbers, sheet names, the
// format's length limit, and an archive another reader accepts entry by entry.
#include "platform/spreadsheet/formats/xlsx/ooxml_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/gtest_printers.h"
#include "support/other_programs.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using testing_support::CommandOutput;
using testing_support::PythonWith;
using testing_support::TemporaryFolder;

struct TextCase {
    std::string name;
    std::string written;
    std::string readBack;
};

class TextRoundTripTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextRoundTripTest, ComesBackAsWritten) {
    const TextCase& c = GetParam();
    TemporaryFolder folder;
    Workbook book("Книга1");
    Sheet& sheet = book.AddSheet("Лист1");
    sheet.SetText(1, 1, "before");
    sheet.SetText(2, 3, c.written);
    sheet.SetText(3, 2, "after");
    WriteWorkbookFile(book, folder.Path() / "book.xlsx");

    const auto read = ReadWorkbookFile(folder.Path() / "book.xlsx");
    const Sheet& back = *read->SheetAt(0);
    EXPECT_EQ(back.Get(2, 3).text, c.readBack);
    EXPECT_EQ(back.Get(1, 1).text, "before");
    EXPECT_EQ(back.Get(3, 2).text, "after");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRoundTripTest,
    testing::Values(TextCase{"MarkupCharacters", "a & b < c > d \"q\" 'a'",
                             "a & b < c > d \"q\" 'a'"},
                    TextCase{"EntityLookalike", "&amp; &lt;", "&amp; &lt;"},
                    TextCase{"SpacesAtBothEnds", "  two spaces  ", "  two spaces  "},
                    TextCase{"LineBreakAndTab", "one\ntwo\tthree", "one\ntwo\tthree"},
                    TextCase{"Cyrillic", "Маршрут 1->3->4", "Маршрут 1->3->4"},
                    TextCase{"BeyondTheBasicPlane", "\xF0\x9F\x98\x80 and \xF0\x90\x8D\x88",
                             "\xF0\x9F\x98\x80 and \xF0\x90\x8D\x88"},
                    TextCase{"LeadingZero", "05", "05"},
                    TextCase{"InvalidBytesBecomeReplacementCharacters", "a\xFF\xC3(b\xED\xA0\x80",
                             "a\xEF\xBF\xBD\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    TextCase{"ControlCharacters", std::string("\x01a\0b\x1F\x0B\x7F", 7),
                             std::string("\x01a\0b\x1F\x0B\x7F", 7)},
                    TextCase{"CarriageReturnsAndTabsAtTheEnds", "\r\n\tx\r", "\r\n\tx\r"},
                    TextCase{"EscapeLookalikes", "_x0041_ _x005F_x0009_ _x00e9__x0041",
                             "_x0041_ _x005F_x0009_ _x00e9__x0041"},
                    TextCase{"CharactersXmlCannotCarry", "a\xEF\xBF\xBE\xEF\xBF\xBF",
                             "a\xEF\xBF\xBE\xEF\xBF\xBF"}),
    [](const auto& param) { return param.param.name; });

TEST(OoxmlWriterTest, NumbersComeBackExactlyAndSheetNamesAsGiven) {
    const std::vector<double> numbers = {0,
                                         -3,
                                         2.25,
                                         0.1,
                                         -1e-7,
                                         1e20,
                                         1e15,
                                         999999999999999,
                                         -123456789012345,
                                         9007199254740993.0,
                                         1.0 / 3};
    TemporaryFolder folder;
    Workbook book("Книга1");
    Sheet& first = book.AddSheet("A & B's <list> \"x\"");
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        first.SetNumber(static_cast<int>(i) + 1, 2, numbers[i]);
    }
    first.SetBoolean(1, 1, true);
    first.SetBoolean(2, 1, false);
    // The far corner of the largest sheet the reader takes.
    book.AddSheet("Второй").SetNumber(2001, 2001, 7);
    WriteWorkbookFile(book, folder.Path() / "book.xlsx");

    const auto read = ReadWorkbookFile(folder.Path() / "book.xlsx");
    ASSERT_EQ(read->SheetCount(), 2);
    const Sheet& back = *read->SheetAt(0);
    EXPECT_EQ(back.Name(), "A & B's <list> \"x\"");
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const CellValue value = back.Get(static_cast<int>(i) + 1, 2);
        EXPECT_EQ(value.kind, CellKind::Number) << numbers[i];
        EXPECT_EQ(value.number, numbers[i]);
    }
    EXPECT_EQ(back.Get(1, 1).kind, CellKind::Boolean);
    EXPECT_TRUE(back.Get(1, 1).boolean);
    EXPECT_FALSE(back.Get(2, 1).boolean);
    EXPECT_EQ(read->SheetAt(1)->Name(), "Второй");
    EXPECT_EQ(read->SheetAt(1)->Get(2001, 2001).number, 7);
}

struct LengthCase {
    std::string name;
    std::string text;
    bool fits;
};

class TextLengthTest : public testing::TestWithParam<LengthCase> {};

// The limit counts characters as the format does (two for one beyond the basic plane), not
// bytes.
TEST_P(TextLengthTest, TheFormatsLimitIsCountedInItsOwnUnits) {
    const LengthCase& c = GetParam();
    TemporaryFolder folder;
    Workbook book("Книга1");
    book.AddSheet("Лист1").SetText(4, 3, c.text);
    std::string failure;
    try {
        WriteWorkbookFile(book, folder.Path() / "book.xlsx");
    } catch (const WorkbookFileError& e) {
        failure = e.what();
    }
    if (c.fits) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(ReadWorkbookFile(folder.Path() / "book.xlsx")->SheetAt(0)->Get(4, 3).text,
                  c.text);
    } else {
        EXPECT_NE(failure.find("в ячейке C4 текст длиннее 32767 знаков UTF-16 (эмодзи "
                               "и другие знаки вне основной плоскости Юникода считаются за два)"),
                  std::string::npos)
            << failure;
    }
}

std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TextLengthTest,
    testing::Values(LengthCase{"AsciiAtTheLimit", Repeat("x", 32767), true},
                    LengthCase{"AsciiOverTheLimit", Repeat("x", 32768), false},
                    LengthCase{"CyrillicUnderTheLimitInMoreBytes", Repeat("ж", 30000), true},
                    LengthCase{"CyrillicOverTheLimit", Repeat("ж", 32768), false},
                    LengthCase{"BeyondThePlaneCountsTwice", Repeat("\xF0\x9F\x98\x80", 16384),
                               false}),
    [](const auto& param) { return param.param.name; });

// Other readers see what the format says, not just this reader: characters XML cannot carry
// and lookalikes of the escapes are written escaped.
TEST(OoxmlWriterTest, TextsAreEscapedAsTheFormatDefines) {
    TemporaryFolder folder;
    Workbook book("Книга1");
    book.AddSheet("Лист1").SetText(1, 1, std::string("a\x01\0_x0041_\tb\r\n\xEF\xBF\xBF_x", 19));
    const auto file = folder.Path() / "book.xlsx";
    WriteWorkbookFile(book, file);
    const auto strings = ZipArchive(file).ReadAll("xl/sharedStrings.xml", 1u << 20);
    ASSERT_TRUE(strings.has_value());
    EXPECT_NE(strings->find("<t>a_x0001__x0000__x005F_x0041_\tb&#13;\n_xFFFF__x</t>"),
              std::string::npos)
        << *strings;
}

TEST(OoxmlWriterTest, CellNamesAsTheSheetShowsThem) {
    const std::vector<std::pair<std::pair<int, int>, std::string>> cases = {
        {{1, 1}, "A1"},
        {{2, 26}, "Z2"},
        {{3, 27}, "AA3"},
        {{10, 52}, "AZ10"},
        {{1, 702}, "ZZ1"},
        {{1, 703}, "AAA1"},
        {{2001, 2001}, "BXY2001"},
        {{kMaxRows, kMaxColumns}, "XFD1048576"}};
    for (const auto& [cell, name] : cases) EXPECT_EQ(CellName(cell.first, cell.second), name);
}

// Every cell names its place, whether or not it follows the cell before: readers that do not
// count on from the cell before (Gnumeric among them) would put it elsewhere or drop it. This
// reader and another put every cell back where it was.
TEST(OoxmlWriterTest, EveryCellNamesItsPlace) {
    TemporaryFolder folder;
    Workbook book("Книга1");
    Sheet& sheet = book.AddSheet("Лист1");
    const std::vector<CellAddress> cells = {{2, 1},  {2, 2},    {2, 3},    {2, 5},    {2, 6},
                                            {4, 3},  {4, 4},    {7, 1},    {9, 26},   {9, 27},
                                            {9, 28}, {9, 2001}, {12, 702}, {12, 703}, {2001, 2001}};
    for (const CellAddress& cell : cells) {
        sheet.SetNumber(cell.row, cell.column, cell.row * 10000 + cell.column);
    }
    sheet.SetText(4, 5, "текст");  // the other kinds carry their type after the reference
    sheet.SetBoolean(4, 6, true);
    sheet.SetNumber(4, 7, std::nan(""));
    // The sheet's far corner: the longest letters and row digits a reference has.
    Workbook corner("Книга1");
    corner.AddSheet("Лист1").SetNumber(kMaxRows, kMaxColumns, 1);
    for (const Workbook* written : {&book, &corner}) {
        const auto file = folder.Path() / (written == &book ? "book.xlsx" : "corner.xlsx");
        WriteWorkbookFile(*written, file);
        const auto xml = ZipArchive(file).ReadAll("xl/worksheets/sheet1.xml", 1u << 20);
        ASSERT_TRUE(xml.has_value());

        // Every cell element in order, with the row element around it.
        std::vector<std::string> named;
        constexpr std::string_view kRow = "<row r=\"";
        constexpr std::string_view kCell = "<c r=\"";
        for (std::size_t at = xml->find(kRow); at != std::string::npos; at = xml->find(kRow, at)) {
            at += kRow.size();
            const std::string row = xml->substr(at, xml->find('"', at) - at);
            const std::size_t rowEnd = xml->find("</row>", at);
            ASSERT_NE(rowEnd, std::string::npos);
            for (std::size_t cell = xml->find("<c", at); cell < rowEnd;
                 cell = xml->find("<c", cell + 1)) {
                if (xml->compare(cell, kCell.size(), kCell) != 0) {
                    ADD_FAILURE() << "a cell without its reference in row " << row << ": "
                                  << xml->substr(cell, 40);
                    continue;
                }
                const std::size_t from = cell + kCell.size();
                const std::string name = xml->substr(from, xml->find('"', from) - from);
                const std::size_t digits = name.find_first_of("0123456789");
                EXPECT_EQ(name.substr(digits), row) << "a cell named in another row: " << name;
                named.push_back(name);
            }
            at = rowEnd;
        }
        std::vector<std::string> expected;
        for (int row = 1; row <= written->SheetAt(0)->LastCell().row; ++row) {
            written->SheetAt(0)->ForEachCellInRow(row, [&](int column, const CellValue&) {
                expected.push_back(CellName(row, column));
            });
        }
        ASSERT_GT(expected.size(), 0u);
        EXPECT_EQ(named, expected);
    }
    {
        const auto xml =
            ZipArchive(folder.Path() / "book.xlsx").ReadAll("xl/worksheets/sheet1.xml", 1u << 20);
        ASSERT_TRUE(xml.has_value());
        EXPECT_NE(xml->find("<row r=\"4\"><c r=\"C4\"><v>40003</v></c><c r=\"D4\"><v>40004</v>"
                            "</c><c r=\"E4\" t=\"s\"><v>0</v></c><c r=\"F4\" t=\"b\"><v>1</v>"
                            "</c><c r=\"G4\" t=\"e\"><v>#NUM!</v></c></row>"),
                  std::string::npos)
            << *xml;
        const auto far =
            ZipArchive(folder.Path() / "corner.xlsx").ReadAll("xl/worksheets/sheet1.xml", 1u << 20);
        ASSERT_TRUE(far.has_value());
        EXPECT_NE(far->find("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"),
                  std::string::npos)
            << *far;
    }

    const auto file = folder.Path() / "book.xlsx";
    const auto read = ReadWorkbookFile(file);
    const Sheet& back = *read->SheetAt(0);
    for (const CellAddress& cell : cells) {
        EXPECT_EQ(back.Get(cell.row, cell.column).number, cell.row * 10000 + cell.column)
            << CellName(cell.row, cell.column);
        // Nothing slid one column on: the next cell is empty unless one was written there.
        const CellAddress next{cell.row, cell.column + 1};
        const bool written = std::count(cells.begin(), cells.end(), next) > 0 ||
                             next == CellAddress{4, 5} || next == CellAddress{4, 6} ||
                             next == CellAddress{4, 7};
        if (!written && next.column <= 2001) {
            EXPECT_EQ(back.Get(next.row, next.column).kind, CellKind::Empty)
                << CellName(next.row, next.column);
        }
    }
    EXPECT_EQ(back.Get(4, 5).text, "текст");
    EXPECT_TRUE(back.Get(4, 6).boolean);
    EXPECT_EQ(back.Get(2, 4).kind, CellKind::Empty);
    EXPECT_EQ(back.LastCell(), (CellAddress{2001, 2001}));

    const std::string python = PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";
    // Warnings are errors: openpyxl warns, for one, about a workbook without a default style.
    const std::string script =
        "import openpyxl, sys\n"
        "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "for row in list(sheet.iter_rows(max_row=12)) + [sheet[2001]]:\n"
        "    for c in row:\n"
        "        if c.value is not None: print(c.coordinate, repr(c.value))\n";
    std::string expected;
    for (const char* line :
         {"A2 20001", "B2 20002", "C2 20003", "E2 20005", "F2 20006", "C4 40003", "D4 40004",
          "E4 'текст'", "F4 True", "G4 '#NUM!'", "A7 70001", "Z9 90026", "AA9 90027", "AB9 90028",
          "BXY9 92001", "ZZ12 120702", "AAA12 120703", "BXY2001 20012001"}) {
        expected += std::string(line) + "\n";
    }
    EXPECT_EQ(CommandOutput(python + " -W error -c \"" + script + "\" " + file.string() + " 2>&1"),
              expected);
}

// Every kind of cell, as Gnumeric reads it: its converter makes CSV of the sheet, which must be
// the table as written, each value in its place, empty cells empty.
struct GnumericCase {
    std::string name;
    std::variant<double, std::string, bool> value;
    std::string csv;  // the field in Gnumeric's CSV
};

TEST(OoxmlWriterTest, GnumericReadsEveryKindOfCellInItsPlace) {
    const std::vector<GnumericCase> cases = {
        {"Zero", 0.0, "0"},
        {"NegativeZero", -0.0, "0"},
        {"Negative", -3.0, "-3"},
        {"Fraction", 2.25, "2.25"},
        {"TenthNotExact", 0.1, "0.1"},
        {"Third", 1.0 / 3, "0.3333333333333333"},
        {"Small", -1e-7, "-1e-07"},
        {"Smallest", 5e-324, "5e-324"},
        {"LongWholeNumber", 999999999999999.0, "999999999999999"},
        {"NegativeLongWholeNumber", -123456789012345.0, "-123456789012345"},
        {"WholeNumberPastPlainDecimal", 12345678901234567.0, "12345678901234568"},
        {"Huge", 1e20, "100000000000000000000"},
        {"Largest", 1e308, "1e+308"},
        {"NotANumber", std::nan(""), "#NUM!"},
        {"Text", std::string("abc"), "abc"},
        {"Cyrillic", std::string("Маршрут 1->3->4"), "\"Маршрут 1->3->4\""},
        {"Comma", std::string("a, b"), "\"a, b\""},
        {"Quotes", std::string("say \"x\""), "\"say \"\"x\"\"\""},
        {"LineBreak", std::string("two\nlines"), "\"two\nlines\""},
        {"LeadingZero", std::string("05"), "05"},
        {"NumberAsText", std::string("2.50"), "2.50"},
        {"FormulaLookalike", std::string("=1+1"), "=1+1"},
        {"Markup", std::string("<a>&amp;"), "<a>&amp;"},
        {"True", true, "TRUE"},
        {"False", false, "FALSE"},
    };
    // The cases down column B from row 2, each row with a number in column D after an empty
    // column; column A below its first cell, column C and two rows before the last are empty;
    // the last row has one cell far right. The converter writes the sheet from its first cell
    // in use to its last, here from A1.
    constexpr int kFarColumn = 30;
    TemporaryFolder folder;
    Workbook book("Книга1");
    Sheet& sheet = book.AddSheet("Лист1");
    std::vector<std::vector<std::string>> fields(cases.size() + 4,
                                                 std::vector<std::string>(kFarColumn));
    sheet.SetText(1, 1, "first");
    fields[0][0] = "first";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int row = static_cast<int>(i) + 2;
        const GnumericCase& c = cases[i];
        if (const auto* number = std::get_if<double>(&c.value)) {
            sheet.SetNumber(row, 2, *number);
        } else if (const auto* text = std::get_if<std::string>(&c.value)) {
            sheet.SetText(row, 2, *text);
        } else {
            sheet.SetBoolean(row, 2, std::get<bool>(c.value));
        }
        sheet.SetNumber(row, 4, row);
        fields[i + 1][1] = c.csv;
        fields[i + 1][3] = std::to_string(row);
    }
    sheet.SetNumber(static_cast<int>(fields.size()), kFarColumn, 7);
    fields.back().back() = "7";
    const auto file = folder.Path() / "MyExcelFile.xls";
    WriteWorkbookFile(book, file);

    const auto gnumeric = testing_support::GnumericCsvOf(file);
    if (!gnumeric.converter) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
    EXPECT_EQ(gnumeric.messages, "");
    std::string expected;
    for (const auto& row : fields) {
        for (std::size_t c = 0; c < row.size(); ++c) expected += (c > 0 ? "," : "") + row[c];
        expected += "\n";
    }
    const auto got = testing_support::CsvFields(gnumeric.csv);
    const auto want = testing_support::CsvFields(expected);
    ASSERT_EQ(got.size(), want.size()) << gnumeric.csv;
    for (std::size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(got[r].size(), want[r].size()) << "row " << r + 1 << "\n" << gnumeric.csv;
        for (std::size_t c = 0; c < want[r].size(); ++c) {
            EXPECT_TRUE(testing_support::SameCsvField(got[r][c], want[r][c]))
                << "row " << r + 1 << ", column " << c + 1 << ": " << got[r][c] << " for "
                << want[r][c];
        }
    }
}

// The Debian interpreter, where python3 is, before whatever else is on the path.
// Another reader checks every entry against its checksum and sizes.
TEST(OoxmlWriterTest, EveryArchiveEntryPassesAnotherReadersCheck) {
    const std::string python = PythonWith();
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    TemporaryFolder folder;
    Workbook book("Книга1");
    Sheet& sheet = book.AddSheet("Лист1");
    for (int r = 1; r <= 400; ++r) {
        for (int c = 1; c <= 400; ++c) sheet.SetNumber(r, c, (r * 7919 + c * 104729) % 997);
    }
    sheet.SetText(5, 5, "текст");
    const auto file = folder.Path() / "book.xlsx";
    WriteWorkbookFile(book, file);

    const std::string command =
        python +
        " -c \"import zipfile, sys; z = zipfile.ZipFile(sys.argv[1]); "
        "print(z.testzip(), sorted(i.filename + ':' + str(i.compress_type) for i in "
        "z.infolist()))\" " +
        file.string();
    EXPECT_EQ(CommandOutput(command),
              "None ['[Content_Types].xml:8', '_rels/.rels:8', 'xl/_rels/workbook.xml.rels:8', "
              "'xl/sharedStrings.xml:8', 'xl/styles.xml:8', 'xl/workbook.xml:8', "
              "'xl/worksheets/sheet1.xml:8']\n");
}

}  // namespace
}  // namespace spreadsheet
