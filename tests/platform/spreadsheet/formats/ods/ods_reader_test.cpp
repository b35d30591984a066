// The .ods reader: repeated rows and columns, and the values each kind of cell stores.
#include "platform/spreadsheet/formats/ods/ods_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet/formats/ods/ods_package.h"
#include "platform/spreadsheet/formats/sheet_checks.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::Float;
using spreadsheet_test::Load;
using spreadsheet_test::PackOds;

// The repeat count 2147483648 is 2^31, one more than a 32-bit int can hold. Used on empty cells
// and empty rows, it must neither overflow nor count towards the sheet's size.
TEST(OdsReaderTest, RepeatedRowsAndColumnsAreTheCellsTheyStandFor) {
    const auto book = Load(
        PackOds("<t:table t:name=\"a\"><t:table-column t:number-columns-repeated=\"1024\"/>"
                "<t:table-row t:number-rows-repeated=\"3\">" +
                Float(7) + Float(8, "t:number-columns-repeated=\"2\"") +
                "<t:table-cell t:number-columns-repeated=\"2147483648\"/></t:table-row>"
                "<t:table-row t:number-rows-repeated=\"2147483648\"><t:table-cell/></t:table-row>"
                "</t:table><t:table t:name=\"b\"><t:table-row>" +
                Float(9) + "</t:table-row></t:table>"),
        "book.ods");
    // Fatal on failure, because the checks at the end use the second sheet.
    ASSERT_EQ(book->SheetCount(), 2);
    const Sheet& sheet = *book->SheetAt(0);
    EXPECT_EQ(sheet.Name(), "a");
    // Three repeated rows, and one column of 7 plus two of 8, give row 3, column 3. The 1024
    // declared columns and the empty repeats add nothing.
    EXPECT_EQ(sheet.LastCell(), (CellAddress{3, 3}));
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(sheet.Get(row, 1).number, 7) << row;
        EXPECT_EQ(sheet.Get(row, 2).number, 8) << row;
        EXPECT_EQ(sheet.Get(row, 3).number, 8) << row;
    }
    // The second table comes after the huge row repeat, so reading it shows that the repeat did
    // not end the load or spill into the next sheet.
    EXPECT_EQ(book->SheetAt(1)->Name(), "b");
    EXPECT_EQ(book->SheetAt(1)->Get(1, 1).number, 9);
}

// One stored cell stands for 2001 * 2001 = 4004001 cells. The far corner and a cell in the middle
// are checked, so a repeat cut short in either direction shows up.
TEST(OdsReaderTest, FullTableWrittenAsRepeatsLoadsWhole) {
    const auto book =
        Load(PackOds("<t:table t:name=\"a\"><t:table-row t:number-rows-repeated=\"2001\">" +
                     Float(4, "t:number-columns-repeated=\"2001\"") + "</t:table-row></t:table>"),
             "book.ods");
    const Sheet& sheet = *book->SheetAt(0);
    EXPECT_EQ(sheet.LastCell(), (CellAddress{2001, 2001}));
    EXPECT_EQ(sheet.Get(2001, 2001).number, 4);
    EXPECT_EQ(sheet.Get(1000, 17).number, 4);
}

// The styles part given here is not XML, so the load succeeds only while these values are read
// without needing it.
TEST(OdsReaderTest, CellsGiveTheValuesTheFileStores) {
    const auto book = Load(
        PackOds(
            "<t:table t:name=\"a\"><t:table-row>"
            "<t:table-cell office:value-type=\"string\"><text:p><text:s/>3</text:p></t:table-cell>"
            "<t:table-cell office:value-type=\"string\"><text:p>a  b<text:s "
            "text:c=\"2\"/>c</text:p>"
            "<text:p>line<text:tab/>2</text:p><office:annotation><text:p>note</text:p>"
            "</office:annotation></t:table-cell>"
            "<t:table-cell t:formula=\"of:=1/0\" office:value-type=\"float\" office:value=\"0\" "
            "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></t:table-cell>"
            "<t:table-cell t:formula=\"of:=&quot;x&quot;\" office:value-type=\"string\" "
            "office:string-value=\"x\"><text:p>x</text:p></t:table-cell>"
            "<t:table-cell office:value-type=\"time\" "
            "office:time-value=\"PT13H30M00S\"><text:p>13:30</text:p></t:table-cell>"
            "<t:table-cell office:value-type=\"date\" "
            "office:date-value=\"2024-03-01\"><text:p>01.03.24</text:p></t:table-cell>"
            "<t:table-cell office:value-type=\"date\" office:date-value=\"2024-03-01T13:30:00\"/>"
            "<t:table-cell office:value-type=\"boolean\" "
            "office:boolean-value=\"true\"><text:p>ИСТИНА</text:p></t:table-cell>"
            "<t:table-cell office:value-type=\"percentage\" "
            "office:value=\"0.25\"><text:p>25%</text:p></t:table-cell>"
            "</t:table-row></t:table>",
            "not xml at all <<<"),
        "book.ods");
    const Sheet& sheet = *book->SheetAt(0);
    // Column 1 stays the text " 3", its space coming from text:s. In column 2 the two plain spaces
    // collapse to one, text:s adds two, the paragraphs join with a line break and the annotation
    // is dropped. Times and dates come from their attributes, not the paragraph: PT13H30M00S gives
    // 13:30:00 where the cell displays 13:30, and the T between date and time becomes a space.
    const std::string texts[] = {" 3",         "a b  c\nline\t2",    "#DIV/0!", "x", "13:30:00",
                                 "2024-03-01", "2024-03-01 13:30:00"};
    for (int column = 1; column <= 7; ++column) {
        EXPECT_EQ(sheet.Get(1, column).kind, CellKind::Text) << column;
        EXPECT_EQ(sheet.Get(1, column).text, texts[column - 1]) << column;
    }
    // The value comes from the attribute; the paragraph holds the localized word for true and must
    // not turn the cell into a text.
    EXPECT_EQ(sheet.Get(1, 8).kind, CellKind::Boolean);
    EXPECT_TRUE(sheet.Get(1, 8).boolean);
    EXPECT_EQ(sheet.Get(1, 9).kind, CellKind::Number);
    // A percentage keeps its stored fraction, 0.25, rather than the 25 shown in its paragraph.
    EXPECT_EQ(sheet.Get(1, 9).number, 0.25);
}

}  // namespace
}  // namespace spreadsheet
