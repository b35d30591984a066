#include "platform/spreadsheet/formats/xlsx/ooxml_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/file_bytes.h"
#include "support/gtest_printers.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

// Packs the parts of a workbook as other writers store them: part paths in the relationships
// absolute, shared texts in runs, inline texts, a formula's kept result, booleans, dates by
// built-in and by custom formats, numbers whose formats only look like dates, a cell without a
// reference. Python's zip module does the packing; false when there is no Python.
bool PackWorkbook(const std::filesystem::path& folder, const std::filesystem::path& file) {
    const std::string script = R"PY(
import sys, zipfile
parts = {
 '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
 '_rels/.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/></Relationships>',
 'xl/workbook.xml': '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr/><sheets><sheet name="Данные" sheetId="1" rel:id="rId7"/><sheet name="Second" sheetId="2" rel:id="rId8"/></sheets></workbook>',
 'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/first.xml"/><Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/../worksheets/second.xml"/><Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/strings.xml"/><Relationship Id="rId10" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
 'xl/strings.xml': '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>05</t></si><si><r><t>Мар</t></r><r><t xml:space="preserve">шрут &amp; </t></r><rPh><t>x</t></rPh></si></sst>',
 'xl/styles.xml': '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts><numFmt numFmtId="164" formatCode="dd.mm.yyyy hh:mm"/><numFmt numFmtId="165" formatCode="0.00&quot; days&quot;"/><numFmt numFmtId="166" formatCode="[Red]0.00"/></numFmts><cellStyleXfs><xf numFmtId="14"/></cellStyleXfs><cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="20"/><xf numFmtId="165"/><xf numFmtId="166"/></cellXfs></styleSheet>',
 'xl/worksheets/first.xml': '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
   '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>00</t></is></c><c t="n"><v>7</v></c></row>'
   '<row r="2"><c r="A2" t="b"><v>1</v></c><c r="B2" t="str"><f>A1&amp;"x"</f><v>05x</v></c><c r="C2"><f>1+1</f><v>2</v></c><c r="D2" t="e"><v>#N/A</v></c><c r="E2"><f>1/0</f></c></row>'
   '<row r="3"><c r="A3" s="1"><v>45352</v></c><c r="B3" s="2"><v>45352.5625</v></c><c r="C3" s="3"><v>0.75</v></c><c r="D3" s="1"><v>60</v></c><c r="E3" s="1"><v>59</v></c></row>'
   '<row r="4"><c r="A4" s="4"><v>1.5</v></c><c r="B4" s="5"><v>-2</v></c><c r="C4" s="0"><v>3.25</v></c></row>'
   '</sheetData></worksheet>',
 'xl/worksheets/second.xml': '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c r="B2"><v>3</v></c></row></sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text.encode('utf-8'))
)PY";
    WriteBytes(folder / "pack.py", script);
    for (const std::string python : {"/usr/bin/python3", "python3"}) {
        const std::string command =
            python + " " + (folder / "pack.py").string() + " " + file.string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return true;
    }
    return false;
}

struct Expected {
    int row;
    int column;
    CellKind kind;
    std::string text;  // for texts
    double number = 0;
    bool boolean = false;
};

TEST(OoxmlReaderTest, ReadsPartsAsOtherWritersStoreThem) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "other.xlsx";
    if (!PackWorkbook(folder.Path(), file)) GTEST_SKIP() << "no Python to pack the workbook";

    const auto book = ReadOfficeOpenXml(file);
    ASSERT_EQ(book->SheetCount(), 2);
    const Sheet& sheet = *book->SheetAt(0);
    EXPECT_EQ(sheet.Name(), "Данные");
    const Expected cells[] = {
        {1, 1, CellKind::Text, "05"},
        {1, 2, CellKind::Text, "Маршрут & "},
        {1, 3, CellKind::Text, "00"},
        {1, 4, CellKind::Number, "", 7},  // no reference: after C1
        {2, 1, CellKind::Boolean, "", 0, true},
        {2, 2, CellKind::Text, "05x"},
        {2, 3, CellKind::Number, "", 2},
        {2, 4, CellKind::Text, "#N/A"},
        {2, 5, CellKind::Empty, ""},  // a formula without a kept result
        {3, 1, CellKind::Text, "2024-03-01"},
        {3, 2, CellKind::Text, "2024-03-01 13:30:00"},
        {3, 3, CellKind::Text, "18:00:00"},
        {3, 4, CellKind::Text, "1900-02-29"},
        {3, 5, CellKind::Text, "1900-02-28"},
        {4, 1, CellKind::Number, "", 1.5},  // "days" in quotes is no date
        {4, 2, CellKind::Number, "", -2},   // a colour is no date
        {4, 3, CellKind::Number, "", 3.25},
    };
    for (const auto& c : cells) {
        const CellValue got = sheet.Get(c.row, c.column);
        EXPECT_EQ(got.kind, c.kind) << "R" << c.row << "C" << c.column;
        EXPECT_EQ(got.text, c.text) << "R" << c.row << "C" << c.column;
        EXPECT_EQ(got.number, c.number) << "R" << c.row << "C" << c.column;
        EXPECT_EQ(got.boolean, c.boolean) << "R" << c.row << "C" << c.column;
    }

    const Sheet& second = *book->SheetAt(1);
    EXPECT_EQ(second.Get(1, 1).number, 1);
    EXPECT_EQ(second.Get(1, 2).number, 2);
    EXPECT_EQ(second.Get(2, 2).number, 3);
    EXPECT_EQ(second.LastCell(), (CellAddress{2, 2}));
}

}  // namespace
}  // namespace spreadsheet
