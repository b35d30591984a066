// Workbook files made by hand with the faults that hostile or careless writers put in them: each
// ends quickly in a correct load or in a clear Russian error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_builder.h"
#include "platform/spreadsheet/formats/ods/ods_package.h"
#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/file_bytes.h"
#include "support/gtest_printers.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::BuildZip;
using spreadsheet_test::Float;
using spreadsheet_test::Load;
using spreadsheet_test::PackOds;
using spreadsheet_test::ZipPart;
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

// The container's own relationship files use this namespace. The second constant ends in a slash
// because Relationship() appends the last segment of the type to it.
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kDocNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Arguments go into the attributes unescaped, so they must already be valid attribute text. With
// type "worksheet" the Type attribute becomes kDocNs followed by "worksheet".
std::string Relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kDocNs + type + "\" Target=\"" + target +
           "\"/>";
}

// The r:id has to be one that PackXlsx() declares: rId1 leads to the sheet part it writes, rId2 to
// a part it never writes.
constexpr const char* kOneSheet = "<sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>";

// The pieces of a workbook that a test may spoil. They are pasted into the XML as they stand, so
// broken markup reaches the reader unchanged. The constructor is implicit, which lets a test write
// PackXlsx({"<row>..."}) and leave the rest at the defaults of a plain one-sheet book.
struct Xlsx {
    Xlsx(std::string data, std::string strings = "", std::string sheetList = kOneSheet,
         std::string tail = "", std::optional<std::uint32_t> claim = std::nullopt)
        : sheetData(std::move(data)),
          sharedStrings(std::move(strings)),
          sheets(std::move(sheetList)),
          workbookTail(std::move(tail)),
          sheetClaim(claim) {}

    std::string sheetData;  // the content of <sheetData>
    // The whole part including its root element, unlike sheetData; empty leaves the part out of
    // the package.
    std::string sharedStrings;
    std::string sheets;
    std::string workbookTail;                 // after </sheets>
    std::optional<std::uint32_t> sheetClaim;  // the sheet part's size as the directory claims it
};

// Wraps the pieces in the least set of parts a workbook needs and zips them. The size claim goes
// to the sheet part alone; the other parts are given none.
std::string PackXlsx(const Xlsx& xlsx) {
    std::vector<ZipPart> parts = {
        {"_rels/.rels", std::string("<Relationships xmlns=\"") + kRelsNs + "\">" +
                            Relationship("rId1", "officeDocument", "xl/workbook.xml") +
                            "</Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships\"><sheets>" +
             xlsx.sheets + "</sheets>" + xlsx.workbookTail + "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         std::string("<Relationships xmlns=\"") + kRelsNs + "\">" +
             Relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
             Relationship("rId2", "worksheet", "worksheets/missing.xml") +
             Relationship("rId3", "sharedStrings", "sharedStrings.xml") + "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
             xlsx.sheetData + "</sheetData></worksheet>",
         true, xlsx.sheetClaim},
    };
    // The rId3 relationship stays even when the part is left out. The formula test loads such a
    // package, so a dangling shared strings link must not be an error by itself.
    if (!xlsx.sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", xlsx.sharedStrings);
    return BuildZip(parts);
}

// The count must not be negative: the cast would turn it into a huge size for reserve().
std::string Repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Writes the bytes to a real file and reads it the way a user's file is read. Only
// WorkbookFileError becomes the returned text; another exception escapes and fails the test.
std::string ReadError(const std::string& bytes, const std::string& name = "book.xlsx") {
    TemporaryFolder folder;
    WriteBytes(folder.Path() / name, bytes);
    try {
        ReadWorkbookFile(folder.Path() / name);
    } catch (const WorkbookFileError& failure) {
        return failure.what();
    }
    // This text lacks the opening words that the refusal test looks for, so a file that loads by
    // mistake fails there.
    return "(loaded)";
}

// The file is a function, not a string, so that its bytes, 65 MiB of them in one case, are built
// when the case runs and not while the table is initialised.
struct RefusedCase {
    const char* name;
    std::function<std::string()> file;  // the bytes
    const char* fileName;
    std::string error;  // a part of the message
};

class RefusedFileTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFileTest, EndsInAShortClearError) {
    const std::string message = ReadError(GetParam().file(), GetParam().fileName);
    EXPECT_NE(message.find("Не удалось открыть книгу"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().error), std::string::npos) << message;
    // The size is in bytes, and a Cyrillic letter takes two in UTF-8, so this leaves room for
    // about 250 letters. The cell with 10000 letters "z" passes only if the message cuts what it
    // quotes.
    EXPECT_LT(message.size(), 500u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

// Each error text names the particular fault, so a file refused for another reason fails its case.
// Column XFD is 24*676 + 6*26 + 4 = 16384, the number expected in the message.
const RefusedCase kRefused[] = {
    {"XlsxTextsPartCutInsideAnAttribute",
     [] { return PackXlsx({"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "<sst a=\"x&amp;"}); },
     "book.xlsx", "обрывается посреди тега"},
    {"XlsxSheetClaimsFourGigabytes",
     [] {
         // The claim is 16 bytes short of 4 GiB while the real part is a few hundred bytes. The
         // sheet list is spelled out only because the claim is the last positional argument.
         return PackXlsx({"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "",
                          "<sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/>", "", 0xFFFFFFF0u});
     },
     "book.xlsx", "не совпадает со своей контрольной суммой"},
    {"XlsxValueAtTheLastColumn",
     [] { return PackXlsx({"<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>"}); }, "book.xlsx",
     "лист слишком велик: значение в строке 1, столбце 16384"},
    {"XlsxValueBelowTheTable",
     [] { return PackXlsx({"<row r=\"2002\"><c r=\"A2002\"><v>1</v></c></row>"}); }, "book.xlsx",
     "значение в строке 2002, столбце 1"},
    {"XlsxSheetNameWithBadReference",
     [] { return PackXlsx({"", "", "<sheet name=\"&#xZZ;\" sheetId=\"1\" r:id=\"rId1\"/>"}); },
     "book.xlsx", "неверная ссылка «&#xZZ;»"},
    {"XlsxWorkbookPartInflatesPastItsLimit",
     [] {
         // 65 MiB of spaces, one more than the limit. Spaces after the sheet list are well-formed
         // XML, so size is the only ground for refusal.
         return PackXlsx({"", "", "<sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/>",
                          std::string(65u << 20, ' ')});
     },
     "book.xlsx", "больше допустимых 64 МиБ"},
    {"XlsxLongGarbageInANumberCell",
     [] { return PackXlsx({"<row><c><v>" + std::string(10000, 'z') + "</v></c></row>"}); },
     "book.xlsx", "в ячейке A1 не число: «zzzz"},
    {"XlsxEntityExpansion",
     [] {
         // Fully expanded, b is only 30 characters, so the refusal must come from the declaration
         // itself and not from the size of the text.
         return PackXlsx({"",
                          "<!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
                          "<sst><si><t>&b;</t></si></sst>"});
     },
     "book.xlsx", "объявление типа документа"},
    {"XlsxDeeplyNested", [] { return PackXlsx({Repeated("<row>", 100000)}); }, "book.xlsx",
     "вложены глубже"},
    {"OdsTableNameWithBadReference",
     [] {
         return PackOds("<t:table t:name=\"&#xZZ;\"><t:table-row>" + Float(1) +
                        "</t:table-row></t:table>");
     },
     "book.ods", "неверная ссылка «&#xZZ;»"},
    {"OdsValueRepeatedPastTheLastColumn",
     [] {
         // The count is 2^31, one more than a signed 32-bit integer holds. The message must show
         // it whole, so it may not wrap to a negative column on the way.
         return PackOds("<t:table t:name=\"a\"><t:table-row>" +
                        Float(1, "t:number-columns-repeated=\"2147483648\"") +
                        "</t:table-row></t:table>");
     },
     "book.ods", "лист слишком велик: значение в строке 1, столбце 2147483648"},
    {"OdsRowsRepeatedPastTheTable",
     [] {
         // One row element stands for rows 1 to 2002, and the error names the last of them.
         return PackOds("<t:table t:name=\"a\"><t:table-row t:number-rows-repeated=\"2002\">" +
                        Float(1) + "</t:table-row></t:table>");
     },
     "book.ods", "значение в строке 2002, столбце 1"},
    {"OdsDeeplyNested",
     [] {
         // The spans are never closed, so the XML is malformed too; the depth limit has to stop
         // the reader before it meets the wrong closing tag.
         return PackOds("<t:table t:name=\"a\">" + Repeated("<text:span>", 5000) + "</t:table>");
     },
     "book.ods", "вложены глубже 256 уровней"},
    {"OdsHugeRunOfSpaces",
     [] {
         // 2048 runs of 65536 spaces make exactly 128 MiB, and the 2049th goes over. The markup
         // itself takes only about 49 KB, so the limit must count the expanded text.
         return PackOds(
             "<t:table t:name=\"a\"><t:table-row><t:table-cell "
             "office:value-type=\"string\"><text:p>" +
             Repeated("<text:s text:c=\"65536\"/>", 2049) +
             "</text:p></t:table-cell></t:table-row></t:table>");
     },
     "book.ods", "текст ячейки слишком велик: в одной ячейке можно прочесть не более 128 МБ"},
};

// The case name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, RefusedFileTest, testing::ValuesIn(kRefused),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(HostileWorkbookTest, WhatIsNotARegularFileIsRefusedWithoutOpeningIt) {
    TemporaryFolder folder;
    // Opening a FIFO for reading blocks until a writer appears, and none does here: a reader that
    // opened it first would hang instead of failing.
    const auto fifo = folder.Path() / "MyExcelFile.xls";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {fifo, "это не обычный файл"}, {folder.Path(), "это папка, а не файл"}};
    for (const auto& [path, reason] : cases) {
        try {
            ReadWorkbookFile(path);
            ADD_FAILURE() << "read " << path;
        } catch (const WorkbookFileError& failure) {
            EXPECT_NE(std::string(failure.what()).find(reason), std::string::npos)
                << failure.what();
        }
    }
}

// A1 has an empty value and no type, B1 a self-closed value and the type "str". Both must give an
// empty text, not a zero, and C1 shows that reading goes on after them.
TEST(HostileWorkbookTest, XlsxFormulaWithoutACalculatedValueIsAnEmptyText) {
    const auto book =
        Load(PackXlsx({"<row r=\"1\"><c r=\"A1\"><f>2+3</f><v></v></c>"
                       "<c r=\"B1\" t=\"str\"><f>A1</f><v/></c><c r=\"C1\"><v>7</v></c></row>"}),
             "book.xlsx");
    const Sheet& sheet = *book->SheetAt(0);
    for (const int column : {1, 2}) {
        EXPECT_EQ(sheet.Get(1, column).kind, CellKind::Text) << column;
        EXPECT_EQ(sheet.Get(1, column).text, "") << column;
    }
    EXPECT_EQ(sheet.Get(1, 3).number, 7);
}

// With a copy for each cell, the 1 MiB text would take about 2 GB over 2000 cells.
TEST(HostileWorkbookTest, XlsxTextSharedByManyCellsIsKeptOnce) {
    const std::string text(1u << 20, 'x');
    std::string row = "<row r=\"1\">";
    // The cells carry no address, so their columns follow from their order; the value 0 is the
    // index of the only shared string.
    for (int column = 1; column <= 2000; ++column) row += "<c t=\"s\"><v>0</v></c>";
    const auto book =
        Load(PackXlsx({row + "</row>", "<sst><si><t>" + text + "</t></si></sst>"}), "book.xlsx");
    const Sheet& sheet = *book->SheetAt(0);
    EXPECT_EQ(sheet.LastCell(), (CellAddress{1, 2000}));
    const char* kept = sheet.Get(1, 1).text.data();
    for (int column = 1; column <= 2000; ++column) {
        // ASSERT stops at the first wrong column, where EXPECT could report 2000 of them.
        ASSERT_EQ(sheet.Get(1, column).text.size(), text.size()) << column;
        ASSERT_EQ(sheet.Get(1, column).text.data(), kept) << column;  // the same text, not a copy
    }
}

TEST(HostileWorkbookTest, XlsxReadsTheFirstOfManySheetsAndTheOthersOnlyWhenAskedFor) {
    // Every later sheet points at a part the package lacks: reading them all would fail.
    std::string sheets = "<sheet name=\"first\" sheetId=\"1\" r:id=\"rId1\"/>";
    for (int i = 2; i <= 100000; ++i) {
        sheets += "<sheet name=\"s" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) +
                  "\" r:id=\"rId2\"/>";
    }
    const auto book =
        Load(PackXlsx({"<row r=\"1\"><c r=\"B1\"><v>5</v></c></row>", "", sheets}), "book.xlsx");
    ASSERT_EQ(book->SheetCount(), 100000);
    EXPECT_EQ(book->SheetAt(0)->Name(), "first");
    EXPECT_EQ(book->SheetAt(0)->Get(1, 2).number, 5);
    // Index 1 is the sheet "s2". Its missing part must surface here, on request, and not during
    // the load above.
    try {
        (void)book->SheetAt(1);
        ADD_FAILURE() << "a sheet without its part was read";
    } catch (const WorkbookFileError& failure) {
        EXPECT_NE(std::string(failure.what()).find("лист «s2» не найден"), std::string::npos)
            << failure.what();
    }
}

}  // namespace
}  // namespace spreadsheet
