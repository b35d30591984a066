// Workbooks as other programs write them, within their format's rules or just past them: each
// loads as those programs read it back, or ends in a clear Russian error.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_builder.h"
#include "platform/spreadsheet/formats/reader/workbook_file_reader.h"
#include "platform/spreadsheet/formats/xml/utf16_bytes.h"
#include "support/file_bytes.h"
#include "support/gtest_printers.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::BuildZip;
using spreadsheet_test::Utf16BytesOfUtf8;
using spreadsheet_test::ZipPart;
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

const std::string kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kPackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// Used in two ways: as the namespace of the r:id attribute in the workbook part, and as the
// beginning of each relationship's type.
const std::string kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Each inner list must hold three strings: the id, the last segment of the type, and the target.
// For example {"rId1", "worksheet", "worksheets/sheet1.xml"} gets a type ending in
// "/relationships/worksheet". Nothing is escaped, so the strings must already be valid inside an
// attribute.
std::string Relationships(const std::vector<std::vector<std::string>>& list) {
    std::string xml = "<Relationships xmlns=\"" + kPackageRelsNs + "\">";
    for (const auto& r : list) {
        xml += "<Relationship Id=\"" + r[0] + "\" Type=\"" + kRelsNs + "/" + r[1] + "\" Target=\"" +
               r[2] + "\"/>";
    }
    return xml + "</Relationships>";
}

// The only sheet refers to rId1, so the relationships packed next to this part must give that id
// to the worksheet.
std::string WorkbookXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + kMainNs +
           "\" xmlns:r=\"" + kRelsNs +
           "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The rows go in as raw XML, which lets a case write markup that breaks the format's rules.
std::string SheetXml(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMainNs +
           "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

std::string StringsXml(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + kMainNs + "\">" + items +
           "</sst>";
}

// The parts of a one-sheet workbook where the usual writers put them.
std::vector<ZipPart> XlsxParts(const std::string& rows, const std::string& strings = "") {
    // A target without a leading slash is relative to the folder of the part it belongs to, so
    // "worksheets/sheet1.xml" here means xl/worksheets/sheet1.xml. The order of the parts matters
    // to the UTF-16 case, which picks the byte order by a part's index.
    return {
        {"_rels/.rels", Relationships({{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml", WorkbookXml()},
        {"xl/_rels/workbook.xml.rels",
         Relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                        {"rId2", "sharedStrings", "sharedStrings.xml"}})},
        {"xl/worksheets/sheet1.xml", SheetXml(rows)},
        {"xl/sharedStrings.xml", StringsXml(strings)},
    };
}

std::string Xlsx(const std::string& rows, const std::string& strings = "") {
    return BuildZip(XlsxParts(rows, strings));
}

// Every XML part of the workbook re-encoded by `encode`.
std::string XlsxEncoded(const std::string& rows, const std::string& strings,
                        const std::function<std::string(const std::string&, std::size_t)>& encode) {
    std::vector<ZipPart> parts = XlsxParts(rows, strings);
    // The index goes along so that an encoder can treat the parts differently. Names in the
    // package stay as they are; only the contents change.
    for (std::size_t i = 0; i < parts.size(); ++i) parts[i].data = encode(parts[i].data, i);
    return BuildZip(parts);
}

// Just the opening tag: OdsTable adds the closing one. Cases that test where namespaces are
// declared write their own root instead.
const std::string kOdsRoot =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\">";

// The mimetype entry goes first, where the OpenDocument package rules want it.
std::string Ods(const std::string& content) {
    return BuildZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                     {"content.xml", content}});
}

std::string OdsTable(const std::string& rows) {
    return Ods(kOdsRoot + "<office:body><office:spreadsheet><table:table table:name=\"a\">" + rows +
               "</table:table></office:spreadsheet></office:body></office:document-content>");
}

// A cell to look up and what it must give. Text and number are both compared whatever the kind, so
// a number cell expects an empty text and a text cell expects the default number 0.
struct Expected {
    int row;
    int column;
    CellKind kind;
    std::string text;  // for texts
    double number = 0;
};

struct LoadedCase {
    const char* name;
    // A function rather than ready bytes, so the workbook is built when its test runs, not when
    // the table of cases is set up.
    std::function<std::string()> bytes;
    const char* fileName;
    std::vector<Expected> cells;
};

class ForeignWorkbookTest : public testing::TestWithParam<LoadedCase> {};

// Goes through a real file and ReadWorkbookFile, as opposed to parsing a part directly. Only the
// listed cells are compared; a case that must prove a cell absent has to list it as Empty.
TEST_P(ForeignWorkbookTest, LoadsAsItsWriterMeantIt) {
    TemporaryFolder folder;
    const auto file = folder.Path() / GetParam().fileName;
    WriteBytes(file, GetParam().bytes());
    const auto book = ReadWorkbookFile(file);
    // Fatal on failure, since the next line dereferences the first sheet.
    ASSERT_GE(book->SheetCount(), 1);
    const Sheet& sheet = *book->SheetAt(0);
    for (const Expected& cell : GetParam().cells) {
        const CellValue got = sheet.Get(cell.row, cell.column);
        // The position is added to the message because one case checks several cells; row 1,
        // column 2 prints as R1C2.
        EXPECT_EQ(got.kind, cell.kind) << "R" << cell.row << "C" << cell.column;
        EXPECT_EQ(got.text, cell.text) << "R" << cell.row << "C" << cell.column;
        EXPECT_EQ(got.number, cell.number) << "R" << cell.row << "C" << cell.column;
    }
}

// In order: a tab; an escaped underscore (_x005F_), whose result "_x0041_" must not be decoded a
// second time into "A"; two adjacent escapes with hex digits in either case; a control character
// in one run and a surrogate pair in the next, which together make one character; and four near
// misses that stay as written, having too few digits, digits that are not hex, a capital X, or no
// closing underscore.
const std::string kEscapedTexts =
    "<si><t>a_x0009_b</t></si>"
    "<si><t>_x005F_x0041_</t></si>"
    "<si><t>_x000d__x000A_</t></si>"
    "<si><r><t>x_x0001_</t></r><r><t xml:space=\"preserve\"> _xD83D__xDE00_</t></r></si>"
    "<si><t>_x41_ _xZZZZ_ _X0041_ _x0041</t></si>";

const LoadedCase kLoaded[] = {
    {"XlsxEscapesInSharedTexts",
     [] {
         // The shared string indexes 0 to 4 pick the items of kEscapedTexts in order, one for each
         // column.
         return Xlsx(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
             "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
             "<c r=\"E1\" t=\"s\"><v>4</v></c></row>",
             kEscapedTexts);
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "a\tb"},
      {1, 2, CellKind::Text, "_x0041_"},
      {1, 3, CellKind::Text, "\r\n"},
      {1, 4, CellKind::Text, "x\x01 \xF0\x9F\x98\x80"},
      {1, 5, CellKind::Text, "_x41_ _xZZZZ_ _X0041_ _x0041"}}},
    {"XlsxEscapesInInlineTextsAndFormulaResults",
     [] {
         // In B1 an XML comment splits the escape into "_x00" and "41_". The pieces have to be
         // joined before escapes are decoded, otherwise neither half is recognized and the cell
         // does not become "A".
         return Xlsx(
             "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>tab_x0009_</t></is></c>"
             "<c r=\"B1\" t=\"inlineStr\"><is><t>_x00<!-- split -->41_</t></is></c>"
             "<c r=\"C1\" t=\"str\"><f>A1</f><v>1_x000A_2</v></c></row>");
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "tab\t"},
      {1, 2, CellKind::Text, "A"},
      {1, 3, CellKind::Text, "1\n2"}}},
    {"XlsxByteOrderMarkAtTheStartOfEveryPart",
     [] {
         // The three bytes go before everything else in each part, including the relationship
         // parts, which have no XML declaration.
         return XlsxEncoded(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "<si><t>Путь</t></si>",
             [](const std::string& xml, std::size_t) { return "\xEF\xBB\xBF" + xml; });
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "Путь"}}},
    {"XlsxPartsInUtf16",
     [] {
         // The declarations inside the re-encoded parts still say UTF-8, so the reader cannot go
         // by them and has to tell the encoding from the bytes. The emoji needs two UTF-16 units,
         // which must come back as one four-byte UTF-8 character.
         return XlsxEncoded(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c></row>",
             "<si><t>Путь \xF0\x9F\x98\x80</t></si>", [](const std::string& xml, std::size_t i) {
                 // Parts 0, 2 and 4 get one byte order, 1 and 3 the other. The sheet (3) and the
                 // shared strings (4) therefore differ, so the order must be determined for each
                 // part separately.
                 return Utf16BytesOfUtf8(xml, i % 2 == 0);  // both byte orders
             });
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "Путь \xF0\x9F\x98\x80"}, {1, 2, CellKind::Number, "", 2.5}}},
    {"XlsxWorkbookPartAtAnotherPath",
     [] {
         // Three ways to write a target: "/book/main.xml" starts at the package root,
         // "../data/first.xml" climbs out of book/ to data/first.xml, and "texts.xml" is next to
         // the main part. The relationships of the main part are found by its name, in
         // book/_rels/main.xml.rels.
         return BuildZip({
             {"_rels/.rels", Relationships({{"rId1", "officeDocument", "/book/main.xml"}})},
             {"book/main.xml", WorkbookXml()},
             {"book/_rels/main.xml.rels", Relationships({{"rId1", "worksheet", "../data/first.xml"},
                                                         {"rId2", "sharedStrings", "texts.xml"}})},
             {"data/first.xml", SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                         "<c r=\"B1\"><v>7</v></c></row>")},
             {"book/texts.xml", StringsXml("<si><t>найдено</t></si>")},
         });
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "найдено"}, {1, 2, CellKind::Number, "", 7}}},
    {"XlsxNumbersAsXsdDoubleAllowsThem",
     [] {
         // C1 and D1 are too small for a double and must give zero, not an error. D1 may come out
         // as negative zero, which compares equal to 0. E1 is the smallest positive double and
         // must not be rounded away. G1 has 19 digits, more than a double holds, and must round as
         // the same C++ literal does.
         return Xlsx(
             "<row r=\"1\"><c r=\"A1\"><v> 12 </v></c><c r=\"B1\"><v>+5</v></c>"
             "<c r=\"C1\"><v>1e-400</v></c><c r=\"D1\"><v>-0.001E-399</v></c>"
             "<c r=\"E1\"><v>4.9e-324</v></c><c r=\"F1\"><v>\n\t+2.5E+1\r\n</v></c>"
             "<c r=\"G1\"><v>+1234567890123456789</v></c></row>");
     },
     "book.xlsx",
     {{1, 1, CellKind::Number, "", 12},
      {1, 2, CellKind::Number, "", 5},
      {1, 3, CellKind::Number, "", 0},
      {1, 4, CellKind::Number, "", 0},
      {1, 5, CellKind::Number, "", std::numeric_limits<double>::denorm_min()},
      {1, 6, CellKind::Number, "", 25},
      {1, 7, CellKind::Number, "", 1234567890123456789.0}}},
    {"XlsxTwoEntriesOfOneNameGiveTheLast",
     [] {
         std::vector<ZipPart> parts = XlsxParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
         // Appended after the usual parts, so the package holds two entries named
         // xl/worksheets/sheet1.xml. The later one, with 2, must win over the earlier 1.
         parts.emplace_back("xl/worksheets/sheet1.xml",
                            SheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
         return BuildZip(parts);
     },
     "book.xlsx",
     {{1, 1, CellKind::Number, "", 2}}},
    {"OdsCellTextIsTheCellsOwnParagraphsOnly",
     [] {
         // Paragraphs in shapes, notes, annotations, lists and nested tables are left out, while
         // text in spans and links is kept. In the first cell the footnote sits in the middle of
         // the paragraph: "own" and " text" must still join around it. The second cell has no
         // value type and yields "outer". The 4 expected in column 4 shows that the nested table's
         // row and cell did not shift the count of the outer ones.
         return OdsTable(
             "<table:table-row><table:table-cell office:value-type=\"string\">"
             "<draw:frame><draw:text-box><text:p>shape</text:p></draw:text-box></draw:frame>"
             "<text:p>own<text:note><text:note-citation>1</text:note-citation><text:note-body>"
             "<text:p>footnote</text:p></text:note-body></text:note> text</text:p>"
             "<office:annotation><text:p>note</text:p></office:annotation>"
             "<draw:custom-shape><text:p>custom</text:p></draw:custom-shape></table:table-cell>"
             "<table:table-cell><table:table><table:table-row><table:table-cell "
             "office:value-type=\"string\"><text:p>inner</text:p></table:table-cell>"
             "</table:table-row></table:table><text:p>outer</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"string\"><text:p><text:span>span</text:span> "
             "<text:a>link</text:a><draw:frame><draw:text-box><text:p>anchored</text:p>"
             "</draw:text-box></draw:frame></text:p><text:list><text:list-item><text:p>listed"
             "</text:p></text:list-item></text:list><text:p>second</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"float\" office:value=\"4\"><text:p>4</text:p>"
             "</table:table-cell></table:table-row>");
     },
     "book.ods",
     {{1, 1, CellKind::Text, "own text"},
      {1, 2, CellKind::Text, "outer"},
      {1, 3, CellKind::Text, "span link\nsecond"},
      {1, 4, CellKind::Number, "", 4}}},
    {"OdsNamespacesDeclaredBelowTheRootAndTwoPrefixesForTables",
     [] {
         // Prefixes must be resolved to namespaces, not compared as text: table: and tbl: mean the
         // same here and are mixed within one element, and the first cell declares o: in the very
         // tag that uses it. Inside <other> the table: prefix is rebound, so the 8 there is no
         // cell. The binding must be restored afterwards for the next row to count as row 2, with
         // 3 in both of its columns; the empty cell in row 3 shows that no extra row was added.
         return Ods(
             "<office:document-content "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:body>"
             "<office:spreadsheet xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:tbl=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
             "<table:table tbl:name=\"Лист\"><tbl:table-row>"
             "<table:table-cell xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "o:value-type=\"float\" o:value=\"1\"/>"
             "<tbl:table-cell xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
             "office:value-type=\"string\"><t:p>два</t:p></tbl:table-cell></tbl:table-row>"
             // The prefix bound to another namespace for a while: no rows of the table there.
             "<other xmlns:table=\"urn:example:other\"><table:table-row><table:table-cell "
             "office:value-type=\"float\" office:value=\"8\"/></table:table-row></other>"
             "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"3\" "
             "tbl:number-columns-repeated=\"2\"/></table:table-row></table:table>"
             "</office:spreadsheet></office:body></office:document-content>");
     },
     "book.ods",
     {{1, 1, CellKind::Number, "", 1},
      {1, 2, CellKind::Text, "два"},
      {2, 1, CellKind::Number, "", 3},
      {2, 2, CellKind::Number, "", 3},
      {3, 1, CellKind::Empty, ""}}},
};

INSTANTIATE_TEST_SUITE_P(Files, ForeignWorkbookTest, testing::ValuesIn(kLoaded),
                         [](const auto& test) { return std::string(test.param.name); });

// Unlike LoadedCase, this holds finished bytes, built when the list of values is made.
struct RefusedCase {
    const char* name;
    std::string bytes;
    std::string error;  // a part of the message
};

class RuleBreakingWorkbookTest : public testing::TestWithParam<RefusedCase> {};

// The file is named book.xlsx in each case, including the one that holds a text document, so the
// name alone gives no hint of the problem. Only WorkbookFileError is caught: an exception of
// another type escapes and gtest reports it as a failure.
TEST_P(RuleBreakingWorkbookTest, EndsInAClearError) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteBytes(file, GetParam().bytes);
    try {
        ReadWorkbookFile(file);
        // Reached only if no exception was thrown; without it a workbook that loads quietly would
        // pass the test.
        ADD_FAILURE() << "loaded";
    } catch (const WorkbookFileError& failure) {
        const std::string message = failure.what();
        // Two checks: the general sentence that the workbook could not be opened, then the case's
        // own detail. Both look for a fragment anywhere in the message, so text around them may
        // change.
        EXPECT_NE(message.find("Не удалось открыть книгу"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().error), std::string::npos) << message;
    }
}

// The messages have to point at the place: B1 for the doubled value, and A3 with row 2 for the
// misplaced cell, even though a cell with no reference follows it. The last case uses the same
// officeDocument relationship type a workbook has, so the refusal cannot rest on that type and
// must come from the main part itself.
INSTANTIATE_TEST_SUITE_P(
    Files, RuleBreakingWorkbookTest,
    testing::Values(RefusedCase{"TwoValuesInOneCell",
                                Xlsx("<row r=\"1\"><c r=\"B1\"><v>1</v><v>2</v></c></row>"),
                                "у ячейки B1 больше одного значения"},
                    RefusedCase{"CellOutsideItsRow",
                                Xlsx("<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"A3\"><v>2</v></c>"
                                     "<c><v>3</v></c></row>"),
                                "ячейка «A3» записана в строке 2"},
                    RefusedCase{
                        "MainPartOfAnotherKindOfDocument",
                        BuildZip({{"_rels/.rels", Relationships({{"rId1", "officeDocument",
                                                                  "word/document.xml"}})},
                                  {"word/document.xml", "<w:document xmlns:w=\"urn:w\"/>"}}),
                        "это не книга электронной таблицы"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace spreadsheet
