// Office Open XML workbooks built in the tests: one sheet of the cells given, in a package with
// shared texts and cell styles around it.
#pragma once

#include <string>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_builder.h"

namespace spreadsheet_test {

// `sheetData` is the content of <sheetData>, `sharedStrings` the whole shared texts part, and
// `firstFormat` the number format of the first cell style, that of cells without a style.
inline std::string PackXlsx(
    const std::string& sheetData,
    const std::string& sharedStrings = "<sst><si><t>05</t></si><si><t>Маршрут</t></si></sst>",
    const std::string& firstFormat = "0") {
    constexpr const char* kRels = "http://schemas.openxmlformats.org/package/2006/relationships";
    constexpr const char* kDoc =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const auto relationship = [&](const char* id, const char* type, const char* target) {
        return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kDoc + type +
               "\" Target=\"" + target + "\"/>";
    };
    const std::vector<ZipPart> parts = {
        {"_rels/.rels", std::string("<Relationships xmlns=\"") + kRels + "\">" +
                            relationship("rId1", "officeDocument", "xl/workbook.xml") +
                            "</Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Лист\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         std::string("<Relationships xmlns=\"") + kRels + "\">" +
             relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
             relationship("rId2", "sharedStrings", "sharedStrings.xml") +
             relationship("rId3", "styles", "styles.xml") + "</Relationships>"},
        {"xl/sharedStrings.xml", sharedStrings},
        {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"" + firstFormat +
                              "\"/><xf numFmtId=\"14\"/>"
                              "</cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<dimension ref=\"A1:C3\"/><sheetData>" +
             sheetData + "</sheetData></worksheet>"},
    };
    return BuildZip(parts);
}

}  // namespace spreadsheet_test
