#include "platform/spreadsheet/formats/ods/ods_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/spreadsheet/formats/cells/cell_text.h"
#include "platform/spreadsheet/formats/cells/number_text.h"
#include "platform/spreadsheet/formats/cells/sheet_cell_sink.h"
#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/formats/xml/xml_scanner.h"

namespace spreadsheet {
namespace {

using Token = XmlScanner::Token;

constexpr std::string_view kContent = "content.xml";
constexpr std::string_view kStyles = "styles.xml";
constexpr std::uint64_t kMaxSpaces = 1u << 16;  // text:s c="..."
// Past any sheet: where counting repeated rows and columns stops.
constexpr std::uint64_t kFarAway = 1ull << 40;

constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kNumberNs = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";
constexpr std::string_view kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// The local part of a qualified name: "table:name" -> "name".
std::string_view LocalOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::uint64_t RepeatOf(XmlScanner& scanner, std::string_view name) {
    const auto* attribute = scanner.Find(kTableNs, name);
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

struct CellContent {
    CellKind kind = CellKind::Empty;
    double number = 0;
    bool boolean = false;
    std::uint32_t text = 0;
};

// A cell's office:value-type, taken from its attribute before the cell's content is read: the
// attribute's bytes are the scanner's and do not outlive the next token.
enum class ValueType : std::uint8_t { None, Number, Boolean, DateOrTime, String, Other };

ValueType ValueTypeOf(std::string_view type) {
    if (type.empty()) return ValueType::None;
    if (type == "float" || type == "percentage" || type == "currency") return ValueType::Number;
    if (type == "boolean") return ValueType::Boolean;
    if (type == "date" || type == "time") return ValueType::DateOrTime;
    if (type == "string") return ValueType::String;
    return ValueType::Other;
}

struct RowCell {
    std::uint64_t column;  // from 1
    std::uint64_t repeat;
    CellContent content;
};

// Which cell styles show a time as a time of day: their data style is a time style whose hours
// wrap at a day (number:truncate-on-overflow not "false"). A time value with another style, or
// none, is a duration.
class TimeStyles {
  public:
    // Takes note of the element just started when it is a time style or a cell style.
    void Note(XmlScanner& scanner) {
        if (scanner.Is(kNumberNs, "time-style")) {
            const auto* name = scanner.Find(kStyleNs, "name");
            const auto* truncate = scanner.Find(kNumberNs, "truncate-on-overflow");
            if (name == nullptr || timeOfDay_.size() >= kMaxStyles) return;
            const bool wraps =
                truncate == nullptr || TrimXmlSpace(scanner.Value(*truncate)) != "false";
            timeOfDay_[std::string(scanner.Value(*name))] = wraps;
        } else if (scanner.Is(kStyleNs, "style")) {
            const auto* name = scanner.Find(kStyleNs, "name");
            const auto* data = scanner.Find(kStyleNs, "data-style-name");
            if (name == nullptr || data == nullptr || dataStyleOf_.size() >= kMaxStyles) return;
            std::string dataStyle(scanner.Value(*data));
            dataStyleOf_[std::string(scanner.Value(*name))] = std::move(dataStyle);
        }
    }

    [[nodiscard]] bool ShowsTimeOfDay(std::string_view cellStyle) const {
        if (cellStyle.empty()) return false;
        const auto data = dataStyleOf_.find(std::string(cellStyle));
        if (data == dataStyleOf_.end()) return false;
        const auto found = timeOfDay_.find(data->second);
        return found != timeOfDay_.end() && found->second;
    }

  private:
    static constexpr std::size_t kMaxStyles = 1u << 16;
    std::unordered_map<std::string, bool> timeOfDay_;
    std::unordered_map<std::string, std::string> dataStyleOf_;
};

// The cell style each column gives the cells that name none, by runs of columns.
struct ColumnStyle {
    std::uint64_t first;  // from 1
    std::uint64_t end;    // the column after the run
    std::string style;
};

// Reads the tables of content.xml: the one wanted into a sheet, the names of all.
class ContentReader {
  public:
    ContentReader(XmlScanner& scanner, std::optional<std::size_t> wanted, CellSink* cells,
                  TimeStyles& styles)
        : scanner_(scanner), wanted_(wanted), sink_(cells), styles_(styles) {}

    // The names of the tables, up to the wanted one when `onlyUpTo` is set.
    std::vector<std::string> Read(bool onlyUpTo) {
        std::vector<std::string> tables;
        int tableDepth = 0;  // depth of the table element being read, 0 outside
        for (Token token; (token = scanner_.Next()) != Token::End;) {
            if (tableDepth == 0) {
                if (token != Token::StartElement) continue;
                if (!scanner_.Is(kTableNs, "table")) {
                    styles_.Note(scanner_);
                    continue;
                }
                const auto* name = scanner_.Find(kTableNs, "name");
                tables.emplace_back(name != nullptr ? scanner_.Value(*name) : "");
                if (wanted_ && tables.size() - 1 == *wanted_) {
                    tableDepth = scanner_.Depth();
                    row_ = 0;
                    columns_.clear();
                    nextColumn_ = 1;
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
            if (scanner_.Is(kTableNs, "table-row")) {
                ReadRow();
            } else if (scanner_.Is(kTableNs, "table-column")) {
                NoteColumn();
            } else if (scanner_.Is(kTableNs, "table")) {
                SkipElement();  // a table inside a table's shapes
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

    void NoteColumn() {
        const std::uint64_t repeat = RepeatOf(scanner_, "number-columns-repeated");
        const auto* style = scanner_.Find(kTableNs, "default-cell-style-name");
        const std::uint64_t end = std::min(nextColumn_ + repeat, kFarAway);
        if (style != nullptr && nextColumn_ <= static_cast<std::uint64_t>(kMaxReadColumns)) {
            columns_.push_back({nextColumn_, end, std::string(scanner_.Value(*style))});
        }
        nextColumn_ = end;
    }

    // The cell style of a column, for its cells that name none.
    [[nodiscard]] std::string_view ColumnStyleOf(std::uint64_t column) const {
        const auto after =
            std::upper_bound(columns_.begin(), columns_.end(), column,
                             [](std::uint64_t c, const ColumnStyle& run) { return c < run.first; });
        if (after == columns_.begin() || std::prev(after)->end <= column) return {};
        return std::prev(after)->style;
    }

    void ReadRow() {
        const std::uint64_t repeat = RepeatOf(scanner_, "number-rows-repeated");
        const int depth = scanner_.Depth();
        cells_.clear();
        std::uint64_t column = 1;
        for (Token token; (token = scanner_.Next()) != Token::End;) {
            if (token == Token::EndElement && scanner_.Depth() < depth) break;
            if (token != Token::StartElement) continue;
            if (!scanner_.Is(kTableNs, "table-cell") &&
                !scanner_.Is(kTableNs, "covered-table-cell")) {
                continue;
            }
            const std::uint64_t columns = RepeatOf(scanner_, "number-columns-repeated");
            const CellContent content = ReadCell(ColumnStyleOf(column));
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
                sink_->SetNumber(row, column, content.number);
                break;
            case CellKind::Text:
                sink_->SetTextIndex(row, column, content.text);
                break;
            case CellKind::Boolean:
                sink_->SetBoolean(row, column, content.boolean);
                break;
            case CellKind::Empty:
                break;
        }
    }

    // The value of the cell just started, its element read to its end.
    CellContent ReadCell(std::string_view columnStyle) {
        CellContent content;
        ValueType type = ValueType::None;
        bool timeOfDay = styles_.ShowsTimeOfDay(columnStyle);
        bool error = false;               // a formula's error, which the file shows as its text
        std::optional<std::string> kept;  // a text the attributes give
        std::optional<std::string> timeValue;
        double number = 0;
        bool numberGiven = false;
        bool boolean = false;
        for (const auto& attribute : scanner_.Attributes()) {
            const std::string_view ns = scanner_.NamespaceOf(attribute.name, true);
            if (ns == kCalcExtNs && LocalOf(attribute.name) == "value-type") {
                error = attribute.raw == "error";
            }
            if (ns == kTableNs && LocalOf(attribute.name) == "style-name") {
                timeOfDay = styles_.ShowsTimeOfDay(scanner_.Value(attribute));
            }
            if (ns != kOfficeNs) continue;
            const std::string_view name = LocalOf(attribute.name);
            if (name == "value-type") {
                type = ValueTypeOf(attribute.raw);
            } else if (name == "value") {
                const std::string_view value = scanner_.Value(attribute);
                const std::optional<double> parsed = ParseXsdDouble(value);
                if (!parsed) scanner_.Fail("в ячейке не число: «" + QuoteFileText(value) + "»");
                number = *parsed;
                numberGiven = true;
            } else if (name == "string-value") {
                kept = std::string(scanner_.Value(attribute));
            } else if (name == "boolean-value") {
                boolean = ParseXsdBoolean(scanner_.Value(attribute)).value_or(false);
            } else if (name == "date-value") {
                const std::string_view value = scanner_.Value(attribute);
                kept = IsoDateTimeText(value).value_or(std::string(value.substr(0, 40)));
            } else if (name == "time-value") {
                // A time is a duration in this format; the cell's style may show it as a time
                // of day (the style may come after the value).
                timeValue = std::string(scanner_.Value(attribute).substr(0, 64));
            }
        }
        if (timeValue) {
            kept = (timeOfDay ? IsoTimeOfDayText(*timeValue) : IsoDurationText(*timeValue))
                       .value_or(*timeValue);
        }
        // From here on the scanner reads on: nothing above may keep a view of its bytes.
        const std::string& text = ReadParagraphs();
        if (!error && type == ValueType::Number) {
            if (!numberGiven) scanner_.Fail("у числовой ячейки нет значения");
            if (std::isfinite(number)) {
                content.kind = CellKind::Number;
                content.number = number;
            } else {
                // INF, NaN, 1e400: as a spreadsheet shows a number it cannot hold.
                content.kind = CellKind::Text;
                content.text = sink_->AddText(kImpossibleNumberText);
            }
        } else if (!error && type == ValueType::Boolean) {
            content.kind = CellKind::Boolean;
            content.boolean = boolean;
        } else if (!error && type == ValueType::DateOrTime && kept) {
            content.kind = CellKind::Text;
            content.text = sink_->AddText(*kept);
        } else if (type != ValueType::None || !text.empty()) {
            // Strings, error cells and formula texts: the text the file shows for the cell.
            content.kind = CellKind::Text;
            content.text =
                sink_->AddText(!error && type == ValueType::String && kept ? *kept : text);
        }
        return content;
    }

    // The cell's own paragraphs (not those of its shapes, notes, annotations or nested tables),
    // joined by line breaks, with their white space as the format has it: runs of spaces, tabs
    // and line ends count as one space, and none at the start of a paragraph; text:s, text:tab
    // and text:line-break stand for what they say.
    const std::string& ReadParagraphs() {
        text_.clear();
        const int depth = scanner_.Depth();
        int paragraphDepth = 0;  // of the paragraph being read
        int skipDepth = 0;       // of markup inside it whose text is not the cell's
        bool firstParagraph = true;
        bool afterSpace = true;
        for (Token token; (token = scanner_.Next()) != Token::End;) {
            if (token == Token::EndElement) {
                if (scanner_.Depth() < depth) break;
                if (scanner_.Depth() < paragraphDepth) paragraphDepth = 0;
                if (scanner_.Depth() < skipDepth) skipDepth = 0;
                continue;
            }
            if (token == Token::Text) {
                if (paragraphDepth == 0 || skipDepth != 0) continue;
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
            if (skipDepth != 0) continue;
            if (paragraphDepth == 0) {
                if (scanner_.Depth() == depth + 1 &&
                    (scanner_.Is(kTextNs, "p") || scanner_.Is(kTextNs, "h"))) {
                    if (!firstParagraph) text_ += '\n';
                    firstParagraph = false;
                    paragraphDepth = scanner_.Depth();
                    afterSpace = true;
                }
                continue;
            }
            // Spans, links and fields carry the paragraph's text; a note or a shape anchored in
            // it carries its own, and ruby its reading aid above the base text.
            const std::string_view name = scanner_.LocalName();
            if (scanner_.NamespaceOf(scanner_.Name(), false) != kTextNs || name == "note" ||
                name == "ruby-text") {
                skipDepth = scanner_.Depth();
            } else if (name == "s") {
                std::uint64_t count = 1;
                if (const auto* c = scanner_.Find(kTextNs, "c")) {
                    const auto parsed =
                        std::from_chars(c->raw.data(), c->raw.data() + c->raw.size(), count);
                    if (parsed.ec != std::errc()) count = 1;
                }
                text_.append(static_cast<std::size_t>(std::min(count, kMaxSpaces)), ' ');
                afterSpace = false;
                CheckLength();
            } else if (name == "tab") {
                text_ += '\t';
                afterSpace = false;
            } else if (name == "line-break") {
                text_ += '\n';
                afterSpace = true;
            }
        }
        return text_;
    }

    void CheckLength() const {
        if (text_.size() > kMaxCellTextBytes) throw WorkbookReadError(OversizedCellTextText());
    }

    XmlScanner& scanner_;
    std::optional<std::size_t> wanted_;
    CellSink* sink_;
    TimeStyles& styles_;
    std::vector<ColumnStyle> columns_;  // ascending by first column
    std::uint64_t nextColumn_ = 1;
    std::uint64_t row_ = 0;  // rows read so far
    std::vector<RowCell> cells_;
    std::string text_;
};

// Reads content.xml once: the table with this index into the sink (when given), and the names
// of the tables, all of them or up to that one.
std::vector<std::string> ReadContent(const ZipArchive& archive, std::optional<std::size_t> wanted,
                                     CellSink* cells, bool onlyUpTo) {
    const auto source = archive.Open(std::string(kContent), kMaxSheetPart);
    if (!source) throw WorkbookReadError("в файле нет содержимого книги (content.xml)");
    // The named cell styles and their data styles (the automatic ones come in content.xml). They
    // only say how times show: a styles part that cannot be read costs the table nothing.
    TimeStyles styles;
    try {
        if (const auto styleSource = archive.Open(std::string(kStyles), kMaxSmallPart)) {
            XmlScanner scanner(*styleSource, std::string(kStyles));
            for (Token token; (token = scanner.Next()) != Token::End;) {
                if (token == Token::StartElement) styles.Note(scanner);
            }
        }
    } catch (const WorkbookReadError&) {
        styles = TimeStyles();
    }
    XmlScanner scanner(*source, std::string(kContent));
    ContentReader reader(scanner, wanted, cells, styles);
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
    return ReadOpenDocument(std::make_shared<const ZipArchive>(file), file.filename().string());
}

std::shared_ptr<Workbook> ReadOpenDocument(std::shared_ptr<const ZipArchive> archive,
                                           const std::string& bookName) {
    if (const auto manifest = archive->ReadAll("META-INF/manifest.xml", kMaxSmallPart);
        manifest && manifest->find("encryption-data") != std::string::npos) {
        throw WorkbookReadError("книга защищена паролем");
    }
    auto book = std::make_shared<Workbook>(bookName);
    Sheet& first = book->AddSheet("");
    SheetCellSink firstCells(first);
    const auto tables = ReadContent(*archive, 0, &firstCells, false);
    if (tables.empty()) return std::make_shared<Workbook>(bookName);
    first.SetName(tables[0]);
    for (std::size_t i = 1; i < tables.size(); ++i) book->AddPendingSheet(tables[i]);
    // The archive stays open for the later tables, so they come from the file that was opened.
    book->SetSheetLoader([archive](int index, Sheet& later) {
        SheetCellSink laterCells(later);
        ReadContent(*archive, static_cast<std::size_t>(index), &laterCells, true);
    });
    return book;
}

}  // namespace spreadsheet
