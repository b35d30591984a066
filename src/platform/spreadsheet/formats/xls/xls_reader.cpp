#include "platform/spreadsheet/formats/xls/xls_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/spreadsheet/formats/cells/cell_text.h"
#include "platform/spreadsheet/formats/cells/number_text.h"
#include "platform/spreadsheet/formats/cells/sheet_cell_sink.h"
#include "platform/spreadsheet/formats/cells/text_list.h"
#include "platform/spreadsheet/formats/encoding/byte_order.h"
#include "platform/spreadsheet/formats/encoding/charset_converters.h"
#include "platform/spreadsheet/formats/encoding/utf8.h"

namespace spreadsheet {
namespace {

using Bytes = std::span<const unsigned char>;

// Record types.
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kRichLabel = 0x00D6;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kBof = 0x0809;

constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint16_t kWorksheetSubstream = 0x0010;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint8_t kWorksheetType = 0;
// The format's grid: 65536 rows of 256 columns.
constexpr int kFormatColumns = 256;

[[noreturn]] void Damaged(const std::string& what) { throw XlsReadError(what); }

using little_endian::F64;
using little_endian::U16;
using little_endian::U32;

double RkValue(std::uint32_t rk) {
    double value = 0;
    if ((rk & 2u) != 0) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1u) != 0 ? value / 100 : value;
}

const char* ErrorText(std::uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        default:
            return "#N/A";
    }
}

std::string Utf8FromUtf16(const std::u16string& units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);  // half of a pair
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// Texts of the older version are bytes in the workbook's code page; a workbook that names none,
// or one not on the list, is taken to be in windows-1252, as the spreadsheet programs of its time
// wrote it.
class CodePageText {
  public:
    CodePageText() : charset_(CharsetOfCodePage(kDefaultCodePage)) {}

    void Use(std::uint16_t codePage) {
        const Charset* charset = CharsetOfCodePage(codePage);
        charset_ = charset != nullptr ? charset : CharsetOfCodePage(kDefaultCodePage);
    }

    [[nodiscard]] std::string Text(Bytes bytes) const {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (charset_ != nullptr) return DecodeCharset(*charset_, text);
        // Without a converter each byte stands for the character of the same number.
        std::string out;
        for (const unsigned char b : bytes) AppendUtf8(out, b);
        return out;
    }

  private:
    static constexpr std::uint16_t kDefaultCodePage = 1252;
    const Charset* charset_;
};

struct Record {
    std::uint16_t type = 0;
    Bytes data;
    std::size_t next = 0;  // where the following record starts
};

// The records of the workbook stream, one at a time, each checked against the stream's end.
class Records {
  public:
    explicit Records(Bytes stream) : stream_(stream) {}

    [[nodiscard]] std::size_t Size() const { return stream_.size(); }

    // The record at an offset; nothing at the stream's end.
    [[nodiscard]] std::optional<Record> At(std::size_t offset) const {
        if (offset >= stream_.size()) return std::nullopt;
        if (stream_.size() - offset < 4) Damaged("запись обрывается на конце потока книги");
        const std::uint16_t length = U16(stream_.data() + offset + 2);
        if (stream_.size() - offset - 4 < length) Damaged("запись длиннее потока книги");
        return Record{U16(stream_.data() + offset), stream_.subspan(offset + 4, length),
                      offset + 4 + length};
    }

    // The record at an offset with the data of the continuation records after it.
    [[nodiscard]] std::vector<Bytes> WithContinuations(const Record& record,
                                                       std::size_t& next) const {
        std::vector<Bytes> parts{record.data};
        next = record.next;
        while (const auto more = At(next)) {
            if (more->type != kContinue) break;
            parts.push_back(more->data);
            next = more->next;
        }
        return parts;
    }

  private:
    Bytes stream_;
};

// Reads across a record and its continuations. Every read is checked; running out is damage.
class PartsReader {
  public:
    explicit PartsReader(std::vector<Bytes> parts) : parts_(std::move(parts)) {}

    [[nodiscard]] bool AtEnd() {
        SkipExhausted();
        return part_ >= parts_.size();
    }

    std::uint8_t U8() {
        SkipExhausted();
        if (part_ >= parts_.size()) Damaged("текст обрывается на конце записи");
        return parts_[part_][offset_++];
    }
    std::uint16_t U16() {
        const std::uint16_t low = U8();
        return static_cast<std::uint16_t>(low | (U8() << 8));
    }
    std::uint32_t U32() {
        const std::uint32_t low = U16();
        return low | (static_cast<std::uint32_t>(U16()) << 16);
    }
    void Skip(std::uint64_t count) {
        while (count > 0) {
            SkipExhausted();
            if (part_ >= parts_.size()) Damaged("текст обрывается на конце записи");
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, Left()));
            offset_ += step;
            count -= step;
        }
    }

    // A text of the newer version: its length, its flags, then its characters, which may go
    // on in the next part with flags of their own.
    std::string UnicodeText(bool shortLength) {
        std::size_t count = shortLength ? U8() : U16();
        const std::uint8_t flags = U8();
        bool wide = (flags & 0x01) != 0;
        const std::uint16_t runs = (flags & 0x08) != 0 ? U16() : 0;
        const std::uint32_t phonetic = (flags & 0x04) != 0 ? U32() : 0;
        std::u16string units;
        units.reserve(count);
        while (count > 0) {
            while (Left() == 0) {
                // The characters go on in the next part, which starts with flags of its own;
                // a part may hold nothing more than them.
                ++part_;
                offset_ = 0;
                if (Left() == 0) Damaged("текст обрывается на конце записи");
                wide = (parts_[part_][offset_++] & 0x01) != 0;
            }
            const Bytes part = parts_[part_];
            const std::size_t fit = std::min(count, wide ? Left() / 2 : Left());
            if (fit == 0) Damaged("текст обрывается на середине знака");
            for (std::size_t i = 0; i < fit; ++i) {
                units.push_back(
                    wide ? static_cast<char16_t>(::spreadsheet::U16(part.data() + offset_ + 2 * i))
                         : static_cast<char16_t>(part[offset_ + i]));
            }
            offset_ += wide ? fit * 2 : fit;
            count -= fit;
        }
        Skip(std::uint64_t{runs} * 4 + phonetic);
        return Utf8FromUtf16(units);
    }

  private:
    [[nodiscard]] std::size_t Left() const {
        return part_ < parts_.size() ? parts_[part_].size() - offset_ : 0;
    }
    void SkipExhausted() {
        while (part_ < parts_.size() && offset_ >= parts_[part_].size()) {
            ++part_;
            offset_ = 0;
        }
    }

    std::vector<Bytes> parts_;
    std::size_t part_ = 0;
    std::size_t offset_ = 0;
};

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
};

class XlsReader {
  public:
    XlsReader(Bytes stream, std::string bookName)
        : records_(stream), book_(std::make_shared<Workbook>(std::move(bookName))) {}

    std::shared_ptr<Workbook> Read() {
        const auto bof = records_.At(0);
        if (!bof || bof->type != kBof || bof->data.size() < 4 ||
            ::spreadsheet::U16(bof->data.data() + 2) != kGlobalsSubstream) {
            Damaged("поток книги не начинается с описания книги");
        }
        version_ = ::spreadsheet::U16(bof->data.data());
        if (version_ != kBiff8 && version_ != kBiff5) {
            Damaged("версия книги не поддерживается");
        }
        std::vector<SheetEntry> sheets = ReadGlobals(bof->next);
        bool first = true;
        for (SheetEntry& entry : sheets) {
            Sheet& sheet = book_->AddSheet(std::move(entry.name));
            // Only the first worksheet is read into cells; the program takes no other.
            if (first) {
                SheetCellSink cells(sheet);
                ReadSheet(entry.offset, cells);
            }
            first = false;
        }
        return book_;
    }

  private:
    std::string ShortText(Bytes data, std::size_t at) const {
        if (version_ == kBiff8) return PartsReader({data.subspan(at)}).UnicodeText(true);
        if (at >= data.size()) Damaged("имя листа обрывается");
        const std::size_t length = data[at];
        if (data.size() - at - 1 < length) Damaged("имя листа обрывается");
        return codePage_.Text(data.subspan(at + 1, length));
    }

    std::string LongText(std::vector<Bytes> parts) const {
        if (version_ == kBiff8) return PartsReader(std::move(parts)).UnicodeText(false);
        const Bytes data = parts.front();
        if (data.size() < 2) Damaged("текст обрывается на конце записи");
        const std::size_t length = ::spreadsheet::U16(data.data());
        if (data.size() - 2 < length) Damaged("текст обрывается на конце записи");
        return codePage_.Text(data.subspan(2, length));
    }

    std::vector<SheetEntry> ReadGlobals(std::size_t offset) {
        std::vector<SheetEntry> sheets;
        while (const auto record = records_.At(offset)) {
            offset = record->next;
            const Bytes data = record->data;
            switch (record->type) {
                case kEof:
                    return sheets;
                case kFilePass:
                    throw XlsProtectedError("книга защищена паролем");
                case kCodePage:
                    if (data.size() >= 2) codePage_.Use(::spreadsheet::U16(data.data()));
                    break;
                case kDateMode:
                    date1904_ = data.size() >= 2 && ::spreadsheet::U16(data.data()) == 1;
                    break;
                case kXf:
                    if (data.size() < 4) Damaged("запись стиля ячейки неполна");
                    if (xfFormats_.size() < 65536) {
                        xfFormats_.push_back(::spreadsheet::U16(data.data() + 2));
                    }
                    break;
                case kFormat: {
                    if (data.size() < 3) Damaged("запись числового формата неполна");
                    const std::uint16_t id = ::spreadsheet::U16(data.data());
                    std::string code = version_ == kBiff8
                                           ? PartsReader({data.subspan(2)}).UnicodeText(false)
                                           : ShortText(data, 2);
                    formats_[id] = KindOfFormatCode(code);
                    break;
                }
                case kBoundSheet: {
                    if (data.size() < 7) Damaged("запись листа неполна");
                    if (data[5] != kWorksheetType) break;  // charts, macros and modules
                    sheets.push_back({ShortText(data, 6), ::spreadsheet::U32(data.data())});
                    break;
                }
                case kSst: {
                    std::size_t next = 0;
                    PartsReader reader(records_.WithContinuations(*record, next));
                    offset = next;
                    reader.Skip(8);
                    while (!reader.AtEnd()) {
                        sst_.Add(reader.UnicodeText(false));
                    }
                    break;
                }
                default:
                    break;
            }
        }
        return sheets;
    }

    NumberKind KindOfXf(std::uint16_t xf) const {
        if (xf >= xfFormats_.size()) return NumberKind::Number;
        const std::uint16_t format = xfFormats_[xf];
        const auto custom = formats_.find(format);
        return custom != formats_.end() ? custom->second : KindOfBuiltInFormat(format);
    }

    static bool OnGrid(std::uint16_t column) { return column < kFormatColumns; }

    void PutNumber(CellSink& sheet, int row, int column, std::uint16_t xf, double value) const {
        if (!std::isfinite(value)) {
            sheet.SetText(row, column, kImpossibleNumberText);
            return;
        }
        if (const auto shown = SerialDateTimeText(value, KindOfXf(xf), date1904_)) {
            sheet.SetText(row, column, *shown);
        } else {
            sheet.SetNumber(row, column, value);
        }
    }

    void ReadSheet(std::uint32_t offset, CellSink& sheet) {
        const auto bof = records_.At(offset);
        if (!bof || bof->type != kBof || bof->data.size() < 4 ||
            ::spreadsheet::U16(bof->data.data() + 2) != kWorksheetSubstream) {
            Damaged("первый лист не найден в потоке книги");
        }
        std::size_t at = bof->next;
        int depth = 1;  // charts on the sheet bring substreams of their own
        bool stringPending = false;
        int pendingRow = 0;
        int pendingColumn = 0;
        while (const auto record = records_.At(at)) {
            at = record->next;
            const Bytes data = record->data;
            if (record->type == kBof) {
                ++depth;
                continue;
            }
            if (record->type == kEof) {
                if (--depth == 0) return;
                continue;
            }
            if (depth != 1) continue;
            if (record->type == kString) {
                std::size_t next = 0;
                std::vector<Bytes> parts = records_.WithContinuations(*record, next);
                at = next;
                if (stringPending) sheet.SetText(pendingRow, pendingColumn, LongText(parts));
                stringPending = false;
                continue;
            }
            if (data.size() < 6) continue;  // no cell record is this short
            const int row = ::spreadsheet::U16(data.data()) + 1;
            const std::uint16_t column = ::spreadsheet::U16(data.data() + 2);
            const std::uint16_t xf = ::spreadsheet::U16(data.data() + 4);
            switch (record->type) {
                case kNumber:
                    if (data.size() < 14) Damaged("запись числа неполна");
                    if (OnGrid(column)) PutNumber(sheet, row, column + 1, xf, F64(data.data() + 6));
                    break;
                case kRk:
                    if (data.size() < 10) Damaged("запись числа неполна");
                    if (OnGrid(column)) {
                        PutNumber(sheet, row, column + 1, xf,
                                  RkValue(::spreadsheet::U32(data.data() + 6)));
                    }
                    break;
                case kMulRk: {
                    // row, first column, then (style, number) pairs, then the last column
                    const std::size_t pairs = (data.size() - 6) / 6;
                    for (std::size_t i = 0; i < pairs; ++i) {
                        const std::size_t c = column + i;
                        if (c >= kFormatColumns) break;
                        const unsigned char* pair = data.data() + 4 + i * 6;
                        PutNumber(sheet, row, static_cast<int>(c) + 1, ::spreadsheet::U16(pair),
                                  RkValue(::spreadsheet::U32(pair + 2)));
                    }
                    break;
                }
                case kLabelSst: {
                    if (data.size() < 10) Damaged("запись текста неполна");
                    const std::uint32_t index = ::spreadsheet::U32(data.data() + 6);
                    if (index >= sst_.Count())
                        Damaged("ячейка ссылается на текст, которого нет в книге");
                    if (OnGrid(column)) {
                        sheet.SetTextIndex(row, column + 1, sst_.IndexIn(sheet, index));
                    }
                    break;
                }
                case kLabel:
                case kRichLabel:
                    if (OnGrid(column)) sheet.SetText(row, column + 1, LongText({data.subspan(6)}));
                    break;
                case kBoolErr:
                    if (data.size() < 8) Damaged("запись логического значения неполна");
                    if (!OnGrid(column)) break;
                    if (data[7] == 0) {
                        sheet.SetBoolean(row, column + 1, data[6] != 0);
                    } else {
                        sheet.SetText(row, column + 1, ErrorText(data[6]));
                    }
                    break;
                case kFormula: {
                    if (data.size() < 14) Damaged("запись формулы неполна");
                    stringPending = false;
                    if (!OnGrid(column)) break;
                    const unsigned char* result = data.data() + 6;
                    if (::spreadsheet::U16(result + 6) != 0xFFFF) {
                        PutNumber(sheet, row, column + 1, xf, F64(result));
                        break;
                    }
                    switch (result[0]) {
                        case 0:  // a text, in the record that follows
                            sheet.SetText(row, column + 1, "");
                            stringPending = true;
                            pendingRow = row;
                            pendingColumn = column + 1;
                            break;
                        case 1:
                            sheet.SetBoolean(row, column + 1, result[2] != 0);
                            break;
                        case 2:
                            sheet.SetText(row, column + 1, ErrorText(result[2]));
                            break;
                        default:  // the empty text
                            sheet.SetText(row, column + 1, "");
                            break;
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }

    Records records_;
    std::shared_ptr<Workbook> book_;
    std::uint16_t version_ = kBiff8;
    bool date1904_ = false;
    CodePageText codePage_;
    std::vector<std::uint16_t> xfFormats_;
    std::unordered_map<std::uint16_t, NumberKind> formats_;
    TextList sst_;
};

}  // namespace

std::shared_ptr<Workbook> ReadBinaryXls(const CompoundFile& container, std::string bookName) {
    std::optional<std::vector<unsigned char>> stream = container.ReadStream("Workbook");
    if (!stream) stream = container.ReadStream("Book");
    if (!stream) throw XlsReadError("в контейнере нет книги");
    return XlsReader(*stream, std::move(bookName)).Read();
}

}  // namespace spreadsheet
