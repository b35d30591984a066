// Workbook files of a few kilobytes that declare or repeat big texts, in the three formats read:
// the shapes a load must survive without a copy of the text per cell.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_builder.h"
#include "platform/spreadsheet/formats/xls/binary_workbook_builder.h"

namespace big_text_workbooks {

namespace build = spreadsheet_test;

inline std::string Repeated(std::string_view piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A cell's text of 16 × 65535 spaces, just under 1 MiB.
inline const std::string kSpaces = Repeated("<text:s text:c=\"65535\"/>", 16);
inline constexpr std::size_t kSpacesLength = 16 * 65535;

inline std::string Ods(const std::string& rows) {
    return build::BuildZip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
         {"content.xml",
          "<office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
          "<office:spreadsheet><t:table t:name=\"a\">" +
              rows + "</t:table></office:spreadsheet></office:body></office:document-content>"}});
}

// One cell of big text repeated over columns and rows.
inline std::string OdsRepeatedCell(int columns, int rows) {
    return Ods("<t:table-row t:number-rows-repeated=\"" + std::to_string(rows) +
               "\"><t:table-cell t:number-columns-repeated=\"" + std::to_string(columns) +
               "\" office:value-type=\"string\"><text:p>" + kSpaces +
               "</text:p></t:table-cell></t:table-row>");
}

// One number in every cell of a sheet of columns × rows, written as the file gives it.
inline std::string OdsRepeatedNumber(int columns, int rows, const std::string& number) {
    return Ods("<t:table-row t:number-rows-repeated=\"" + std::to_string(rows) +
               "\"><t:table-cell t:number-columns-repeated=\"" + std::to_string(columns) +
               "\" office:value-type=\"float\" office:value=\"" + number + "\"/></t:table-row>");
}

// A sheet of columns × rows whose cells hold two numbers taking turns along each row.
inline std::string OdsAlternatingNumbers(int columns, int rows, const std::string& first,
                                         const std::string& second) {
    std::string row = "<t:table-row t:number-rows-repeated=\"" + std::to_string(rows) + "\">";
    for (int c = 0; c < columns; ++c) {
        row += "<t:table-cell office:value-type=\"float\" office:value=\"" +
               (c % 2 == 0 ? first : second) + "\"/>";
    }
    return Ods(row + "</t:table-row>");
}

// A sheet of columns × rows whose cells hold different whole numbers, counting up from `from`.
inline std::string OdsDifferentNumbers(int columns, int rows, long long from) {
    std::string cells;
    cells.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 72);
    for (int r = 0; r < rows; ++r) {
        cells += "<t:table-row>";
        for (int c = 0; c < columns; ++c) {
            cells += "<t:table-cell office:value-type=\"float\" office:value=\"" +
                     std::to_string(from++) + "\"/>";
        }
        cells += "</t:table-row>";
    }
    return Ods(cells);
}

// A row of big texts that differ only in their last characters.
inline std::string OdsDistinctTexts(int count) {
    std::string cells;
    for (int i = 0; i < count; ++i) {
        cells += "<t:table-cell office:value-type=\"string\"><text:p>" + kSpaces +
                 std::to_string(i % 10) + std::to_string(i / 10 % 10) + std::to_string(i / 100) +
                 "</text:p></t:table-cell>";
    }
    return Ods("<t:table-row>" + cells + "</t:table-row>");
}

// A first row of `count` different big texts, and one number in every other cell of a sheet of
// 2001 × 2001: as much text as a load may bring, with a long number's text beside it.
inline std::string OdsDistinctTextsAmongNumbers(int count, const std::string& number) {
    std::string cells;
    for (int i = 0; i < count; ++i) {
        cells += "<t:table-cell office:value-type=\"string\"><text:p>" + kSpaces +
                 std::to_string(1000 + i) + "</text:p></t:table-cell>";
    }
    const auto numbers = [&](int columns) {
        return "<t:table-cell t:number-columns-repeated=\"" + std::to_string(columns) +
               "\" office:value-type=\"float\" office:value=\"" + number + "\"/>";
    };
    return Ods("<t:table-row>" + cells + numbers(2001 - count) +
               "</t:table-row><t:table-row t:number-rows-repeated=\"2000\">" + numbers(2001) +
               "</t:table-row>");
}

// A package of one worksheet with these rows (the inside of its sheetData) and, when given, this
// shared strings part and the worksheet's dimension element.
inline std::string XlsxPackage(const std::string& sheetData,
                               const std::string& sharedStringsPart = "",
                               const std::string& dimension = "") {
    constexpr const char* kRels = "http://schemas.openxmlformats.org/package/2006/relationships";
    constexpr const char* kDoc =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const auto relationships = [&](const std::string& inside) {
        return std::string("<Relationships xmlns=\"") + kRels + "\">" + inside + "</Relationships>";
    };
    const auto relationship = [&](const char* id, const char* type, const char* target) {
        return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kDoc + type +
               "\" Target=\"" + target + "\"/>";
    };
    std::vector<build::ZipPart> parts = {
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "xl/workbook.xml"))},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         relationships(relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                       relationship("rId2", "sharedStrings", "sharedStrings.xml"))},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
             dimension + "<sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStringsPart.empty()) parts.emplace_back("xl/sharedStrings.xml", sharedStringsPart);
    return build::BuildZip(parts);
}

inline std::string Xlsx(const std::string& row, const std::string& sharedStrings = "") {
    return XlsxPackage(
        "<row r=\"1\">" + row + "</row>",
        sharedStrings.empty() ? "" : "<sst><si><t>" + sharedStrings + "</t></si></sst>");
}

// "A" for column 1, "Z" for 26, "AA" for 27.
inline std::string ColumnLetters(int column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters;
}

// The shared text number `index` of XlsxDistinctSharedTexts: 8 letters, different for each.
inline std::string EightLetters(std::uint32_t index) {
    std::string text(8, 'a');
    for (int i = 7; i >= 0; --i, index /= 26) {
        text[static_cast<std::size_t>(i)] = static_cast<char>('a' + index % 26);
    }
    return text;
}

// A sheet of side × side cells, each showing a shared text of its own (EightLetters of its
// number, counted along the rows), as a spreadsheet writes it: for 2001 × 2001, about 30 MB.
inline std::string XlsxDistinctSharedTexts(int side) {
    const auto cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::string texts = "<sst count=\"" + std::to_string(cells) + "\" uniqueCount=\"" +
                        std::to_string(cells) + "\">";
    texts.reserve(cells * 24 + 64);
    for (std::uint32_t i = 0; i < cells; ++i) texts += "<si><t>" + EightLetters(i) + "</t></si>";
    texts += "</sst>";
    std::vector<std::string> columns;
    for (int column = 1; column <= side; ++column) columns.push_back(ColumnLetters(column));
    std::string rows;
    rows.reserve(cells * 40);
    std::uint32_t index = 0;
    for (int row = 1; row <= side; ++row) {
        const std::string number = std::to_string(row);
        rows += "<row r=\"" + number + "\">";
        for (int column = 0; column < side; ++column) {
            rows += "<c r=\"" + columns[static_cast<std::size_t>(column)] + number +
                    "\" t=\"s\"><v>" + std::to_string(index++) + "</v></c>";
        }
        rows += "</row>";
    }
    const std::string corner = ColumnLetters(side) + std::to_string(side);
    return XlsxPackage(rows, texts, "<dimension ref=\"A1:" + corner + "\"/>");
}

inline std::string InlineText(const std::string& inside) {
    return "<c t=\"inlineStr\"><is><t>" + inside + "</t></is></c>";
}

// One shared text of 65535 two-byte characters, continued over as many records as it takes,
// and a square of cells that all show it.
inline std::string XlsOneSharedText(int side) {
    constexpr int kLength = 65535;
    constexpr std::size_t kRecordData = 8224;
    std::string sst = build::U32(static_cast<std::uint32_t>(side * side)) + build::U32(1) +
                      build::U16(kLength) + std::string(1, 1);
    std::string records;
    for (int written = 0; written < kLength;) {
        const std::size_t room = (kRecordData - sst.size()) / 2;
        const int now = std::min<int>(kLength - written, static_cast<int>(room));
        sst += Repeated(build::U16(u'中'), now);
        written += now;
        records += build::Record(records.empty() ? build::kSstRecord : build::kContinueRecord, sst);
        sst = std::string(1, 1);  // a continuation starts with the characters' width
    }
    build::BinaryBook book;
    book.globals = records;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            book.sheets[0] += build::Record(
                build::kLabelSstRecord,
                build::Cell(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column)) +
                    build::U32(0));
        }
    }
    return build::XlsBytes(book);
}

}  // namespace big_text_workbooks
