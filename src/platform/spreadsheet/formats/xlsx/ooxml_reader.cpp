#include "platform/spreadsheet/formats/xlsx/ooxml_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/spreadsheet/formats/cells/cell_text.h"
#include "platform/spreadsheet/formats/cells/number_text.h"
#include "platform/spreadsheet/formats/cells/sheet_cell_sink.h"
#include "platform/spreadsheet/formats/cells/text_list.h"
#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/formats/xlsx/ooxml_text_escape.h"
#include "platform/spreadsheet/formats/xlsx/ooxml_writer.h"
#include "platform/spreadsheet/formats/xml/xml_scanner.h"

// The parts are read as they inflate, one token at a time: only the first sheet is read at
// once, and a text that many cells share is kept once.

namespace spreadsheet {
namespace {

using Token = XmlScanner::Token;

// Scans one part, if the package has it; false when it has not.
bool ScanPart(const ZipArchive& archive, const std::string& part, std::uint64_t limit,
              const std::function<void(XmlScanner&)>& read) {
    const auto source = archive.Open(part, limit);
    if (!source) return false;
    XmlScanner scanner(*source, part);
    read(scanner);
    // Reading the part to its end checks it against its checksum.
    char rest[4096];
    while (source->Read(rest, sizeof rest) > 0) {
    }
    return true;
}

// The local part of a qualified name: "r:id" -> "id".
std::string_view LocalOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// "xl/workbook.xml" -> "xl/"
std::string FolderOf(std::string_view part) {
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship target as a part name: absolute from the package root, or relative to the
// folder of the part that refers to it, with "." and ".." resolved.
std::string ResolveTarget(std::string_view folder, std::string_view target) {
    std::string joined = !target.empty() && target.front() == '/'
                             ? std::string(target.substr(1))
                             : std::string(folder) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const auto& segment : segments) resolved += (resolved.empty() ? "" : "/") + segment;
    return resolved;
}

struct Relationship {
    std::string type;
    std::string target;
};
using Relationships = std::unordered_map<std::string, Relationship>;

// The relationships of a part, from "<folder>/_rels/<name>.rels".
Relationships RelationshipsOf(const ZipArchive& archive, std::string_view part) {
    const auto slash = part.rfind('/');
    const std::string name(slash == std::string_view::npos ? part : part.substr(slash + 1));
    Relationships relationships;
    ScanPart(archive, FolderOf(part) + "_rels/" + name + ".rels", kMaxSmallPart,
             [&](XmlScanner& scanner) {
                 for (Token token; (token = scanner.Next()) != Token::End;) {
                     if (token != Token::StartElement || scanner.LocalName() != "Relationship") {
                         continue;
                     }
                     const auto* id = scanner.Find("Id");
                     const auto* type = scanner.Find("Type");
                     const auto* target = scanner.Find("Target");
                     if (id == nullptr || type == nullptr || target == nullptr) continue;
                     Relationship relationship{std::string(scanner.Value(*type)),
                                               std::string(scanner.Value(*target))};
                     relationships.try_emplace(std::string(scanner.Value(*id)),
                                               std::move(relationship));
                 }
             });
    return relationships;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct SheetEntry {
    std::string name;
    std::string relationshipId;
};

struct WorkbookPart {
    std::vector<SheetEntry> sheets;
    bool date1904 = false;  // serial numbers count from 1904 rather than 1900
};

WorkbookPart ReadWorkbookPart(XmlScanner& scanner) {
    WorkbookPart book;
    for (Token token; (token = scanner.Next()) != Token::End;) {
        if (token != Token::StartElement) continue;
        const std::string_view name = scanner.LocalName();
        // The main part of a text document or a presentation is no workbook.
        if (scanner.Depth() == 1 && name != "workbook") {
            throw WorkbookReadError(
                "это не книга электронной таблицы или её формат не поддерживается");
        }
        if (name == "sheet") {
            SheetEntry entry;
            for (const auto& attribute : scanner.Attributes()) {
                // r:id, whatever the prefix of the relationships namespace is
                if (attribute.name == "name") entry.name = scanner.Value(attribute);
                if (attribute.name != "id" && LocalOf(attribute.name) == "id") {
                    entry.relationshipId = scanner.Value(attribute);
                }
            }
            book.sheets.push_back(std::move(entry));
        } else if (name == "workbookPr") {
            if (const auto* date1904 = scanner.Find("date1904")) {
                book.date1904 = ParseXsdBoolean(scanner.Value(*date1904)).value_or(false);
            }
        }
    }
    return book;
}

// The number kinds of the cell styles (cellXfs), by style index.
std::vector<NumberKind> ReadStyles(XmlScanner& scanner) {
    std::unordered_map<int, NumberKind> custom;
    std::vector<int> formatOfStyle;
    bool inCellStyles = false;
    const auto formatId = [&scanner] {
        int id = 0;
        if (const auto* attribute = scanner.Find("numFmtId")) {
            const std::string_view value = scanner.Value(*attribute);
            std::from_chars(value.data(), value.data() + value.size(), id);
        }
        return id;
    };
    for (Token token; (token = scanner.Next()) != Token::End;) {
        const std::string_view name = scanner.LocalName();
        if (token == Token::EndElement && name == "cellXfs") inCellStyles = false;
        if (token != Token::StartElement) continue;
        if (name == "numFmt") {
            const int id = formatId();
            if (const auto* code = scanner.Find("formatCode")) {
                custom[id] = KindOfFormatCode(scanner.Value(*code));
            }
        } else if (name == "cellXfs") {
            inCellStyles = true;
        } else if (name == "xf" && inCellStyles) {
            formatOfStyle.push_back(formatId());
        }
    }
    std::vector<NumberKind> kinds;
    kinds.reserve(formatOfStyle.size());
    for (const int id : formatOfStyle) {
        const auto found = custom.find(id);
        kinds.push_back(found != custom.end() ? found->second : KindOfBuiltInFormat(id));
    }
    return kinds;
}

// The shared texts part into the list, each item's text runs joined (their phonetic readings
// left out) with its references resolved.
void ReadSharedTextsPart(XmlScanner& scanner, TextList& texts) {
    bool inText = false;
    int phonetic = 0;
    std::size_t textFrom = 0;  // where the text of the current run starts in the list's bytes
    std::string& bytes = texts.Bytes();
    for (Token token; (token = scanner.Next()) != Token::End;) {
        if (token == Token::Text) {
            if (inText && phonetic == 0) {
                bytes.append(scanner.Text());
                if (texts.OpenBytes() > kMaxCellTextBytes) {
                    throw WorkbookReadError(OversizedCellTextText());
                }
            }
            continue;
        }
        const std::string_view name = scanner.LocalName();
        const bool start = token == Token::StartElement;
        if (name == "t") {
            inText = start;
            if (start) textFrom = bytes.size();
            if (!start) DecodeOoxmlEscapes(bytes, textFrom);
        } else if (name == "rPh") {
            phonetic += start ? 1 : -1;
        } else if (name == "si" && !start) {
            if (texts.Count() == kMaxSharedTexts) {
                throw WorkbookReadError("в книге больше " + std::to_string(kMaxSharedTexts) +
                                        " общих текстов");
            }
            texts.End();
        }
    }
}

// "B7" -> row 7, column 2. Both parts are needed ("B" alone is refused), each within the
// sheet's limits.
bool ParseCellReference(std::string_view reference, int& row, int& column) {
    std::size_t i = 0;
    long long c = 0;
    for (; i < reference.size(); ++i) {
        char letter = reference[i];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') break;
        c = c * 26 + (letter - 'A' + 1);
        if (c > kMaxColumns) return false;
    }
    long long r = 0;
    const std::size_t digitsFrom = i;
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9'; ++i) {
        r = r * 10 + (reference[i] - '0');
        if (r > kMaxRows) return false;
    }
    if (c == 0 || i == digitsFrom || i != reference.size() || r == 0) return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

// Up to 15 digits and nothing else, the usual content of a table's cell: its value is read here,
// as the general parse would read it.
bool PlainDigits(std::string_view text) {
    if (text.empty() || text.size() > 15) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::uint64_t PlainDigitsWhole(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

double PlainDigitsValue(std::string_view digits) {
    return static_cast<double>(PlainDigitsWhole(digits));
}

enum class CellType : std::uint8_t { Number, SharedText, InlineText, Boolean, Date, Text };

CellType TypeOf(std::string_view type) {
    if (type.empty() || type == "n") return CellType::Number;
    if (type == "s") return CellType::SharedText;
    if (type == "inlineStr") return CellType::InlineText;
    if (type == "b") return CellType::Boolean;
    if (type == "d") return CellType::Date;  // an ISO 8601 date and time
    // formula texts "str", error values such as "#N/A" ("e")
    return CellType::Text;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
// Where a name ends in a tag, as the scanner has it.
bool EndsTagName(char c) { return IsXmlSpace(c) || c == '/' || c == '>' || c == '='; }

class WorksheetReader {
  public:
    WorksheetReader(CellSink& cells, TextList& texts, const std::vector<NumberKind>& styles,
                    bool date1904)
        : cells_(cells),
          texts_(texts),
          styles_(styles),
          date1904_(date1904),
          plainStyle_(styles.empty() || styles.front() == NumberKind::Number) {}

    void Read(XmlScanner& scanner) {
        for (;;) {
            // Cells in their usual shape are taken straight from the part's bytes.
            if (in_ == In::Nothing) {
                while (ReadPlainCell(scanner)) {
                }
            }
            const Token token = scanner.Next();
            if (token == Token::End) break;
            if (token == Token::Text) {
                if (in_ == In::Value || (in_ == In::InlineText && phonetic_ == 0)) {
                    value_.append(scanner.Text());
                    if (value_.size() > kMaxCellTextBytes) {
                        throw WorkbookReadError(OversizedCellTextText());
                    }
                }
                continue;
            }
            const std::string_view name = scanner.LocalName();
            if (token == Token::EndElement) {
                if (name == "c") {
                    --openCells_;
                    Store();
                    in_ = In::Nothing;
                } else if (name == "v" || name == "t") {
                    if (in_ == In::InlineText) DecodeOoxmlEscapes(value_, textFrom_);
                    if (in_ != In::Nothing) in_ = In::Cell;
                } else if (name == "rPh") {
                    --phonetic_;
                }
                continue;
            }
            if (name == "c") {
                ++openCells_;
                StartCell(scanner);
            } else if (in_ == In::Cell && name == "v") {
                if (valueCount_++ > 0) {
                    throw WorkbookReadError("у ячейки " + CellName(row_, column_) +
                                            " больше одного значения");
                }
                in_ = In::Value;
                hasValue_ = true;
            } else if (in_ == In::Cell && name == "f") {
                hasFormula_ = true;
            } else if (in_ == In::Cell && name == "is") {
                hasValue_ = true;
            } else if (in_ == In::Cell && name == "t") {
                in_ = In::InlineText;
                textFrom_ = value_.size();
            } else if (name == "rPh") {
                ++phonetic_;
            } else if (name == "row") {
                StartRow(scanner);
            } else if (name == "dimension") {
                Reserve(scanner);
            }
        }
    }

  private:
    enum class In : std::uint8_t { Nothing, Cell, Value, InlineText };

    // The most bytes a cell in its usual shape takes; a longer one goes the general way.
    static constexpr std::size_t kPlainCellBytes = 1024;
    static constexpr std::size_t kMaxPlainAttributes = 16;

    // `<c r=".." s=".." t=".."><v>..</v></c>`, `<c ...></c>` or `<c .../>`, with white space
    // before it, its attributes without references, tabs or line ends in their values, and its
    // value without references or carriage returns: read here as the general path reads it.
    // Anything else is left untouched to the general path, false.
    bool ReadPlainCell(XmlScanner& scanner) {
        if (scanner.Depth() + 2 > XmlScanner::kMaxDepth) return false;
        const std::string_view buffered = scanner.Ahead(kPlainCellBytes);
        if (openCells_ == 0) {
            if (const std::size_t taken = ReadNumberCells(buffered)) {
                scanner.Skip(taken);
                return true;
            }
        }
        // Looked at no further than a plain cell may reach: a failed look costs little.
        const std::string_view ahead = buffered.substr(0, kPlainCellBytes);
        const std::size_t n = ahead.size();
        std::size_t p = 0;
        const auto skipSpace = [&] {
            while (p < n && IsXmlSpace(ahead[p])) ++p;
        };
        // "</name>" with white space before its '>'
        const auto endTag = [&](char name) {
            if (p + 3 > n || ahead[p] != '<' || ahead[p + 1] != '/' || ahead[p + 2] != name) {
                return false;
            }
            p += 3;
            skipSpace();
            if (p == n || ahead[p] != '>') return false;
            ++p;
            return true;
        };
        skipSpace();
        if (p + 3 > n || ahead[p] != '<' || ahead[p + 1] != 'c' || !EndsTagName(ahead[p + 2])) {
            return false;
        }
        p += 2;
        std::array<std::pair<std::string_view, std::string_view>, kMaxPlainAttributes> attributes;
        std::size_t count = 0;
        bool selfClosing = false;
        for (;;) {
            skipSpace();
            if (p == n) return false;
            if (ahead[p] == '>') {
                ++p;
                break;
            }
            if (ahead[p] == '/') {
                if (p + 1 == n || ahead[p + 1] != '>') return false;
                p += 2;
                selfClosing = true;
                break;
            }
            const std::size_t nameFrom = p;
            while (p < n && !EndsTagName(ahead[p])) ++p;
            if (p == nameFrom || p == n) return false;
            const std::string_view name = ahead.substr(nameFrom, p - nameFrom);
            skipSpace();
            if (p == n || ahead[p] != '=') return false;
            ++p;
            skipSpace();
            if (p == n || (ahead[p] != '"' && ahead[p] != '\'')) return false;
            const char quote = ahead[p];
            std::size_t close = p + 1;
            for (; close < n && ahead[close] != quote; ++close) {
                const char c = ahead[close];
                if (c == '&' || c == '\t' || c == '\n' || c == '\r') return false;
            }
            if (close == n) return false;
            const std::string_view value = ahead.substr(p + 1, close - p - 1);
            p = close + 1;
            if (name.substr(0, 5) == "xmlns" || count == kMaxPlainAttributes) return false;
            for (std::size_t i = 0; i < count; ++i) {
                if (attributes[i].first == name) return false;
            }
            attributes[count++] = {name, value};
        }
        bool hasValue = false;
        std::string_view value;
        if (!selfClosing) {
            skipSpace();
            if (p + 3 <= n && ahead.substr(p, 3) == "<v>") {
                p += 3;
                std::size_t lt = p;
                for (; lt < n && ahead[lt] != '<'; ++lt) {
                    if (ahead[lt] == '&' || ahead[lt] == '\r') return false;
                }
                if (lt == n) return false;
                value = ahead.substr(p, lt - p);
                p = lt;
                if (!endTag('v')) return false;
                hasValue = true;
                skipSpace();
            }
            if (!endTag('c')) return false;
        }
        // The whole cell is in hand: read as the general path reads it.
        StartCell();
        for (std::size_t i = 0; i < count; ++i) {
            CellAttribute(attributes[i].first, attributes[i].second, attributes[i].second);
        }
        EndCellAttributes();
        if (hasValue) {
            valueCount_ = 1;
            hasValue_ = true;
            // An end of a cell with none open stores the last cell again: as it was read.
            if (openCells_ > 0) value_.assign(value);
        }
        Store(hasValue ? value : std::string_view());
        in_ = In::Nothing;
        scanner.Skip(p);
        return true;
    }

    // The commonest cells, `<c><v>digits</v></c>` and `<c r="B7"><v>digits</v></c>` with at most
    // 15 digits and white space before them, taken from the bytes in hand as long as they come,
    // each stored as the general path stores it; only where no cell is open, so that no later
    // end of a cell looks at what they leave behind. How many bytes they took.
    std::size_t ReadNumberCells(std::string_view ahead) {
        constexpr std::size_t kMaxReference = 16;
        const char* const from = ahead.data();
        const char* const end = from + ahead.size();
        const char* done = from;
        for (const char* p = from;;) {
            while (p != end && IsXmlSpace(*p)) ++p;
            if (end - p < 3 || p[0] != '<' || p[1] != 'c') break;
            p += 2;
            std::string_view reference;
            if (*p == ' ' && end - p > 4 && p[1] == 'r' && p[2] == '=' && p[3] == '"') {
                p += 4;
                const char* const referenceFrom = p;
                while (p != end &&
                       p - referenceFrom <= static_cast<std::ptrdiff_t>(kMaxReference) &&
                       ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') ||
                        (*p >= '0' && *p <= '9'))) {
                    ++p;
                }
                if (p == end || *p != '"' || p == referenceFrom ||
                    p - referenceFrom > static_cast<std::ptrdiff_t>(kMaxReference)) {
                    break;
                }
                reference = {referenceFrom, static_cast<std::size_t>(p - referenceFrom)};
                ++p;
            }
            if (end - p < 4 || std::string_view(p, 4) != "><v>") break;
            p += 4;
            const char* const digitsFrom = p;
            while (p != end && *p >= '0' && *p <= '9' && p - digitsFrom < 16) ++p;
            const auto digits = static_cast<std::size_t>(p - digitsFrom);
            if (digits == 0 || digits > 15 || end - p < 8 || std::string_view(p, 8) != "</v></c>") {
                break;
            }
            p += 8;
            // As StartCell, CellAttribute and EndCellAttributes leave a cell of this shape.
            type_ = CellType::Number;
            style_ = 0;
            hasValue_ = true;
            hasFormula_ = false;
            valueCount_ = 1;
            referenced_ = false;
            if (reference.empty()) {
                FollowInRow();
            } else {
                CellAttribute("r", reference, reference);
            }
            if (plainStyle_ && row_ >= 1 && row_ <= kMaxReadRows && column_ >= 1 &&
                column_ <= kMaxReadColumns) {
                cells_.SetWholeNumber(row_, column_, PlainDigitsWhole({digitsFrom, digits}));
            } else {
                Store({digitsFrom, digits});
            }
            done = p;
        }
        return static_cast<std::size_t>(done - from);
    }

    void StartRow(XmlScanner& scanner) {
        int row = 0;
        if (const auto* attribute = scanner.Find("r")) {
            const std::string_view value = attribute->raw;
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), row);
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) row = 0;
        }
        rowOfRow_ = row >= 1 && row <= kMaxRows ? row : rowOfRow_ + 1;
        row_ = rowOfRow_;
        column_ = 0;
    }

    void StartCell(XmlScanner& scanner) {
        StartCell();
        for (const auto& attribute : scanner.Attributes()) {
            CellAttribute(attribute.name, attribute.raw,
                          attribute.name == "r" ? scanner.Value(attribute) : attribute.raw);
        }
        EndCellAttributes();
    }

    void StartCell() {
        in_ = In::Cell;
        type_ = CellType::Number;
        style_ = 0;
        hasValue_ = false;
        hasFormula_ = false;
        valueCount_ = 0;
        value_.clear();
        referenced_ = false;
    }

    // `value` with its references resolved, `raw` as written.
    void CellAttribute(std::string_view name, std::string_view raw, std::string_view value) {
        if (name == "r") {
            // A cell stands where its own reference says, even outside its row element.
            if (!ParseCellReference(value, row_, column_)) {
                throw WorkbookReadError("неверная ссылка на ячейку «" + QuoteFileText(value) + "»");
            }
            referenced_ = true;
        } else if (name == "t") {
            type_ = TypeOf(raw);
        } else if (name == "s") {
            std::from_chars(raw.data(), raw.data() + raw.size(), style_);
        }
    }

    void EndCellAttributes() {
        if (!referenced_) FollowInRow();
    }

    // A cell without a reference follows the one before it, in its row element's row.
    void FollowInRow() {
        row_ = rowOfRow_;
        ++column_;
    }

    // The used range the writer announces: room for it at once, as far as a sheet is read.
    void Reserve(XmlScanner& scanner) {
        const auto* attribute = scanner.Find("ref");
        if (attribute == nullptr) return;
        const std::string_view ref = scanner.Value(*attribute);
        const auto colon = ref.find(':');
        int rows = 0;
        int columns = 0;
        if (ParseCellReference(colon == std::string_view::npos ? ref : ref.substr(colon + 1), rows,
                               columns)) {
            cells_.Reserve(std::min(rows, kMaxReadRows), std::min(columns, kMaxReadColumns));
        }
    }

    void Store() { Store(value_); }

    // `value` is the cell's value as read, value_ or a view of the part's bytes.
    void Store(std::string_view value) {
        if (!hasValue_) return;  // a formula with no result kept at all stays an empty cell
        if (row_ < 1 || column_ < 1 || column_ > kMaxColumns) {
            throw WorkbookReadError("ячейка за пределами листа");
        }
        if (row_ > kMaxReadRows || column_ > kMaxReadColumns) {
            throw WorkbookReadError(OversizedSheetText(row_, column_));
        }
        if (value.empty() && type_ != CellType::InlineText) {
            // An empty result, as tools that do not calculate write it for a formula: an empty
            // text, like a formula giving "".
            if (hasFormula_) cells_.SetText(row_, column_, "");
            return;
        }
        switch (type_) {
            case CellType::SharedText: {
                const std::string_view digits = TrimXmlSpace(value);
                std::uint32_t index = 0;
                const auto parsed =
                    std::from_chars(digits.data(), digits.data() + digits.size(), index);
                if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
                    index >= texts_.Count()) {
                    throw WorkbookReadError("ячейка " + CellName(row_, column_) +
                                            " ссылается на текст, которого нет в книге");
                }
                cells_.SetTextIndex(row_, column_, texts_.IndexIn(cells_, index));
                break;
            }
            case CellType::Boolean:
                cells_.SetBoolean(row_, column_, ParseXsdBoolean(value).value_or(false));
                break;
            case CellType::InlineText:
                cells_.SetText(row_, column_, value);
                break;
            case CellType::Date:
                // Shown as the other formats show a date and time.
                if (const auto shown = IsoDateTimeText(TrimXmlSpace(value))) {
                    cells_.SetText(row_, column_, *shown);
                } else {
                    cells_.SetText(row_, column_, value);
                }
                break;
            case CellType::Text:
                if (value.data() != value_.data()) value_.assign(value);
                DecodeOoxmlEscapes(value_, 0);
                cells_.SetText(row_, column_, value_);
                break;
            case CellType::Number: {
                const std::optional<double> number =
                    PlainDigits(value) ? PlainDigitsValue(value) : ParseXsdDouble(value);
                if (!number) {
                    throw WorkbookReadError("в ячейке " + CellName(row_, column_) + " не число: «" +
                                            QuoteFileText(value) + "»");
                }
                if (!std::isfinite(*number)) {
                    // INF, NaN, 1e400: as a spreadsheet shows a number it cannot hold.
                    cells_.SetText(row_, column_, kImpossibleNumberText);
                    break;
                }
                const NumberKind kind =
                    style_ < styles_.size() ? styles_[style_] : NumberKind::Number;
                if (kind != NumberKind::Number) {
                    if (const auto shown = SerialDateTimeText(*number, kind, date1904_)) {
                        cells_.SetText(row_, column_, *shown);
                        break;
                    }
                }
                cells_.SetNumber(row_, column_, *number);
                break;
            }
        }
    }

    CellSink& cells_;
    TextList& texts_;
    const std::vector<NumberKind>& styles_;
    bool date1904_ = false;
    bool plainStyle_ = true;  // a cell without a style shows a plain number, no date or time
    In in_ = In::Nothing;
    CellType type_ = CellType::Number;
    std::size_t style_ = 0;
    int row_ = 0;
    int column_ = 0;
    int phonetic_ = 0;
    bool hasValue_ = false;
    bool hasFormula_ = false;
    int rowOfRow_ = 0;         // the row of the current row element
    bool referenced_ = false;  // the current cell says where it is
    int valueCount_ = 0;
    int openCells_ = 0;         // cells begun by the general path and not yet ended
    std::size_t textFrom_ = 0;  // where the current inline run starts in value_
    std::string value_;
};

constexpr std::string_view kOfficeDocument = "/officeDocument";
constexpr std::string_view kSharedStrings = "/sharedStrings";
constexpr std::string_view kStyles = "/styles";

// What every sheet of the package needs: where the parts are and how numbers show.
class Package {
  public:
    explicit Package(std::shared_ptr<const ZipArchive> archive) : archive_(std::move(archive)) {
        const std::string workbookPart = WorkbookPartName(*archive_);
        if (!ScanPart(*archive_, workbookPart, kMaxSmallPart,
                      [&](XmlScanner& scanner) { book_ = ReadWorkbookPart(scanner); })) {
            throw WorkbookReadError("в файле нет описания книги");
        }
        folder_ = FolderOf(workbookPart);
        relationships_ = RelationshipsOf(*archive_, workbookPart);
        for (const auto& [id, relationship] : relationships_) {
            if (EndsWith(relationship.type, kStyles)) {
                ScanPart(*archive_, ResolveTarget(folder_, relationship.target), kMaxSmallPart,
                         [&](XmlScanner& scanner) { styles_ = ReadStyles(scanner); });
            }
        }
    }

    [[nodiscard]] const std::vector<SheetEntry>& Sheets() const { return book_.sheets; }

    void ReadSheet(std::size_t index, CellSink& cells) const {
        TextList texts = ReadSharedTexts();
        cells.ExpectTexts(texts.Count(), texts.TotalBytes());
        ReadSheetCells(index, cells, texts);
    }

  private:
    [[nodiscard]] TextList ReadSharedTexts() const {
        TextList texts;
        for (const auto& [id, relationship] : relationships_) {
            if (EndsWith(relationship.type, kSharedStrings)) {
                ScanPart(*archive_, ResolveTarget(folder_, relationship.target), kMaxTextsPart,
                         [&](XmlScanner& scanner) { ReadSharedTextsPart(scanner, texts); });
            }
        }
        return texts;
    }

    void ReadSheetCells(std::size_t index, CellSink& cells, TextList& texts) const {
        const SheetEntry& entry = book_.sheets.at(index);
        const auto found = relationships_.find(entry.relationshipId);
        WorksheetReader reader(cells, texts, styles_, book_.date1904);
        if (found == relationships_.end() ||
            !ScanPart(*archive_, ResolveTarget(folder_, found->second.target), kMaxSheetPart,
                      [&](XmlScanner& scanner) { reader.Read(scanner); })) {
            throw WorkbookReadError("лист «" + QuoteFileText(entry.name) + "» не найден в файле");
        }
    }

    std::shared_ptr<const ZipArchive> archive_;
    WorkbookPart book_;
    std::string folder_;
    Relationships relationships_;
    std::vector<NumberKind> styles_;
};

}  // namespace

std::string WorkbookPartName(const ZipArchive& archive) {
    std::string workbookPart = "xl/workbook.xml";
    // The package's own relationships, "_rels/.rels", are those of the part with no name.
    for (const auto& [id, relationship] : RelationshipsOf(archive, "")) {
        const std::string target = ResolveTarget("", relationship.target);
        if (EndsWith(relationship.type, kOfficeDocument) && archive.Contains(target)) {
            workbookPart = target;
        }
    }
    return workbookPart;
}

std::shared_ptr<Workbook> ReadOfficeOpenXml(const std::filesystem::path& file) {
    return ReadOfficeOpenXml(std::make_shared<const ZipArchive>(file), file.filename().string());
}

std::shared_ptr<Workbook> ReadOfficeOpenXml(std::shared_ptr<const ZipArchive> archive,
                                            std::string bookName) {
    auto package = std::make_shared<const Package>(std::move(archive));
    auto book = std::make_shared<Workbook>(std::move(bookName));
    const auto& sheets = package->Sheets();
    if (sheets.empty()) return book;
    SheetCellSink first(book->AddSheet(sheets[0].name));
    package->ReadSheet(0, first);
    for (std::size_t i = 1; i < sheets.size(); ++i) book->AddPendingSheet(sheets[i].name);
    // The archive stays open for the later sheets, so they come from the file that was opened
    // even when a save has replaced it since.
    book->SetSheetLoader([package](int index, Sheet& sheet) {
        SheetCellSink cells(sheet);
        package->ReadSheet(static_cast<std::size_t>(index), cells);
    });
    return book;
}

void ReadOfficeOpenXmlFirstSheet(
    std::shared_ptr<const ZipArchive> archive,
    const std::function<CellSink&(const std::string& sheetName)>& sinkFor) {
    const Package package(std::move(archive));
    if (package.Sheets().empty()) throw WorkbookReadError("в книге нет ни одного листа");
    package.ReadSheet(0, sinkFor(package.Sheets().front().name));
}

}  // namespace spreadsheet
