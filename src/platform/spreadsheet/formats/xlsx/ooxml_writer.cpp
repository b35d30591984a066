#include "platform/spreadsheet/formats/xlsx/ooxml_writer.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/spreadsheet/formats/xlsx/ooxml_text_escape.h"

namespace spreadsheet {
namespace {

// The longest text a cell of the format may hold, in UTF-16 units.
constexpr std::size_t kMaxCellText = 32767;
// A double holds every integer up to here exactly, so it prints as one.
constexpr double kMaxPlainInteger = 1e15;

constexpr std::string_view kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Two digits at a time, as fast integer printing goes.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes value in decimal ending just before end; returns where the digits start.
char* DigitsBefore(char* end, std::uint64_t value) {
    while (value >= 100) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (value >= 10) {
        const auto pair = static_cast<std::size_t>(value) * 2;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

std::string ColumnLetters(int column) {
    std::string letters;
    for (int c = column; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters;
}

// XML text into a buffer that goes to the archive entry whenever it fills.
class XmlOut {
  public:
    explicit XmlOut(ZipWriter& zip) : zip_(zip), buffer_(new char[kSize]) {}

    // Room for this many bytes without a check per byte.
    char* Reserve(std::size_t size) {
        if (kSize - used_ < size) Flush();
        return buffer_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    void Put(std::string_view text) {
        if (text.size() > kSize / 2) {
            Flush();
            zip_.Write(text);
            return;
        }
        char* at = Reserve(text.size());
        std::memcpy(at, text.data(), text.size());
        Commit(at + text.size());
    }
    void PutNumber(std::uint64_t value) {
        char digits[24];
        char* const end = digits + sizeof digits;
        const char* from = DigitsBefore(end, value);
        Put(std::string_view(from, static_cast<std::size_t>(end - from)));
    }
    // Text with the characters XML reserves escaped; in an attribute also the quote.
    void PutEscaped(std::string_view text, bool attribute);

    void Flush() {
        zip_.Write(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }

  private:
    static constexpr std::size_t kSize = 128 * 1024;
    ZipWriter& zip_;
    std::unique_ptr<char[]> buffer_;  // left uninitialised: a small part touches only its start
    std::size_t used_ = 0;
};

// The length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // XML has no place for these two either.
    const bool nonCharacter = code == 0xFFFE || code == 0xFFFF;
    if (overlong || surrogate || nonCharacter || code > 0x10FFFF) return 0;
    return length;
}

// Whether text[i] starts U+FFFE or U+FFFF, which XML has no place for.
bool IsNonCharacterAt(std::string_view text, std::size_t i) {
    return text.size() - i >= 3 && text[i] == '\xEF' && text[i + 1] == '\xBF' &&
           (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
}

void XmlOut::PutEscaped(std::string_view text, bool attribute) {
    std::size_t plain = 0;  // start of the run not yet written
    const auto flushRun = [&](std::size_t upTo) {
        if (upTo > plain) Put(text.substr(plain, upTo - plain));
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length > 0) {
                i += length;
                continue;
            }
            if (!attribute && IsNonCharacterAt(text, i)) {
                // XML cannot carry it, the format's escape can.
                flushRun(i);
                Put(text[i + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_");
                i += 3;
                plain = i;
                continue;
            }
            flushRun(i);
            Put("\xEF\xBF\xBD");  // a byte that is no character: the replacement character
            plain = ++i;
            continue;
        }
        std::string_view escape;
        char code[8];
        switch (c) {
            case '&':
                escape = "&amp;";
                break;
            case '<':
                escape = "&lt;";
                break;
            case '>':
                escape = "&gt;";
                break;
            case '"':
                if (attribute) escape = "&quot;";
                break;
            case '\r':
                escape = "&#13;";  // a bare one would be read back as a line end
                break;
            case '\t':
            case '\n':
                if (attribute) escape = c == '\t' ? "&#9;" : "&#10;";
                break;
            case '_':
                // A text that looks like an escape keeps its underscore by escaping it.
                if (!attribute && IsOoxmlEscapeAt(text, i)) escape = "_x005F_";
                break;
            default:
                if (c < 0x20) {
                    // Not allowed in XML at all; the format's own escape for it.
                    std::snprintf(code, sizeof code, "_x%04X_", c);
                    escape = std::string_view(code, 7);
                }
                break;
        }
        if (!escape.empty()) {
            flushRun(i);
            Put(escape);
            plain = i + 1;
        }
        ++i;
    }
    flushRun(text.size());
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;  // a character begins here
        if (byte >= 0xF0) ++units;           // beyond the basic plane: two units
    }
    return units;
}

// The texts the sheets use, numbered in the order they first appear.
class SharedStrings {
  public:
    std::uint32_t IndexOf(const StringTable& table, std::uint32_t index) {
        std::vector<std::uint32_t>& numbers = numbers_[&table];
        if (numbers.size() <= index) numbers.resize(table.Size(), kNone);
        std::uint32_t& number = numbers[index];
        if (number == kNone) {
            number = static_cast<std::uint32_t>(texts_.size());
            texts_.push_back(table.At(index));
        }
        ++uses_;
        return number;
    }
    [[nodiscard]] const std::vector<std::string_view>& Texts() const { return texts_; }
    [[nodiscard]] std::uint64_t Uses() const { return uses_; }

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::unordered_map<const StringTable*, std::vector<std::uint32_t>> numbers_;
    std::vector<std::string_view> texts_;
    std::uint64_t uses_ = 0;
};

// A number as the cell's value text: whole numbers in plain decimal, others in their shortest
// exact form. The buffer has room for kNumberCopy bytes after the text's start, so that it can be
// copied in one fixed-size move.
constexpr std::size_t kNumberCopy = 32;
struct NumberBuffer {
    char bytes[2 * kNumberCopy];
};
std::string_view NumberText(double value, NumberBuffer& buffer) {
    if (std::fabs(value) < kMaxPlainInteger && value == std::trunc(value)) {
        char* const end = buffer.bytes + kNumberCopy;
        const auto whole = static_cast<std::int64_t>(value);
        char* from = DigitsBefore(end, static_cast<std::uint64_t>(whole < 0 ? -whole : whole));
        if (whole < 0) *--from = '-';
        return {from, static_cast<std::size_t>(end - from)};
    }
    const auto printed = std::to_chars(buffer.bytes, buffer.bytes + kNumberCopy, value);
    return {buffer.bytes, static_cast<std::size_t>(printed.ptr - buffer.bytes)};
}

void WriteSheet(const Sheet& sheet, XmlOut& xml, SharedStrings& strings) {
    const CellAddress last = sheet.LastCell();
    // Each column's cell start, `<c r="` and its letters, made once: up to nine bytes, with the
    // count in the last byte and room for a fixed-size copy.
    constexpr std::string_view kCellStart = "<c r=\"";
    std::vector<std::array<char, 16>> starts(static_cast<std::size_t>(last.column) + 1);
    for (int c = 1; c <= last.column; ++c) {
        const std::string name = ColumnLetters(c);
        auto& start = starts[static_cast<std::size_t>(c)];
        std::memcpy(start.data(), kCellStart.data(), kCellStart.size());
        std::memcpy(start.data() + kCellStart.size(), name.data(), name.size());
        start[15] = static_cast<char>(kCellStart.size() + name.size());
    }
    xml.Put(kXmlHead);
    xml.Put("<worksheet xmlns=\"");
    xml.Put(kMainNamespace);
    xml.Put("\" xmlns:r=\"");
    xml.Put(kRelationNamespace);
    xml.Put("\"><dimension ref=\"A1");
    if (last.row > 1 || last.column > 1) {
        xml.Put(":");
        xml.Put(CellName(last.row, last.column));
    }
    xml.Put("\"/><sheetData>");
    // The row's digits and the reference's closing quote, made once a row, with room after
    // them for a fixed-size copy.
    char rowDigits[24] = {};
    char* const rowEnd = rowDigits + 12;
    *rowEnd = '"';
    for (int row = 1; row <= last.row; ++row) {
        std::string_view rowText;  // the row's digits and the quote; empty until its first cell
        sheet.ForEachCellInRow(row, [&](int column, const CellValue& value) {
            NumberBuffer number;
            std::string_view kind = "><v>";
            std::string_view text;
            bool padded = false;  // text lies in number, with room for a fixed-size copy
            switch (value.kind) {
                case CellKind::Number:
                    if (std::isfinite(value.number)) {
                        text = NumberText(value.number, number);
                        padded = true;
                    } else {
                        kind = " t=\"e\"><v>";  // as a spreadsheet shows an impossible number
                        text = "#NUM!";
                    }
                    break;
                case CellKind::Text:
                    if (value.text.size() > kMaxCellText &&
                        Utf16Length(value.text) > kMaxCellText) {
                        throw UnsavableContent("в ячейке " + CellName(row, column) +
                                               " текст длиннее 32767 знаков UTF-16 (эмодзи и "
                                               "другие знаки вне основной плоскости Юникода "
                                               "считаются за два)");
                    }
                    kind = " t=\"s\"><v>";
                    text = NumberText(strings.IndexOf(sheet.Strings(), value.textIndex), number);
                    padded = true;
                    break;
                case CellKind::Boolean:
                    kind = " t=\"b\"><v>";
                    text = value.boolean ? "1" : "0";
                    break;
                case CellKind::Empty:
                    return;
            }
            if (rowText.empty()) {
                const char* from = DigitsBefore(rowEnd, static_cast<std::uint64_t>(row));
                rowText = std::string_view(from, static_cast<std::size_t>(rowEnd + 1 - from));
                xml.Put("<row r=\"");
                xml.Put(rowText);  // the digits and the quote
                xml.Put(">");
            }
            // Room for the longest cell: reference, kind, value, closing tags. The pieces are
            // copied in fixed sizes, past their ends where the source has room; what lies past
            // an end is overwritten by the next piece or left beyond the committed end. Every
            // cell names its place: some readers do not count on from the cell before.
            char* at = xml.Reserve(128);
            const auto& start = starts[static_cast<std::size_t>(column)];
            std::memcpy(at, start.data(), 16);
            at += start[15];
            std::memcpy(at, rowText.data(), 8);  // at most seven digits and the quote
            at += rowText.size();
            if (kind.size() == 4) {
                std::memcpy(at, kind.data(), 4);
            } else {
                std::memcpy(at, kind.data(), 10);
            }
            at += kind.size();
            if (padded) {
                std::memcpy(at, text.data(), kNumberCopy);
            } else {
                std::memcpy(at, text.data(), text.size());
            }
            at += text.size();
            std::memcpy(at, "</v></c>", 8);
            xml.Commit(at + 8);
        });
        if (!rowText.empty()) xml.Put("</row>");
    }
    xml.Put("</sheetData></worksheet>");
    xml.Flush();
}

void WriteSharedStrings(const SharedStrings& strings, XmlOut& xml) {
    xml.Put(kXmlHead);
    xml.Put("<sst xmlns=\"");
    xml.Put(kMainNamespace);
    xml.Put("\" count=\"");
    xml.PutNumber(strings.Uses());
    xml.Put("\" uniqueCount=\"");
    xml.PutNumber(strings.Texts().size());
    xml.Put("\">");
    for (const std::string_view text : strings.Texts()) {
        // Spaces at either end survive only where the element says so.
        const bool keepSpaces =
            !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) != 0 ||
                              std::isspace(static_cast<unsigned char>(text.back())) != 0);
        xml.Put(keepSpaces ? "<si><t xml:space=\"preserve\">" : "<si><t>");
        xml.PutEscaped(text, false);
        xml.Put("</t></si>");
    }
    xml.Put("</sst>");
    xml.Flush();
}

std::string SheetPart(int index) { return "worksheets/sheet" + std::to_string(index + 1) + ".xml"; }

void WriteWorkbookParts(const Workbook& book, ZipWriter& zip) {
    const int sheets = book.SheetCount();
    {
        std::string types(kXmlHead);
        types +=
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        for (int i = 0; i < sheets; ++i) {
            types += "<Override PartName=\"/xl/" + SheetPart(i) +
                     "\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        }
        types +=
            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        types += "</Types>";
        zip.AddEntry("[Content_Types].xml", types);
    }
    const std::string relation = std::string(kRelationNamespace) + "/";
    {
        std::string rels(kXmlHead);
        rels +=
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" +
            relation + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
        zip.AddEntry("_rels/.rels", rels);
    }
    {
        std::string rels(kXmlHead);
        rels +=
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (int i = 0; i < sheets; ++i) {
            rels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + relation +
                    "worksheet\" Target=\"" + SheetPart(i) + "\"/>";
        }
        rels += "<Relationship Id=\"rId" + std::to_string(sheets + 1) + "\" Type=\"" + relation +
                "styles\" Target=\"styles.xml\"/>";
        rels += "<Relationship Id=\"rId" + std::to_string(sheets + 2) + "\" Type=\"" + relation +
                "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        rels += "</Relationships>";
        zip.AddEntry("xl/_rels/workbook.xml.rels", rels);
    }
    {
        zip.BeginEntry("xl/workbook.xml");
        XmlOut xml(zip);
        xml.Put(kXmlHead);
        xml.Put("<workbook xmlns=\"");
        xml.Put(kMainNamespace);
        xml.Put("\" xmlns:r=\"");
        xml.Put(kRelationNamespace);
        xml.Put("\"><bookViews><workbookView/></bookViews><sheets>");
        for (int i = 0; i < sheets; ++i) {
            xml.Put("<sheet name=\"");
            xml.PutEscaped(book.SheetAt(i)->Name(), true);
            xml.Put("\" sheetId=\"");
            xml.PutNumber(static_cast<std::uint64_t>(i) + 1);
            xml.Put("\" r:id=\"rId");
            xml.PutNumber(static_cast<std::uint64_t>(i) + 1);
            xml.Put("\"/>");
        }
        xml.Put("</sheets></workbook>");
        xml.Flush();
        zip.EndEntry();
    }
    std::string styles(kXmlHead);
    styles += "<styleSheet xmlns=\"";
    styles += kMainNamespace;
    styles +=
        "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
        "fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\">"
        "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
    zip.AddEntry("xl/styles.xml", styles);
}

}  // namespace

std::string CellName(int row, int column) { return ColumnLetters(column) + std::to_string(row); }

void WriteOfficeOpenXml(const Workbook& book, ZipWriter& zip) {
    // The package's lists first, as readers that go front to back expect; the texts come last
    // because the sheets decide which are in use.
    WriteWorkbookParts(book, zip);
    SharedStrings strings;
    for (int i = 0; i < book.SheetCount(); ++i) {
        // What the sheet set aside for cells to come is memory the save can use.
        book.SheetAt(i)->ReleaseSpare();
        zip.BeginEntry("xl/" + SheetPart(i));
        XmlOut xml(zip);
        WriteSheet(*book.SheetAt(i), xml, strings);
        zip.EndEntry();
    }
    zip.BeginEntry("xl/sharedStrings.xml");
    XmlOut xml(zip);
    WriteSharedStrings(strings, xml);
    zip.EndEntry();
    zip.Finish();
}

}  // namespace spreadsheet
