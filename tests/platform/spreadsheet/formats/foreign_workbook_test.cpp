// Workbooks as other programs write them, within their format's rules or just past them: each
// loads as those programs read it back, or ends in a clear Russian error.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_builder.h"
#include "platform/spreadsheet/formats/xml/utf16_bytes.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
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
// Serves both as the namespace of r:id in the workbook part and as the beginning of every
// relationship type.
const std::string kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Builds a .rels part from triples of id, last segment of the type, and target. The strings go in
// unescaped, so they must already be valid in an attribute.
std::string Relationships(const std::vector<std::vector<std::string>>& list) {
    std::string xml = "<Relationships xmlns=\"" + kPackageRelsNs + "\">";
    for (const auto& r : list) {
        xml += "<Relationship Id=\"" + r[0] + "\" Type=\"" + kRelsNs + "/" + r[1] + "\" Target=\"" +
               r[2] + "\"/>";
    }
    return xml + "</Relationships>";
}

// The only sheet refers to rId1, so the relationships that go with this part have to give rId1 to
// the worksheet.
std::string WorkbookXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + kMainNs +
           "\" xmlns:r=\"" + kRelsNs +
           "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

// The rows go in as they are, so a case can pass broken markup or raw bytes of another encoding.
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
    // The order matters: other helpers and cases reach the sheet as parts[3] and the shared texts
    // as parts[4].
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
    // The callback also gets the part's index, so that a case can treat neighbouring parts
    // differently, for instance alternate the byte order. The relationship parts go through it
    // too.
    std::vector<ZipPart> parts = XlsxParts(rows, strings);
    for (std::size_t i = 0; i < parts.size(); ++i) parts[i].data = encode(parts[i].data, i);
    return BuildZip(parts);
}

// Only the opening tag; OdsContent closes it. The prefixes bound here are the ones the rows and
// styles of the cases may use.
const std::string kOdsRoot =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\">";

std::string Ods(const std::string& content) {
    // The mimetype entry comes first and uncompressed, as the OpenDocument package rules ask.
    return BuildZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                     {"content.xml", content}});
}

// Wraps rows in a single table named "a". The styles go into automatic-styles, ahead of the body
// that refers to them.
std::string OdsContent(const std::string& rows, const std::string& styles = "") {
    return kOdsRoot + "<office:automatic-styles>" + styles +
           "</office:automatic-styles><office:body><office:spreadsheet><table:table "
           "table:name=\"a\">" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

std::string OdsTable(const std::string& rows, const std::string& styles = "") {
    return Ods(OdsContent(rows, styles));
}

// A one-row sheet of .ods cells of these attributes, each with a paragraph "shown".
std::string OdsCells(const std::vector<std::string>& attributes) {
    std::string row = "<table:table-row>";
    for (const auto& cell : attributes) {
        // The paragraph differs from every attribute value, so a result of "shown" tells that the
        // text came from the paragraph and not from the attribute.
        row += "<table:table-cell " + cell + "><text:p>shown</text:p></table:table-cell>";
    }
    return OdsTable(row + "</table:table-row>");
}

// A one-row .xlsx sheet of these cells: type (t) and value (v) each.
std::string XlsxCells(const std::vector<std::pair<std::string, std::string>>& cells,
                      const std::string& strings = "") {
    // The cells carry no reference, so their order places them: the first pair lands in column 1,
    // the second in column 2. An empty type leaves the t attribute out.
    std::string row = "<row r=\"1\">";
    for (const auto& [type, value] : cells) {
        row += "<c" + (type.empty() ? std::string() : " t=\"" + type + "\"") + "><v>" + value +
               "</v></c>";
    }
    return Xlsx(row + "</row>", strings);
}

// The part's XML declaration naming `encoding` in place of its own; the bytes stay.
std::string Declared(const std::string& encoding, const std::string& xml) {
    // The XML has to contain a declaration: without "?>" the position would be npos, and adding 2
    // would wrap around to 1.
    const auto end = xml.find("?>");
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + xml.substr(end + 2);
}

// Changes the declaration only, so the caller must already have put the text in as windows-1251
// bytes.
std::string Windows1251(const std::string& xml) { return Declared("windows-1251", xml); }

// A workbook whose sheet and shared texts parts say they are in `encoding`.
std::string XlsxIn(const std::string& encoding, const std::string& rows,
                   const std::string& strings = "") {
    std::vector<ZipPart> parts = XlsxParts(rows, strings);
    // Only the sheet and the shared texts are relabelled. The workbook part keeps UTF-8, which its
    // Cyrillic sheet name needs.
    parts[3].data = Declared(encoding, parts[3].data);
    parts[4].data = Declared(encoding, parts[4].data);
    return BuildZip(parts);
}

// What one cell must hold. The test compares every field whatever the kind, so a number cell has
// to have an empty text, and a text cell the number 0 and false.
struct Expected {
    int row;
    int column;
    CellKind kind;
    std::string text;  // for texts
    double number = 0;
    bool boolean = false;
};

struct LoadedCase {
    const char* name;
    // A function, so the archive is built only when its test runs; some of them hold more than a
    // mebibyte of text.
    std::function<std::string()> bytes;
    // The extension need not match the content: one case stores an .ods package under an .xlsx
    // name.
    const char* fileName;
    std::vector<Expected> cells;
};

class ForeignWorkbookTest : public testing::TestWithParam<LoadedCase> {};

TEST_P(ForeignWorkbookTest, LoadsAsItsWriterMeantIt) {
    TemporaryFolder folder;
    const auto file = folder.Path() / GetParam().fileName;
    WriteBytes(file, GetParam().bytes());
    const auto book = ReadWorkbookFile(file);
    // Stops here when there is no sheet, before the first one is dereferenced.
    ASSERT_GE(book->SheetCount(), 1);
    const Sheet& sheet = *book->SheetAt(0);
    // Only the listed cells are looked at. Where a value must not turn up in some place, the case
    // lists that cell as Empty.
    for (const Expected& cell : GetParam().cells) {
        const CellValue got = sheet.Get(cell.row, cell.column);
        EXPECT_EQ(got.kind, cell.kind) << "R" << cell.row << "C" << cell.column;
        EXPECT_EQ(got.text, cell.text) << "R" << cell.row << "C" << cell.column;
        // Exact comparison, which suits the denormal and the 19-digit number. It does not tell
        // -0.0 from 0.0.
        EXPECT_EQ(got.number, cell.number) << "R" << cell.row << "C" << cell.column;
        EXPECT_EQ(got.boolean, cell.boolean) << "R" << cell.row << "C" << cell.column;
    }
}

// Texts with _xHHHH_ escapes. _x005F_ is an escaped underscore, so the second item reads as the
// literal _x0041_ and is not decoded again. In the fourth, two escapes form a surrogate pair that
// has to become one character. The last holds forms that are no escapes, with too few digits, no
// hex digits, a capital X or no closing underscore, and stays as written.
const std::string kEscapedTexts =
    "<si><t>a_x0009_b</t></si>"
    "<si><t>_x005F_x0041_</t></si>"
    "<si><t>_x000d__x000A_</t></si>"
    "<si><r><t>x_x0001_</t></r><r><t xml:space=\"preserve\"> _xD83D__xDE00_</t></r></si>"
    "<si><t>_x41_ _xZZZZ_ _X0041_ _x0041</t></si>";

const LoadedCase kLoaded[] = {
    {"XlsxEscapesInSharedTexts",
     [] {
         // Each v is an index into the shared list, so columns A to E show the five items in
         // order.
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
         // The comment inside B1 splits the escape into two runs of character data. They have to
         // be joined before escapes are decoded, or "_x00" and "41_" would both stay as plain text
         // instead of giving A.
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
         // EF BB BF is the UTF-8 byte order mark. It stands before the XML declaration, or before
         // the root element in the relationship parts, and must not count as content there.
         return XlsxEncoded(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "<si><t>Путь</t></si>",
             [](const std::string& xml, std::size_t) { return "\xEF\xBB\xBF" + xml; });
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "Путь"}}},
    {"XlsxPartsInUtf16",
     [] {
         // The emoji lies outside the basic plane, so in UTF-16 it is a surrogate pair and has to
         // come back as one four-byte UTF-8 character.
         return XlsxEncoded(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c></row>",
             "<si><t>Путь \xF0\x9F\x98\x80</t></si>", [](const std::string& xml, std::size_t i) {
                 // The sheet is part 3 and the shared texts part 4, so the two parts the cells
                 // depend on differ in byte order.
                 return Utf16BytesOfUtf8(xml, i % 2 == 0);  // both byte orders
             });
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "Путь \xF0\x9F\x98\x80"}, {1, 2, CellKind::Number, "", 2.5}}},
    {"XlsxWorkbookPartAtAnotherPath",
     [] {
         // Paths have to come from the relationships, not from habit. The target with a leading
         // slash counts from the package root; "../data/first.xml" counts from the folder of
         // book/main.xml and gives data/first.xml, and texts.xml gives book/texts.xml.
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
         // White space around a number and a leading plus are allowed. 1e-400 and -0.001E-399 lie
         // below the smallest double and become 0, while 4.9e-324 is still the smallest denormal.
         // The 19 digits in G1 exceed what a double holds exactly and round to the nearest one.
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
         // BuildZip does not merge equal names, so the directory lists sheet1.xml twice. The later
         // entry counts, hence 2 and not 1.
         parts.emplace_back("xl/worksheets/sheet1.xml",
                            SheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
         return BuildZip(parts);
     },
     "book.xlsx",
     {{1, 1, CellKind::Number, "", 2}}},
    {"OdsCellTextIsTheCellsOwnParagraphsOnly",
     [] {
         // Paragraphs in shapes, footnotes, annotations, nested tables and lists lie inside the
         // cell but are not its own text. In the third cell the span and the link belong to the
         // paragraph, the anchored box and the list item do not, and the two paragraphs left are
         // joined by a line break. The second cell has no value type and still gives the text of
         // its paragraph.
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
         // Names have to be matched by namespace, not by prefix: table: and tbl: mean the same
         // here, and o: and t: are declared on the cells themselves. Inside <other> the table:
         // prefix means something else, so the 8 there is no cell and takes up no row. The row
         // with 3 is therefore row 2, its repeat count fills two columns, and row 3 stays empty.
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
    // XML as XML 1.0 reads it.
    {"XlsxLineEndsInUtf8",
     [] {
         // XML turns a raw CR LF or a lone CR into one LF, so "a\r\nb\r" reads as "a\nb\n".
         // Characters written as &#13; are exempt, and _x000D_ is decoded only after parsing, so
         // C1 keeps both of its carriage returns.
         return Xlsx(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
             "t=\"inlineStr\"><is><t>c\r\nd\re</t></is></c><c r=\"C1\" "
             "t=\"inlineStr\"><is><t>&#13;&#10;_x000D_</t></is></c></row>",
             "<si><t>a\r\nb\r</t></si>");
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "a\nb\n"},
      {1, 2, CellKind::Text, "c\nd\ne"},
      {1, 3, CellKind::Text, "\r\n\r"}}},
    {"XlsxLineEndsInUtf16",
     [] {
         // In UTF-16 the CR and LF are two bytes each, so line ends can only be joined on decoded
         // characters, not on the part's raw bytes.
         return XlsxEncoded("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                            "<si><t>а\r\nб\rв</t></si>", [](const std::string& xml, std::size_t i) {
                                return Utf16BytesOfUtf8(xml, i % 2 == 0);
                            });
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "а\nб\nв"}}},
    {"XlsxPartsInUtf16WithoutByteOrderMark",
     [] {
         // Only a part that starts with its declaration can say so without a mark.
         return XlsxEncoded(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>3</v>"
             "</c></row>",
             "<si><t>Привет</t></si>", [](const std::string& xml, std::size_t i) {
                 // The relationship parts are built without a declaration, so they stay in UTF-8.
                 // The last argument, false, leaves the byte order mark out.
                 return xml.starts_with("<?xml") ? Utf16BytesOfUtf8(xml, i % 2 == 0, false) : xml;
             });
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "Привет"}, {1, 2, CellKind::Number, "", 3}}},
    {"XlsxPartsInTheEncodingTheirDeclarationNames",
     [] {
         // The two parts use different sets: the sheet has é as the single byte E9 of ISO-8859-1,
         // the shared text "Привет" as six windows-1251 bytes. Each part has to be decoded by its
         // own declaration.
         std::vector<ZipPart> parts = XlsxParts(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>"
             "caf\xE9</t></is></c></row>",
             "<si><t>\xCF\xF0\xE8\xE2\xE5\xF2</t></si>");
         parts[4].data = Windows1251(parts[4].data);
         const auto end = parts[3].data.find("?>");
         // Single quotes are as valid in a declaration as double ones, so the encoding has to be
         // found with either.
         parts[3].data =
             "<?xml version='1.0' encoding='ISO-8859-1'?>" + parts[3].data.substr(end + 2);
         return BuildZip(parts);
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "Привет"}, {1, 2, CellKind::Text, "café"}}},
    // Converters that hold a letter back until they see whether a combining mark follows.
    {"XlsxPartsInWindows1258",
     [] {
         // The markup goes through the same converter as the text, so a letter held back too long
         // would damage tags as well as values. The plain text, the number and the accented letter
         // all have to arrive whole.
         return XlsxIn("windows-1258",
                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>42</v></c>"
                       "<c r=\"C1\" t=\"inlineStr\"><is><t>Xin ch\xE0o</t></is></c></row>",
                       "<si><t>abc</t></si>");
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "abc"},
      {1, 2, CellKind::Number, "", 42},
      {1, 3, CellKind::Text, "Xin chào"}}},
    {"XlsxPartsInWindows1255",
     [] {
         // D4 to D6 are the three Yiddish ligatures, and E0 to FA are the 27 letters from alef to
         // tav, final forms included. Several of them could combine with a point that follows;
         // none does, and none may be lost or reordered.
         return XlsxIn("windows-1255",
                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
                       "t=\"inlineStr\"><is><t>\xF9\xEC\xE5\xED</t></is></c></row>",
                       "<si><t>\xD4\xD5\xD6 \xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC"
                       "\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA</t></si>");
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "װױײ אבגדהוזחטיךכלםמןנסעףפץצקרשת"}, {1, 2, CellKind::Text, "שלום"}}},
    {"XlsxPartsUnderOtherNamesOfTheirSets",
     [] {
         std::vector<ZipPart> parts = XlsxParts(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
             "t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>",
             "<si><t>\xBA\xD2\xB9</t></si>");
         // Both declarations use aliases: csISOLatin1 for iso-8859-1 and TIS-620 for the Thai set,
         // where BA D2 B9 are the three characters of the expected word.
         parts[3].data = Declared("csISOLatin1", parts[3].data);
         parts[4].data = Declared("TIS-620", parts[4].data);
         return BuildZip(parts);
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "บาน"}, {1, 2, CellKind::Text, "café"}}},
    // Placed as its own reference says, as other programs place it; a cell without one follows
    // the cell before it in its row element's row.
    {"XlsxCellWhoseReferenceLeavesItsRow",
     [] {
         // E3 sits in the element of row 2 but lands in row 3, column 5. The next cell has no
         // reference, so it takes the column after E in its own element's row: row 2, column 6,
         // and the text goes to column 7. The second row element has no number and becomes row 3.
         // There 5 goes to column 1, B1 leaves for row 1, and 7 follows it in column 3, so row 3,
         // column 2 stays empty.
         return Xlsx(
             "<row r=\"2\"><c r=\"A2\"><f>1</f><v>1</v></c><c r=\"E3\" t=\"n\"><v>2</v></c>"
             "<c><v>3</v></c><c t=\"inlineStr\"><is><t>четыре</t></is></c></row>"
             "<row><c><v>5</v></c><c r=\"B1\"><f>6</f><v>6</v></c><c><v>7</v></c></row>");
     },
     "book.xlsx",
     {{2, 1, CellKind::Number, "", 1},
      {3, 5, CellKind::Number, "", 2},
      {2, 6, CellKind::Number, "", 3},
      {2, 7, CellKind::Text, "четыре"},
      {2, 5, CellKind::Empty, ""},
      {3, 1, CellKind::Number, "", 5},
      {1, 2, CellKind::Number, "", 6},
      {3, 3, CellKind::Number, "", 7},
      {3, 2, CellKind::Empty, ""}}},
    {"OdsAttributeValuesAndParagraphsWithWhiteSpace",
     [] {
         // In an attribute, raw tabs and line breaks become spaces, and CR LF gives one space, not
         // two. The references &#9; and &#10; keep their characters. The attribute goes before the
         // paragraph "shown", which counts only in the third cell, where there is no attribute.
         return OdsCells({"office:value-type=\"string\" office:string-value=\"a\tb\nc\r\nd\"",
                          "office:value-type=\"string\" office:string-value=\"x&#9;y&#10;\"", ""});
     },
     "book.ods",
     {{1, 1, CellKind::Text, "a b c d"},
      {1, 2, CellKind::Text, "x\ty\n"},
      {1, 3, CellKind::Text, "shown"}}},
    {"OdsParagraphWhiteSpaceCollapsesAsTheFormatSays",
     [] {
         // Leading white space goes and each inner run shrinks to one space. The final CR is white
         // space too and leaves the single space at the end of "one two ".
         return OdsTable(
             "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>  one\r\n"
             "\t two\r</text:p></table:table-cell></table:table-row>");
     },
     "book.ods",
     {{1, 1, CellKind::Text, "one two "}}},
    // Values as the formats define them and as other programs read them.
    {"XlsxValuesOtherProgramsRead",
     [] {
         // Infinities, NaN and overflow are no cell numbers and show as the error text #NUM!,
         // while underflow is the number 0. White space around booleans, indexes and dates is
         // ignored. A date at midnight shows without its time, so 2024-03-01T00:00:00 gives only
         // the day.
         return XlsxCells({{"", "INF"},
                           {"", "-INF"},
                           {"", "NaN"},
                           {"", "1e400"},
                           {"b", " 1 "},
                           {"b", "\ttrue"},
                           {"s", " 0"},
                           {"d", "2024-03-01T00:00:00"},
                           {"d", " 2024-03-01T13:30:00 "},
                           {"", "-1e-400"}},
                          "<si><t>первый</t></si>");
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, "#NUM!"},
      {1, 2, CellKind::Text, "#NUM!"},
      {1, 3, CellKind::Text, "#NUM!"},
      {1, 4, CellKind::Text, "#NUM!"},
      {1, 5, CellKind::Boolean, "", 0, true},
      {1, 6, CellKind::Boolean, "", 0, true},
      {1, 7, CellKind::Text, "первый"},
      {1, 8, CellKind::Text, "2024-03-01"},
      {1, 9, CellKind::Text, "2024-03-01 13:30:00"},
      {1, 10, CellKind::Number, "", 0}}},
    {"OdsValuesAsXsdDouble",
     [] {
         // The same number rules as in .xlsx, here from attributes: 1e-400 is 0, INF and an
         // overflowing percentage become #NUM!, and spaces around a value are ignored.
         return OdsCells({"office:value-type=\"float\" office:value=\"+5\"",
                          "office:value-type=\"float\" office:value=\" 5 \"",
                          "office:value-type=\"float\" office:value=\"1e-400\"",
                          "office:value-type=\"float\" office:value=\"INF\"",
                          "office:value-type=\"percentage\" office:value=\"1e400\"",
                          "office:value-type=\"boolean\" office:boolean-value=\" true \""});
     },
     "book.ods",
     {{1, 1, CellKind::Number, "", 5},
      {1, 2, CellKind::Number, "", 5},
      {1, 3, CellKind::Number, "", 0},
      {1, 4, CellKind::Text, "#NUM!"},
      {1, 5, CellKind::Text, "#NUM!"},
      {1, 6, CellKind::Boolean, "", 0, true}}},
    {"OdsTimesShowAsTheirStyleSays",
     [] {
         // N1 has no truncate-on-overflow and wraps hours at a day, so 30 hours show as 06; N2
         // sets it to false and keeps 30. The styles decide only this wrapping: the seconds are
         // shown although neither style lists them.
         const std::string styles =
             "<number:time-style style:name=\"N1\"><number:hours/><number:text>:</number:text>"
             "<number:minutes/></number:time-style>"
             "<number:time-style style:name=\"N2\" number:truncate-on-overflow=\"false\">"
             "<number:hours/></number:time-style>"
             "<style:style style:name=\"ce1\" style:family=\"table-cell\" "
             "style:data-style-name=\"N1\"/>"
             "<style:style style:name=\"ce2\" style:family=\"table-cell\" "
             "style:data-style-name=\"N2\"/>";
         const std::string time = "office:value-type=\"time\" office:time-value=\"PT30H00M01S\"";
         // The first three columns have no default style and the fourth has ce1. Cell 1 wraps
         // through its own style and cell 4 through its column's. Cell 2 uses ce2, and cells 3 and
         // 5 have no style at all, so these three show 30 hours.
         return OdsTable(
             "<table:table-column table:number-columns-repeated=\"3\"/>"
             "<table:table-column table:default-cell-style-name=\"ce1\"/>"
             "<table:table-row><table:table-cell table:style-name=\"ce1\" " +
                 time + "/><table:table-cell " + time +
                 " table:style-name=\"ce2\"/><table:table-cell " + time + "/><table:table-cell " +
                 time + "/><table:table-cell " + time + "/></table:table-row>",
             styles);
     },
     "book.ods",
     {{1, 1, CellKind::Text, "06:00:01"},
      {1, 2, CellKind::Text, "30:00:01"},
      {1, 3, CellKind::Text, "30:00:01"},
      {1, 4, CellKind::Text, "06:00:01"},
      {1, 5, CellKind::Text, "30:00:01"}}},
    {"OdsTimeInANamedStyleOfTheStylesPart",
     [] {
         // The cell's style is defined in styles.xml and not in content.xml, under a name that is
         // not ASCII, so both parts have to be read. N9 wraps at a day: 49:30 less two days of 24
         // hours is 01:30.
         return BuildZip(
             {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
              {"styles.xml",
               "<office:document-styles "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
               "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\">"
               "<office:styles><number:time-style style:name=\"N9\"><number:hours/>"
               "</number:time-style><style:style style:name=\"Время\" "
               "style:family=\"table-cell\" style:data-style-name=\"N9\"/></office:styles>"
               "</office:document-styles>"},
              {"content.xml",
               OdsContent("<table:table-row><table:table-cell table:style-name=\"Время\" "
                          "office:value-type=\"time\" office:time-value=\"PT49H30M\"/>"
                          "</table:table-row>")}});
     },
     "book.ods",
     {{1, 1, CellKind::Text, "01:30:00"}}},
    // Text and structure.
    {"OdsRubyShowsItsBaseOnly",
     [] {
         // The base is part of the line, so its text joins the letters around it without a gap;
         // the reading in ruby-text is left out.
         return OdsTable(
             "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a<text:ruby>"
             "<text:ruby-base>base</text:ruby-base><text:ruby-text>rt</text:ruby-text></text:ruby>"
             "z</text:p></table:table-cell></table:table-row>");
     },
     "book.ods",
     {{1, 1, CellKind::Text, "abasez"}}},
    {"OdsWithoutItsMimetypeEntry",
     [] {
         // With no mimetype entry, the manifest and the content part are what show this to be an
         // .ods book. The file is also named book.xlsx, so the extension must not decide the
         // format.
         return BuildZip(
             {{"META-INF/manifest.xml",
               "<manifest:manifest "
               "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
               "<manifest:file-entry manifest:full-path=\"/\" "
               "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
               "<manifest:file-entry manifest:full-path=\"content.xml\" "
               "manifest:media-type=\"text/xml\"/></manifest:manifest>"},
              {"content.xml",
               OdsContent("<table:table-row><table:table-cell office:value-type=\"float\" "
                          "office:value=\"7\"/></table:table-row>")}});
     },
     "book.xlsx",
     {{1, 1, CellKind::Number, "", 7}}},
    // One limit on a cell's text in every format, far above a mebibyte.
    {"OdsCellTextOfAMebibyteAndMore",
     [] {
         std::string spaces;
         // One text:s stands for as many spaces as text:c says, and these are not collapsed like
         // typed ones. 16 times 65536 is 1048576 spaces, a mebibyte, and the x before them takes
         // the text one byte past it.
         for (int i = 0; i < 16; ++i) spaces += "<text:s text:c=\"65536\"/>";
         return OdsTable(
             "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>x" + spaces +
             "</text:p></table:table-cell></table:table-row>");
     },
     "book.ods",
     {{1, 1, CellKind::Text, "x" + std::string(1u << 20, ' ')}}},
    {"XlsxCellTextOfAMebibyteAndMore",
     [] {
         // The same length, 1048577 bytes, but as plain character data, which a parser may hand
         // over in many pieces.
         return Xlsx("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                     std::string((1u << 20) + 1, 'x') + "</t></is></c></row>");
     },
     "book.xlsx",
     {{1, 1, CellKind::Text, std::string((1u << 20) + 1, 'x')}}},
};

INSTANTIATE_TEST_SUITE_P(Files, ForeignWorkbookTest, testing::ValuesIn(kLoaded),
                         [](const auto& test) { return std::string(test.param.name); });

// Unlike in LoadedCase, the bytes are ready-made, because these archives are small.
struct RefusedCase {
    const char* name;
    std::string bytes;
    std::string error;  // a part of the message
};

class RuleBreakingWorkbookTest : public testing::TestWithParam<RefusedCase> {};

// The file is named .xlsx in every case, whatever it holds. An exception of another type than
// WorkbookFileError is not caught here and fails the test as well.
TEST_P(RuleBreakingWorkbookTest, EndsInAClearError) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteBytes(file, GetParam().bytes);
    try {
        ReadWorkbookFile(file);
        // Reached only when nothing was thrown, that is, when a broken book was accepted.
        ADD_FAILURE() << "loaded";
    } catch (const WorkbookFileError& failure) {
        const std::string message = failure.what();
        // The message needs both halves: the general sentence that the book could not be opened,
        // and the reason that belongs to this case.
        EXPECT_NE(message.find("Не удалось открыть книгу"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().error), std::string::npos) << message;
    }
}

// Where a cell is at fault, the message has to name it. SharedTextIndexPastTheListNamesItsCell
// asks for index 1 in a list of one text, where only 0 exists. Byte 81 has no character in
// windows-1252, so the message shows the tag's name with U+FFFD, the bytes EF BF BD. The binary
// parts are strings built with a length, since they contain zero bytes that would end a plain
// literal early.
INSTANTIATE_TEST_SUITE_P(
    Files, RuleBreakingWorkbookTest,
    testing::Values(
        RefusedCase{"TwoValuesInOneCell",
                    Xlsx("<row r=\"1\"><c r=\"B1\"><v>1</v><v>2</v></c></row>"),
                    "у ячейки B1 больше одного значения"},
        RefusedCase{"CellOutsideItsRowBelowTheTable",
                    Xlsx("<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"A2002\"><v>2</v></c>"
                         "</row>"),
                    "значение в строке 2002, столбце 1"},
        RefusedCase{"TagNamesTheirSetDoesNotHave",
                    XlsxIn("windows-1252", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><\x81x/>"),
                    "имя «\xEF\xBF\xBDx» не читается в кодировке части"},

        RefusedCase{"NumberThatIsNoneNamesItsCell",
                    Xlsx("<row r=\"3\"><c r=\"B3\"><v>12abc</v></c></row>"),
                    "в ячейке B3 не число: «12abc»"},
        RefusedCase{"SharedTextIndexThatIsNoneNamesItsCell",
                    Xlsx("<row r=\"2\"><c r=\"C2\" t=\"s\"><v>x</v></c></row>"),
                    "ячейка C2 ссылается на текст, которого нет в книге"},
        RefusedCase{
            "SharedTextIndexPastTheListNamesItsCell",
            Xlsx("<row r=\"4\"><c r=\"D4\" t=\"s\"><v> 1 </v></c></row>", "<si><t>один</t></si>"),
            "ячейка D4 ссылается на текст, которого нет в книге"},
        RefusedCase{"EncodingNoConverterReads", BuildZip([] {
                        auto parts = XlsxParts("");
                        // Only the declared name is unknown; the sheet's bytes stay plain UTF-8.
                        // The part has to be refused by its declaration, not read as UTF-8 on the
                        // chance that it fits.
                        parts[3].data = "<?xml version=\"1.0\" encoding=\"x-mystery\"?>" +
                                        parts[3].data.substr(parts[3].data.find("?>") + 2);
                        return parts;
                    }()),
                    "записана в кодировке «x-mystery», которую программа не читает"},
        RefusedCase{"BinaryWorkbook",
                    BuildZip({{"[Content_Types].xml", "<Types/>"},
                              {"_rels/.rels",
                               Relationships({{"rId1", "officeDocument", "xl/workbook.bin"}})},
                              {"xl/workbook.bin", std::string("\x83\x01\x00\x01\x02", 5)},
                              {"xl/_rels/workbook.bin.rels",
                               Relationships({{"rId1", "worksheet", "worksheets/sheet1.bin"}})},
                              {"xl/worksheets/sheet1.bin", std::string("\x81\x01\x00", 3)}}),
                    "это двоичная книга (.xlsb), а этот формат программа не читает"},
        RefusedCase{"MainPartOfAnotherKindOfDocument",
                    BuildZip({{"_rels/.rels",
                               Relationships({{"rId1", "officeDocument", "word/document.xml"}})},
                              {"word/document.xml", "<w:document xmlns:w=\"urn:w\"/>"}}),
                    "это не книга электронной таблицы"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace spreadsheet
