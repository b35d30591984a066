/*
 * Turns an Office Open XML package into a Workbook. ReadOfficeOpenXml, at the end, drives the
 * work: the workbook part lists the sheets, and that part's relationships lead to the shared
 * texts, the styles and the worksheets. Package unpacks a part into memory whole, and ParseXml
 * feeds it to a handler that gathers what it needs from attributes, elements and characters. The
 * shared texts and the styles have to be read before the first worksheet, because cells refer to
 * both by index. WorksheetHandler then writes each cell straight into its Sheet.
 */
#include "platform/spreadsheet/formats/ooxml_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <orcus/sax_parser.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/spreadsheet/formats/cell_text.h"

// liborcus's own workbook reader (0.17) skips worksheets whose relationship targets are absolute
// paths, as several writers store them, and drops cells holding inline texts, which streaming
// writers produce. The parts are therefore read here with liborcus's archive and XML parsers.

namespace spreadsheet {
namespace {

using Bytes = std::vector<unsigned char>;

// The view points into `bytes`, so the caller must keep that buffer alive and unchanged for as
// long as the view, or a parser reading from it, is in use.
std::string_view View(const Bytes& bytes) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The archive reader hands entries back with a terminating zero.
    while (!view.empty() && view.back() == '\0') view.remove_suffix(1);
    return view;
}

class Package {
  public:
    // Loading happens in the constructor, so a Package that exists has its archive loaded; a
    // failure leaves as an exception for ReadOfficeOpenXml to translate.
    explicit Package(const std::filesystem::path& file)
        : stream_(file.c_str()), archive_(&stream_) {
        archive_.load();
    }
    // The part's bytes; nullopt when the package has no such part.
    std::optional<Bytes> Part(std::string_view name) const {
        Bytes bytes;
        try {
            // An absent entry and one that cannot be unpacked both end as nullopt. The caller
            // decides what that means: it is an error for the workbook part and for a worksheet,
            // while missing relationships, shared texts or styles just leave their collections
            // empty.
            if (!archive_.read_file_entry(name, bytes)) return std::nullopt;
        } catch (const orcus::zip_error&) {
            return std::nullopt;
        }
        return bytes;
    }

  private:
    // Declared before archive_, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the stream outlives the archive.
    orcus::zip_archive_stream_fd stream_;
    orcus::zip_archive archive_;
};

// The callbacks are found by name at compile time, and orcus::sax_handler supplies empty ones for
// those a handler does not define. They all run inside parse(), so the results are ready in
// `handler` on return; malformed XML leaves as an exception.
template <class Handler>
void ParseXml(std::string_view xml, Handler& handler) {
    orcus::sax_parser<Handler> parser(xml.data(), xml.size(), handler);
    parser.parse();
}

// "xl/workbook.xml" -> "xl/"
std::string FolderOf(std::string_view part) {
    // The result keeps its closing slash, and a name without a folder gives an empty string, so
    // callers can put it in front of a file name without checking.
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship target as a part name: absolute from the package root, or relative to the
// folder of the part that refers to it, with "." and ".." resolved.
std::string ResolveTarget(std::string_view folder, std::string_view target) {
    // With the folder "xl/", both "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" become
    // "xl/worksheets/sheet1.xml". Archive entry names have no leading slash, so it is dropped
    // here.
    std::string joined = !target.empty() && target.front() == '/'
                             ? std::string(target.substr(1))
                             : std::string(folder) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Without a further slash find gives npos, which min turns into the text's length. The last
    // segment thus ends there, and start moves one past the length, which ends the loop.
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            // A ".." above the root is ignored: "xl/../styles.xml" gives "styles.xml", and so does
            // "../styles.xml".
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

// Both fields are kept as the file writes them. The target is not yet a part name: it has to go
// through ResolveTarget with the folder of the part that owns the relationship.
struct Relationship {
    std::string type;
    std::string target;
};

// The parser reports an element's attributes before the element itself, so each handler keeps
// the attributes it needs until start_element.
class RelationshipsHandler : public orcus::sax_handler {
  public:
    void attribute(const orcus::sax::parser_attribute& attribute) {
        if (attribute.name == "Id")
            id_ = attribute.value;
        else if (attribute.name == "Type")
            type_ = attribute.value;
        else if (attribute.name == "Target")
            target_ = attribute.value;
    }
    void start_element(const orcus::sax::parser_element& element) {
        // An entry without an Id cannot be referred to and is passed over; of two entries with the
        // same Id the later one stays.
        if (element.name == "Relationship" && !id_.empty()) {
            relationships[id_] = Relationship{type_, target_};
        }
        // Cleared after every element, whatever its name, so that an element lacking an attribute
        // does not inherit the value of the one before it.
        id_.clear();
        type_.clear();
        target_.clear();
    }
    using orcus::sax_handler::attribute;

    std::unordered_map<std::string, Relationship> relationships;

  private:
    std::string id_;
    std::string type_;
    std::string target_;
};

// The relationships of a part, from "<folder>/_rels/<name>.rels".
std::unordered_map<std::string, Relationship> RelationshipsOf(const Package& package,
                                                              std::string_view part) {
    // For "xl/workbook.xml" the folder is "xl/" and the name "workbook.xml", which gives
    // "xl/_rels/workbook.xml.rels".
    const auto slash = part.rfind('/');
    const std::string folder = FolderOf(part);
    const std::string name(slash == std::string_view::npos ? part : part.substr(slash + 1));
    const auto bytes = package.Part(folder + "_rels/" + name + ".rels");
    RelationshipsHandler handler;
    // A part need not have relationships, so a missing file gives an empty map rather than an
    // error.
    if (bytes) ParseXml(View(*bytes), handler);
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // map would be copied.
    return std::move(handler.relationships);
}

// The length has to be compared first: for a text shorter than the tail the subtraction would wrap
// round and substr would throw.
bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A sheet as the workbook part lists it; the id leads through the workbook's relationships to the
// part that holds the cells.
struct SheetEntry {
    std::string name;
    std::string relationshipId;
};

// Collects the sheets in the order the workbook lists them, which becomes their order in the book,
// and the date system that WorksheetHandler needs to turn serial numbers into dates.
class WorkbookPartHandler : public orcus::sax_handler {
  public:
    void attribute(const orcus::sax::parser_attribute& attribute) {
        if (attribute.name == "name" && attribute.ns.empty()) name_ = attribute.value;
        // r:id, whatever the prefix of the relationships namespace is
        if (attribute.name == "id" && !attribute.ns.empty()) id_ = attribute.value;
        if (attribute.name == "date1904") date1904_ = attribute.value;
    }
    void start_element(const orcus::sax::parser_element& element) {
        if (element.name == "sheet") sheets.push_back(SheetEntry{name_, id_});
        // "1" and "true" are the two spellings of a true XML boolean; a missing attribute leaves
        // the string empty and so means the 1900 system.
        if (element.name == "workbookPr") date1904 = date1904_ == "1" || date1904_ == "true";
        date1904_.clear();
        name_.clear();
        id_.clear();
    }
    using orcus::sax_handler::attribute;

    std::vector<SheetEntry> sheets;
    bool date1904 = false;  // serial numbers count from 1904 rather than 1900

  private:
    std::string name_;
    std::string id_;
    std::string date1904_;
};

// The number formats of the cell styles (cellXfs), by style index.
class StylesHandler : public orcus::sax_handler {
  public:
    void attribute(const orcus::sax::parser_attribute& attribute) {
        if (attribute.name == "numFmtId") {
            // from_chars leaves its target alone when the text is not a number, so the zero set
            // here, the general format, stands for a malformed id.
            formatId_ = 0;
            std::from_chars(attribute.value.data(), attribute.value.data() + attribute.value.size(),
                            formatId_);
        } else if (attribute.name == "formatCode") {
            code_ = attribute.value;
        }
    }
    // Style records also occur in the cellStyleXfs list, which cells do not index. Only those
    // inside cellXfs are therefore counted, and their position in formatOfStyle_ is the number a
    // cell's s attribute gives.
    void start_element(const orcus::sax::parser_element& element) {
        if (element.name == "numFmt")
            custom_[formatId_] = KindOfFormatCode(code_);
        else if (element.name == "cellXfs")
            inCellStyles_ = true;
        else if (element.name == "xf" && inCellStyles_)
            formatOfStyle_.push_back(formatId_);
        formatId_ = 0;
        code_.clear();
    }
    void end_element(const orcus::sax::parser_element& element) {
        if (element.name == "cellXfs") inCellStyles_ = false;
    }
    using orcus::sax_handler::attribute;

    // Ids are turned into kinds only after parsing, so it does not matter whether a format is
    // defined before or after the style that uses it. The file's own definition of an id goes
    // before the built-in meaning.
    [[nodiscard]] std::vector<NumberKind> KindsOfStyles() const {
        std::vector<NumberKind> kinds;
        for (const int id : formatOfStyle_) {
            const auto custom = custom_.find(id);
            kinds.push_back(custom != custom_.end() ? custom->second : KindOfBuiltInFormat(id));
        }
        return kinds;
    }

  private:
    bool inCellStyles_ = false;
    int formatId_ = 0;
    std::string code_;
    std::unordered_map<int, NumberKind> custom_;
    std::vector<int> formatOfStyle_;
};

// Each <si> of the shared texts, its runs joined; phonetic runs left out.
class SharedStringsHandler : public orcus::sax_handler {
  public:
    // The table is only referred to and must outlive the handler; the texts land in it directly,
    // without an intermediate list.
    explicit SharedStringsHandler(StringTable& table) : table_(table) {}

    // A text may hold several runs, each with its own t element. Clearing only at si lets them add
    // up: the runs "Ab" and "c" give "Abc".
    void start_element(const orcus::sax::parser_element& element) {
        if (element.name == "si")
            text_.clear();
        else if (element.name == "rPh")
            inPhonetic_ = true;
        else if (element.name == "t")
            inText_ = !inPhonetic_;
    }
    void end_element(const orcus::sax::parser_element& element) {
        // An empty text is appended as well, because cells refer to shared texts by position and a
        // skipped one would shift all that follow.
        if (element.name == "si")
            table_.Append(text_);
        else if (element.name == "rPh")
            inPhonetic_ = false;
        else if (element.name == "t")
            inText_ = false;
    }
    // Appended, not assigned, so that runs and pieces join. The unnamed flag says whether the view
    // is short-lived, which does not matter since the characters are copied at once. White space
    // between elements falls outside t and is dropped.
    void characters(std::string_view value, bool) {
        if (inText_) text_.append(value);
    }

  private:
    StringTable& table_;
    std::string text_;
    bool inText_ = false;
    bool inPhonetic_ = false;
};

// "B7" -> row 7, column 2 (the row part may be missing when only a column is wanted).
bool ParseCellReference(std::string_view reference, int& row, int& column) {
    std::size_t i = 0;
    long long c = 0;
    for (; i < reference.size(); ++i) {
        char letter = reference[i];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') break;
        // Letters count in base 26 with A as 1, not 0: "B" is 2, "Z" is 26 and "AB" is 1 * 26 + 2
        // = 28. Checking the limit at each letter keeps a long run of letters from overflowing.
        c = c * 26 + (letter - 'A' + 1);
        if (c > kMaxColumns) return false;
    }
    long long r = 0;
    const std::size_t digitsFrom = i;
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9'; ++i) {
        r = r * 10 + (reference[i] - '0');
        if (r > kMaxRows) return false;
    }
    // Both parts are required and nothing may follow them: "B", "7", "B0" and "B7x" are all
    // refused. The output arguments are written only on success.
    if (c == 0 || i == digitsFrom || i != reference.size() || r == 0) return false;
    row = static_cast<int>(r);
    column = static_cast<int>(c);
    return true;
}

// Follows one worksheet from cell to cell. Attributes wait in reference_, pendingType_ and
// pendingStyle_ until their element starts; a cell's content then gathers in value_ or inline_,
// and Store writes it when the cell ends. The sheet and the styles are held by reference and must
// outlive the handler.
class WorksheetHandler : public orcus::sax_handler {
  public:
    WorksheetHandler(Sheet& sheet, const std::vector<NumberKind>& styles, bool date1904)
        : sheet_(sheet), styles_(styles), date1904_(date1904) {}

    void attribute(const orcus::sax::parser_attribute& attribute) {
        // Attributes with a prefix belong to extensions; one with the same local name must not
        // replace the cell's own.
        if (!attribute.ns.empty()) return;
        if (attribute.name == "r") {
            // Rows and cells share this attribute name: a row gives a plain number, a cell
            // something like "B7". It is therefore kept as text and interpreted once the element
            // is known.
            reference_ = attribute.value;
        } else if (attribute.name == "t") {
            pendingType_ = attribute.value;
        } else if (attribute.name == "s") {
            pendingStyle_ = attribute.value;
        } else if (attribute.name == "ref") {
            dimension_ = attribute.value;
        }
    }
    void start_element(const orcus::sax::parser_element& element) {
        const std::string_view name = element.name;
        if (name == "c") {
            inCell_ = true;
            // Taken over only when a cell starts, because the formula element inside it may have a
            // t attribute of its own, such as "shared", which must not change the cell's type
            // before Store.
            type_ = pendingType_;
            // Style 0 applies when the attribute is missing or is not a number.
            style_ = 0;
            std::from_chars(pendingStyle_.data(), pendingStyle_.data() + pendingStyle_.size(),
                            style_);
            value_.clear();
            inline_.clear();
            hasValue_ = false;
            // After B7 such a cell is C7, and at the start of a row it is column 1, as the row
            // element resets column_ to 0. A given reference sets the row as well and so overrides
            // the row element's number.
            if (reference_.empty()) {
                ++column_;  // a cell without a reference follows the one before it
            } else if (!ParseCellReference(reference_, row_, column_)) {
                throw WorkbookReadError("неверная ссылка на ячейку «" + reference_ + "»");
            }
        } else if (name == "dimension") {
            // The used range the writer announces: room for it at once, not row by row.
            const std::string_view ref = dimension_;
            int rows = 0;
            int columns = 0;
            // Only the far corner matters: "A1:C10" is read as "C10", so 10 rows and 3 columns,
            // and a single "A1" is read whole. A range that cannot be parsed just reserves
            // nothing, since the cells carry their own positions.
            if (ParseCellReference(
                    ref.substr(ref.find(':') == std::string_view::npos ? 0 : ref.find(':') + 1),
                    rows, columns)) {
                sheet_.Reserve(rows, columns);
            }
            dimension_.clear();
        } else if (name == "row") {
            int row = 0;
            const auto parsed =
                std::from_chars(reference_.data(), reference_.data() + reference_.size(), row);
            // A row whose number is missing, unreadable or out of range follows the one before it;
            // row_ starts at 0, so the first such row is 1.
            row_ = parsed.ec == std::errc() && row >= 1 && row <= kMaxRows ? row : row_ + 1;
            column_ = 0;
        } else if (inCell_ && name == "v") {
            inValue_ = true;
            // Set when the element starts, not when characters arrive, so a formula whose kept
            // result is an empty text is stored and not taken for a cell without a value.
            hasValue_ = true;
        } else if (inCell_ && name == "is") {
            inInline_ = true;
        } else if (inInline_ && name == "rPh") {
            inPhonetic_ = true;
        } else if (inInline_ && name == "t") {
            inText_ = !inPhonetic_;
        }
        // Cleared after every element, so that a cell without a reference, type or style does not
        // take over those of an earlier element.
        reference_.clear();
        pendingType_.clear();
        pendingStyle_.clear();
    }
    void characters(std::string_view value, bool) {
        // Formula text and white space between elements meet neither flag and are dropped; the
        // cell keeps only the result stored in v.
        if (inValue_)
            value_.append(value);
        else if (inText_)
            inline_.append(value);
    }
    void end_element(const orcus::sax::parser_element& element) {
        const std::string_view name = element.name;
        if (name == "c") {
            Store();
            inCell_ = false;
        } else if (name == "v") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
            hasValue_ = true;
        } else if (name == "rPh") {
            inPhonetic_ = false;
        } else if (name == "t") {
            inText_ = false;
        }
    }
    using orcus::sax_handler::attribute;

  private:
    void Store() {
        // Cells that carry only a style have no value and are skipped. The range still needs
        // checking here, because counting on from the previous row or column can pass the limits
        // that ParseCellReference enforces.
        if (!hasValue_ || row_ < 1 || row_ > kMaxRows || column_ < 1 || column_ > kMaxColumns) {
            return;
        }
        if (type_ == "inlineStr") {
            sheet_.SetText(row_, column_, inline_);
        } else if (type_ == "s") {
            // The index counts the shared texts in file order. They are already in the table at
            // this point, so an index past its end means that the file contradicts itself.
            std::uint32_t index = 0;
            const auto parsed =
                std::from_chars(value_.data(), value_.data() + value_.size(), index);
            if (parsed.ec != std::errc() || index >= sheet_.Strings().Size()) {
                throw WorkbookReadError("ячейка ссылается на текст, которого нет в книге");
            }
            sheet_.SetTextIndex(row_, column_, index);
        } else if (type_ == "b") {
            // Only "1" and "true" are true; other content is stored as false.
            sheet_.SetBoolean(row_, column_, value_ == "1" || value_ == "true");
        } else if (type_ == "str" || type_ == "e" || type_ == "d") {
            // formula texts, error values such as "#N/A", dates written as text
            sheet_.SetText(row_, column_, value_);
        } else {
            // Numbers usually come without a type, so a missing type and every type not named
            // above end here. from_chars ignores the locale and expects a point as decimal
            // separator.
            double number = 0;
            const auto parsed =
                std::from_chars(value_.data(), value_.data() + value_.size(), number);
            // The number has to use up the whole value: "12abc" is refused, not read as 12, and so
            // are an empty value and one too large for a double.
            if (parsed.ec != std::errc() || parsed.ptr != value_.data() + value_.size()) {
                throw WorkbookReadError("в ячейке не число: «" + value_ + "»");
            }
            // A file without styles, or a style number past the end of the list, gives a plain
            // number. Other kinds are stored as date or time text, so the serial number itself is
            // not kept.
            const NumberKind kind = style_ < styles_.size() ? styles_[style_] : NumberKind::Number;
            if (kind == NumberKind::Number) {
                sheet_.SetNumber(row_, column_, number);
            } else {
                sheet_.SetText(row_, column_, SerialDateTimeText(number, kind, date1904_));
            }
        }
    }

    Sheet& sheet_;
    const std::vector<NumberKind>& styles_;
    bool date1904_ = false;
    // Index into styles_, unlike pendingStyle_, which is the attribute's raw text.
    std::size_t style_ = 0;
    std::string pendingStyle_;
    std::string dimension_;
    // The current position, counted from 1; 0 means before the first row or column. It lasts from
    // one cell to the next, so that those without references can count on from it.
    int row_ = 0;
    int column_ = 0;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    bool inText_ = false;
    bool inPhonetic_ = false;
    bool hasValue_ = false;
    std::string reference_;
    std::string pendingType_;
    std::string type_;
    std::string value_;
    std::string inline_;
};

// Ends of relationship types, compared with EndsWith because the transitional and strict variants
// of the standard put different prefixes before the same ending. The leading slash keeps "/styles"
// from matching a type that ends in "tableStyles".
constexpr std::string_view kOfficeDocument = "/officeDocument";
constexpr std::string_view kSharedStrings = "/sharedStrings";
constexpr std::string_view kStyles = "/styles";

}  // namespace

std::shared_ptr<Workbook> ReadOfficeOpenXml(const std::filesystem::path& file) {
    try {
        const Package package(file);
        std::string workbookPart = "xl/workbook.xml";
        for (const auto& [id, relationship] : RelationshipsOf(package, "_rels/.rels")) {
            if (EndsWith(relationship.type, kOfficeDocument)) {
                workbookPart = ResolveTarget("", relationship.target);
            }
        }
        const auto workbookBytes = package.Part(workbookPart);
        // Without the workbook part there is no list of sheets, so nothing can be read.
        if (!workbookBytes) throw WorkbookReadError("в файле нет описания книги");
        WorkbookPartHandler workbookHandler;
        ParseXml(View(*workbookBytes), workbookHandler);

        const auto relationships = RelationshipsOf(package, workbookPart);
        const std::string folder = FolderOf(workbookPart);
        auto book = std::make_shared<Workbook>(file.filename().string());
        // The map has no fixed order, so the shared texts, the styles and the sheets each get a
        // pass of their own instead of being handled as they come up.
        for (const auto& [id, relationship] : relationships) {
            if (!EndsWith(relationship.type, kSharedStrings)) continue;
            if (const auto bytes = package.Part(ResolveTarget(folder, relationship.target))) {
                SharedStringsHandler handler(*book->Strings());
                ParseXml(View(*bytes), handler);
            }
        }
        // Stays empty when the package has no styles; numeric cells are then all stored as plain
        // numbers.
        std::vector<NumberKind> styles;
        for (const auto& [id, relationship] : relationships) {
            if (!EndsWith(relationship.type, kStyles)) continue;
            if (const auto bytes = package.Part(ResolveTarget(folder, relationship.target))) {
                StylesHandler handler;
                ParseXml(View(*bytes), handler);
                styles = handler.KindsOfStyles();
            }
        }
        for (const auto& entry : workbookHandler.sheets) {
            Sheet& sheet = book->AddSheet(entry.name);
            // The relationship id decides which part belongs to a sheet; part names and their
            // numbering need not follow the order of the sheets.
            const auto found = relationships.find(entry.relationshipId);
            if (found == relationships.end()) {
                throw WorkbookReadError("лист «" + entry.name + "» не найден в файле");
            }
            const auto bytes = package.Part(ResolveTarget(folder, found->second.target));
            if (!bytes) throw WorkbookReadError("лист «" + entry.name + "» не найден в файле");
            // A new handler for every sheet, so that the position and the flags of one do not
            // carry over into the next.
            WorksheetHandler handler(sheet, styles, workbookHandler.date1904);
            ParseXml(View(*bytes), handler);
        }
        return book;
    } catch (const WorkbookReadError&) {
        // WorkbookReadError is itself a std::exception, so it has to be caught before the last
        // clause, which would replace its precise message with the general one.
        throw;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it must not be reported as damage.
        throw;
    } catch (const std::exception&) {
        throw WorkbookReadError("файл повреждён: его содержимое не удалось разобрать");
    }
}

}  // namespace spreadsheet
