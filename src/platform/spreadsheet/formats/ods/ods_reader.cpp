#include "platform/spreadsheet/formats/ods/ods_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/formats/xml/xml_scanner.h"

namespace spreadsheet {
namespace {

using Token = XmlScanner::Token;

constexpr std::string_view kContent = "content.xml";
constexpr std::size_t kMaxCellText = 1u << 20;
constexpr std::uint64_t kMaxSpaces = 1u << 16;  // text:s c="..."
// Past any sheet: where counting repeated rows and columns stops.
constexpr std::uint64_t kFarAway = 1ull << 40;

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// The element and attribute names the reader looks at, with the prefixes the file gives their
// namespaces (the usual ones when it declares none).
struct Names {
    std::string table = "table:table";
    std::string row = "table:table-row";
    std::string cell = "table:table-cell";
    std::string coveredCell = "table:covered-table-cell";
    std::string tableName = "table:name";
    std::string rowsRepeated = "table:number-rows-repeated";
    std::string columnsRepeated = "table:number-columns-repeated";
    std::string valueType = "office:value-type";
    std::string value = "office:value";
    std::string stringValue = "office:string-value";
    std::string booleanValue = "office:boolean-value";
    std::string dateValue = "office:date-value";
    std::string timeValue = "office:time-value";
    std::string annotation = "office:annotation";
    std::string calcValueType = "calcext:value-type";
    std::string paragraph = "text:p";
    std::string heading = "text:h";
    std::string spaces = "text:s";
    std::string spaceCount = "text:c";
    std::string tab = "text:tab";
    std::string lineBreak = "text:line-break";

    void Learn(XmlScanner& scanner) {
        for (const auto& attribute : scanner.Attributes()) {
            const std::string_view name = attribute.name;
            if (name != "xmlns" && name.substr(0, 6) != "xmlns:") continue;
            const std::string prefix = name.size() > 6 ? std::string(name.substr(6)) + ":" : "";
            const std::string_view uri = scanner.Value(attribute);
            if (uri == kOfficeNs) {
                Rename({&valueType, &value, &stringValue, &booleanValue, &dateValue, &timeValue,
                        &annotation},
                       prefix);
            } else if (uri == kTableNs) {
                Rename({&table, &row, &cell, &coveredCell, &tableName, &rowsRepeated,
                        &columnsRepeated},
                       prefix);
            } else if (uri == kTextNs) {
                Rename({&paragraph, &heading, &spaces, &spaceCount, &tab, &lineBreak}, prefix);
            } else if (uri == kCalcExtNs) {
                Rename({&calcValueType}, prefix);
            }
        }
    }

  private:
    static void Rename(std::initializer_list<std::string*> names, const std::string& prefix) {
        for (std::string* name : names) *name = prefix + name->substr(name->find(':') + 1);
    }
};

std::uint64_t RepeatOf(XmlScanner& scanner, const std::string& name) {
    const auto* attribute = scanner.Find(name);
    if (attribute == nullptr) return 1;
    const std::string_view text = attribute->raw;
    std::uint64_t count = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), count);
    if (parsed.ec == std::errc::result_out_of_range) return kFarAway;
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || count == 0) {
        scanner.Fail("неверное число повторов «" + QuoteFileText(text) + "»");
    }
    return std::min(count, kFarAway);
}

// "2024-03-01" or "2024-03-01T13:30:00.5" as "2024-03-01" or "2024-03-01 13:30:00".
std::string DateText(std::string_view value) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const std::string text(value.substr(0, 40));
    const int fields = std::sscanf(text.c_str(), "%5d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day,
                                   &hour, &minute, &second);
    if (fields < 3 || month < 1 || month > 12 || day < 1 || day > 31) return text;
    char buffer[64];
    if (hour == 0 && minute == 0 && second == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                      hour, minute, second);
    }
    return buffer;
}

// A duration such as "PT13H30M00S" (or "P1DT2H0M0S") as "13:30:00" ("26:00:00").
std::string TimeText(std::string_view value) {
    const std::string text(value.substr(0, 60));
    std::string_view rest = text;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != 'P') return text;
    rest.remove_prefix(1);
    double seconds = 0;
    bool inTime = false;
    while (!rest.empty()) {
        if (rest.front() == 'T') {
            inTime = true;
            rest.remove_prefix(1);
            continue;
        }
        double number = 0;
        const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        if (parsed.ec != std::errc() || parsed.ptr == rest.data() + rest.size()) return text;
        const char unit = *parsed.ptr;
        rest.remove_prefix(static_cast<std::size_t>(parsed.ptr - rest.data()) + 1);
        if (unit == 'D' && !inTime) {
            seconds += number * 86400;
        } else if (unit == 'H' && inTime) {
            seconds += number * 3600;
        } else if (unit == 'M' && inTime) {
            seconds += number * 60;
        } else if (unit == 'S' && inTime) {
            seconds += number;
        } else {
            return text;
        }
    }
    if (!std::isfinite(seconds) || seconds > 1e12) return text;
    const auto whole = static_cast<long long>(std::floor(seconds + 1e-6));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%02lld:%02lld:%02lld", negative ? "-" : "",
                  whole / 3600, whole / 60 % 60, whole % 60);
    return buffer;
}

struct CellContent {
    CellKind kind = CellKind::Empty;
    double number = 0;
    bool boolean = false;
    std::uint32_t text = 0;
};

struct RowCell {
    std::uint64_t column;  // from 1
    std::uint64_t repeat;
    CellContent content;
};

// Reads the tables of content.xml: the one wanted into a sheet, the names of all.
class ContentReader {
  public:
    ContentReader(XmlScanner& scanner, std::optional<std::size_t> wanted, Sheet* sheet)
        : scanner_(scanner), wanted_(wanted), sheet_(sheet) {}

    // The names of the tables, up to the wanted one when `onlyUpTo` is set.
    std::vector<std::string> Read(bool onlyUpTo) {
        std::vector<std::string> tables;
        int tableDepth = 0;  // depth of the table element being read, 0 outside
        for (Token token; (token = scanner_.Next()) != Token::End;) {
            if (token == Token::StartElement && scanner_.Depth() == 1) names_.Learn(scanner_);
            if (tableDepth == 0) {
                if (token != Token::StartElement || scanner_.Name() != names_.table) continue;
                const auto* name = scanner_.Find(names_.tableName);
                tables.emplace_back(name != nullptr ? scanner_.Value(*name) : "");
                if (wanted_ && tables.size() - 1 == *wanted_) {
                    tableDepth = scanner_.Depth();
                    row_ = 0;
                } else {
                    SkipElement();
                }
                continue;
            }
            if (token == Token::EndElement && scanner_.Depth() + 1 == tableDepth) {
                tableDepth = 0;
                if (onlyUpTo) break;
                continue;
            }
            if (token != Token::StartElement) continue;
            const std::string_view name = scanner_.Name();
            if (name == names_.row) {
                ReadRow();
            } else if (name == names_.table) {
                SkipElement();  // a table inside a table's shapes or cells
            }
        }
        return tables;
    }

  private:
    // Past the end of the element just started.
    void SkipElement() {
        const int depth = scanner_.Depth();
        while (scanner_.Depth() >= depth) {
            if (scanner_.Next() == Token::End) return;
        }
    }

    void ReadRow() {
        const std::uint64_t repeat = RepeatOf(scanner_, names_.rowsRepeated);
        const int depth = scanner_.Depth();
        cells_.clear();
        std::uint64_t column = 1;
        for (Token token; (token = scanner_.Next()) != Token::End;) {
            if (token == Token::EndElement && scanner_.Depth() < depth) break;
            if (token != Token::StartElement) continue;
            const std::string_view name = scanner_.Name();
            if (name != names_.cell && name != names_.coveredCell) {
                continue;
            }
            const std::uint64_t columns = RepeatOf(scanner_, names_.columnsRepeated);
            const CellContent content = ReadCell();
            if (content.kind != CellKind::Empty) {
                if (column + columns - 1 > static_cast<std::uint64_t>(kMaxReadColumns) ||
                    row_ + 1 > static_cast<std::uint64_t>(kMaxReadRows)) {
                    throw WorkbookReadError(
                        OversizedSheetText(static_cast<long long>(row_ + 1),
                                           static_cast<long long>(column + columns - 1)));
                }
                cells_.push_back({column, columns, content});
            }
            column = std::min(column + columns, kFarAway);
        }
        if (!cells_.empty() && row_ + repeat > static_cast<std::uint64_t>(kMaxReadRows)) {
            throw WorkbookReadError(
                OversizedSheetText(static_cast<long long>(row_ + repeat),
                                   static_cast<long long>(cells_.front().column)));
        }
        for (std::uint64_t r = 0; r < repeat && !cells_.empty(); ++r) {
            const int row = static_cast<int>(row_ + r + 1);
            for (const RowCell& cell : cells_) {
                for (std::uint64_t c = 0; c < cell.repeat; ++c) {
                    Store(row, static_cast<int>(cell.column + c), cell.content);
                }
            }
        }
        row_ = std::min(row_ + repeat, kFarAway);
    }

    void Store(int row, int column, const CellContent& content) {
        switch (content.kind) {
            case CellKind::Number:
                sheet_->SetNumber(row, column, content.number);
                break;
            case CellKind::Text:
                sheet_->SetTextIndex(row, column, content.text);
                break;
            case CellKind::Boolean:
                sheet_->SetBoolean(row, column, content.boolean);
                break;
            case CellKind::Empty:
                break;
        }
    }

    // The value of the cell just started, its element read to its end.
    CellContent ReadCell() {
        CellContent content;
        std::string_view type;
        std::string_view calcType;
        std::optional<std::string> kept;  // a text the attributes give
        double number = 0;
        bool numberGiven = false;
        bool boolean = false;
        for (const auto& attribute : scanner_.Attributes()) {
            const std::string_view name = attribute.name;
            if (name == names_.valueType) {
                type = attribute.raw;
            } else if (name == names_.calcValueType) {
                calcType = attribute.raw;
            } else if (name == names_.value) {
                const std::string_view value = scanner_.Value(attribute);
                const auto parsed =
                    std::from_chars(value.data(), value.data() + value.size(), number);
                numberGiven = parsed.ec == std::errc() &&
                              parsed.ptr == value.data() + value.size() && std::isfinite(number);
                if (!numberGiven) {
                    scanner_.Fail("в ячейке не число: «" + QuoteFileText(value) + "»");
                }
            } else if (name == names_.stringValue) {
                kept = std::string(scanner_.Value(attribute));
            } else if (name == names_.booleanValue) {
                const std::string_view value = scanner_.Value(attribute);
                boolean = value == "true" || value == "1";
            } else if (name == names_.dateValue) {
                kept = DateText(scanner_.Value(attribute));
            } else if (name == names_.timeValue) {
                kept = TimeText(scanner_.Value(attribute));
            }
        }
        const std::string& text = ReadParagraphs();
        const bool error = calcType == "error";
        if (!error && (type == "float" || type == "percentage" || type == "currency")) {
            if (!numberGiven) scanner_.Fail("у числовой ячейки нет значения");
            content.kind = CellKind::Number;
            content.number = number;
        } else if (!error && type == "boolean") {
            content.kind = CellKind::Boolean;
            content.boolean = boolean;
        } else if (!error && (type == "date" || type == "time") && kept) {
            content.kind = CellKind::Text;
            content.text = sheet_->Strings().Add(*kept);
        } else if (!type.empty() || !text.empty()) {
            // Strings, error cells and formula texts: the text the file shows for the cell.
            content.kind = CellKind::Text;
            content.text = sheet_->Strings().Add(!error && type == "string" && kept ? *kept : text);
        }
        return content;
    }

    // The paragraphs of the cell just started, joined by line breaks, with its white space as
    // the format has it: runs of spaces, tabs and line ends count as one space, and none at the
    // start of a paragraph; text:s, text:tab and text:line-break stand for what they say.
    const std::string& ReadParagraphs() {
        text_.clear();
        const int depth = scanner_.Depth();
        int paragraphDepth = 0;  // of the paragraph being read
        int annotationDepth = 0;
        bool firstParagraph = true;
        bool afterSpace = true;
        for (Token token; (token = scanner_.Next()) != Token::End;) {
            if (token == Token::EndElement) {
                if (scanner_.Depth() < depth) break;
                if (scanner_.Depth() < paragraphDepth) paragraphDepth = 0;
                if (scanner_.Depth() < annotationDepth) annotationDepth = 0;
                continue;
            }
            if (token == Token::Text) {
                if (paragraphDepth == 0 || annotationDepth != 0) continue;
                for (const char c : scanner_.Text()) {
                    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                        if (!afterSpace) text_ += ' ';
                        afterSpace = true;
                    } else {
                        text_ += c;
                        afterSpace = false;
                    }
                }
                CheckLength();
                continue;
            }
            const std::string_view name = scanner_.Name();
            if (annotationDepth != 0) continue;
            if (name == names_.annotation) {
                annotationDepth = scanner_.Depth();
            } else if (paragraphDepth == 0 &&
                       (name == names_.paragraph || name == names_.heading)) {
                if (!firstParagraph) text_ += '\n';
                firstParagraph = false;
                paragraphDepth = scanner_.Depth();
                afterSpace = true;
            } else if (paragraphDepth != 0 && name == names_.spaces) {
                std::uint64_t count = 1;
                if (const auto* c = scanner_.Find(names_.spaceCount)) {
                    const auto parsed =
                        std::from_chars(c->raw.data(), c->raw.data() + c->raw.size(), count);
                    if (parsed.ec != std::errc()) count = 1;
                }
                text_.append(static_cast<std::size_t>(std::min(count, kMaxSpaces)), ' ');
                afterSpace = false;
                CheckLength();
            } else if (paragraphDepth != 0 && name == names_.tab) {
                text_ += '\t';
                afterSpace = false;
            } else if (paragraphDepth != 0 && name == names_.lineBreak) {
                text_ += '\n';
                afterSpace = true;
            }
        }
        return text_;
    }

    void CheckLength() const {
        if (text_.size() > kMaxCellText) {
            scanner_.Fail("текст ячейки длиннее " + std::to_string(kMaxCellText >> 20) + " МиБ");
        }
    }

    XmlScanner& scanner_;
    Names names_;
    std::optional<std::size_t> wanted_;
    Sheet* sheet_;
    std::uint64_t row_ = 0;  // rows read so far
    std::vector<RowCell> cells_;
    std::string text_;
};

// Reads content.xml once: the table with this index into the sheet (when given), and the names
// of the tables, all of them or up to that one.
std::vector<std::string> ReadContent(const ZipArchive& archive, std::optional<std::size_t> wanted,
                                     Sheet* sheet, bool onlyUpTo) {
    const auto source = archive.Open(std::string(kContent), kMaxSheetPart);
    if (!source) throw WorkbookReadError("в файле нет содержимого книги (content.xml)");
    XmlScanner scanner(*source, std::string(kContent));
    ContentReader reader(scanner, wanted, sheet);
    auto tables = reader.Read(onlyUpTo);
    if (!onlyUpTo) {
        char rest[4096];
        while (source->Read(rest, sizeof rest) > 0) {
        }
    }
    return tables;
}

}  // namespace

std::shared_ptr<Workbook> ReadOpenDocument(const std::filesystem::path& file) {
    auto archive = std::make_shared<const ZipArchive>(file);
    if (const auto manifest = archive->ReadAll("META-INF/manifest.xml", kMaxSmallPart);
        manifest && manifest->find("encryption-data") != std::string::npos) {
        throw WorkbookReadError("книга защищена паролем");
    }
    auto book = std::make_shared<Workbook>(file.filename().string());
    Sheet& first = book->AddSheet("");
    const auto tables = ReadContent(*archive, 0, &first, false);
    if (tables.empty()) return std::make_shared<Workbook>(file.filename().string());
    first.SetName(tables[0]);
    for (std::size_t i = 1; i < tables.size(); ++i) book->AddPendingSheet(tables[i]);
    // The archive stays open for the later tables, so they come from the file that was opened.
    book->SetSheetLoader([archive](int index, Sheet& later) {
        ReadContent(*archive, static_cast<std::size_t>(index), &later, true);
    });
    return book;
}

}  // namespace spreadsheet
