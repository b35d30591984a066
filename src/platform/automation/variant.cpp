/*
 * Holds the conversions of automation values and the two-dimensional array they may carry. The As
 * methods give typed access and refuse unsuitable kinds through Mismatch, while ToText and
 * ToSharedText turn a value into text for display. Text has two forms, inline bytes or a shared
 * buffer, which TextView hides from the other methods. An array either holds its cells or reads
 * them from a source, until the first non-const access copies them in.
 */
#include "platform/automation/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace automation {
namespace {

// Worded as the system words these codes, so the general error box reads as users know it.
constexpr const char* kTypeMismatch = "Несоответствие типа";
constexpr const char* kBadIndex = "Недопустимый индекс";

const char* KindName(VarType type) {
    switch (type) {
        case VarType::Empty:
            return "пустое значение";
        case VarType::Bool:
            return "логическое значение";
        case VarType::Int16:
        case VarType::Int32:
            return "целое число";
        case VarType::Double:
            return "число";
        case VarType::String:
            return "строка";
        case VarType::Dispatch:
            return "объект";
        case VarType::Array:
            return "массив";
        case VarType::Error:
            return "значение ошибки";
    }
    return "значение";
}

// Never returns, which lets the callers' switches end in it without a result.
[[noreturn]] void Mismatch(VarType have, const char* wanted) {
    throw EOleException(DISP_E_TYPEMISMATCH, std::string(kTypeMismatch) + ": " + KindName(have) +
                                                 " вместо значения типа «" + wanted + "»");
}

// The texts a spreadsheet shows for its cell errors, which come back as error values.
const char* SheetErrorText(HRESULT code) {
    // The codes have the top bit set and are negative as HRESULT, so they are compared as
    // unsigned. Null means that the code has no sheet text; ToText then reports a mismatch.
    switch (static_cast<std::uint32_t>(code)) {
        case 0x800A07D0u:
            return "#NULL!";
        case 0x800A07D7u:
            return "#DIV/0!";
        case 0x800A07DFu:
            return "#VALUE!";
        case 0x800A07E7u:
            return "#REF!";
        case 0x800A07EDu:
            return "#NAME?";
        case 0x800A07F4u:
            return "#NUM!";
        case 0x800A07FAu:
            return "#N/A";
        default:
            return nullptr;
    }
}

}  // namespace

namespace {

// Up to 16 bytes in at most four fixed-size moves that may overlap, reading only within the text:
// a general copy call per cell costs more than the copy.
void CopyShort(char* to, std::string_view text) {
    const char* from = text.data();
    const std::size_t size = text.size();
    // Two 8-byte moves, one from each end. For 11 bytes they cover 0 to 7 and 3 to 10, overlapping
    // in the middle; above 16 bytes a gap would remain.
    if (size >= 8) {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4) {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size > 0) {
        // First, middle and last byte cover sizes 1 to 3: size 3 writes 0, 1, 2; size 2 writes 0,
        // 1, 1; size 1 writes byte 0 three times.
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

}  // namespace

Variant::Variant(std::string_view value) {
    // The limit counts bytes, not letters: eight two-byte letters make 16 and already go to a
    // shared buffer.
    if (value.size() <= kShortTextCapacity) {
        ShortText& text = value_.emplace<ShortText>();
        CopyShort(text.bytes, value);
        text.size = static_cast<std::uint8_t>(value.size());
    } else {
        value_.emplace<base::SharedText>(value);
    }
}

std::string_view Variant::TextView() const {
    // Callers make sure that the value is a String first; for another kind std::get would throw
    // std::bad_variant_access instead of EOleException.
    if (const auto* text = std::get_if<ShortText>(&value_)) return text->View();
    return std::get<base::SharedText>(value_).View();
}

bool operator==(const Variant& a, const Variant& b) {
    // A short text given as SharedText stays in that form, so equal texts can sit in different
    // alternatives, which the plain comparison below would call unequal.
    if (a.Type() == VarType::String && b.Type() == VarType::String) {
        return a.TextView() == b.TextView();
    }
    // The kinds must match as well: Int32 1 and Double 1.0 are unequal. Objects and arrays are
    // equal only when they are the same instance, not by content.
    return a.value_ == b.value_;
}

bool Variant::AsBool() const {
    switch (Type()) {
        case VarType::Bool:
            return std::get<bool>(value_);
        case VarType::Int16:
            return std::get<std::int16_t>(value_) != 0;
        case VarType::Int32:
            return std::get<std::int32_t>(value_) != 0;
        case VarType::Double:
            return std::get<double>(value_) != 0;
        // Text is not parsed, so even "True" is a mismatch here, as is an empty value.
        default:
            Mismatch(Type(), "логическое значение");
    }
}

std::int32_t Variant::AsInt32() const {
    switch (Type()) {
        case VarType::Int16:
            return std::get<std::int16_t>(value_);
        case VarType::Int32:
            return std::get<std::int32_t>(value_);
        case VarType::Bool:
            return std::get<bool>(value_) ? -1 : 0;  // automation's true is -1
        case VarType::Double: {
            const double value = std::get<double>(value_);
            // The range is tested before the cast, which is undefined for values that do not fit.
            // 3.0 gives 3; 2.5 and 2147483648.0 throw. NaN fails the first comparison, and
            // infinity fails the range.
            if (value == std::trunc(value) &&
                value >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
                value <= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
                return static_cast<std::int32_t>(value);
            }
            throw EOleException(DISP_E_TYPEMISMATCH, std::string(kTypeMismatch) + ": число " +
                                                         NumberText(value) +
                                                         " не является 32-разрядным целым");
        }
        default:
            Mismatch(Type(), "целое число");
    }
}

double Variant::AsDouble() const {
    switch (Type()) {
        case VarType::Int16:
            return std::get<std::int16_t>(value_);
        case VarType::Int32:
            return std::get<std::int32_t>(value_);
        case VarType::Double:
            return std::get<double>(value_);
        // Bool ends here too, although AsInt32 accepts it.
        default:
            Mismatch(Type(), "число");
    }
}

std::string_view Variant::AsString() const {
    if (Type() != VarType::String) Mismatch(Type(), "строка");
    return TextView();
}

DispatchPtr Variant::AsDispatch() const {
    if (Type() != VarType::Dispatch) Mismatch(Type(), "объект");
    // The pointer may be null, since a Variant made from a null DispatchPtr still has the Dispatch
    // kind.
    return std::get<DispatchPtr>(value_);
}

const VariantArray& Variant::AsArray() const {
    if (Type() != VarType::Array) Mismatch(Type(), "массив");
    const auto& array = std::get<std::shared_ptr<VariantArray>>(value_);
    // A null array pointer has the Array kind but nothing to refer to, so it is reported as an
    // empty value.
    if (!array) Mismatch(VarType::Empty, "массив");
    return *array;
}

ErrorValue Variant::AsError() const {
    if (Type() != VarType::Error) Mismatch(Type(), "значение ошибки");
    return std::get<ErrorValue>(value_);
}

std::string Variant::ToText() const {
    switch (Type()) {
        case VarType::Empty:
            return {};
        case VarType::Bool:
            return BooleanText(std::get<bool>(value_));
        case VarType::Int16:
            return std::to_string(std::get<std::int16_t>(value_));
        case VarType::Int32:
            return std::to_string(std::get<std::int32_t>(value_));
        case VarType::Double:
            return NumberText(std::get<double>(value_));
        case VarType::String:
            return std::string(TextView());
        case VarType::Error:
            // An error without a sheet text, such as the omitted-argument marker, leaves the
            // switch and ends in the mismatch below.
            if (const char* text = SheetErrorText(std::get<ErrorValue>(value_).code)) return text;
            break;
        case VarType::Dispatch:
        case VarType::Array:
            break;
    }
    Mismatch(Type(), "строка");
}

base::SharedText Variant::ToSharedText() const {
    // Only this form can hand on its existing buffer; inline text and converted values need a new
    // one.
    if (const auto* text = std::get_if<base::SharedText>(&value_)) return *text;
    if (const auto* text = std::get_if<ShortText>(&value_)) return base::SharedText(text->View());
    return base::SharedText(ToText());
}

namespace {

// Zero is allowed and gives an array without cells, where every index is out of range.
void CheckSize(int rows, int cols) {
    if (rows < 0 || cols < 0) {
        throw EOleException(DISP_E_BADINDEX, std::string(kBadIndex) + ": размер массива " +
                                                 std::to_string(rows) + " × " +
                                                 std::to_string(cols));
    }
}

}  // namespace

VariantArray::VariantArray(int rows, int cols) : rows_(rows), cols_(cols) {
    // Must come before the resize: a negative size cast to size_t would become a huge one.
    CheckSize(rows, cols);
    // Both sizes are widened before the multiplication, as 1048576 × 16384 cells would overflow an
    // int.
    cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
}

// cells_ stays empty while source_ is set; At tells the two states apart by source_ alone.
VariantArray::VariantArray(int rows, int cols, std::shared_ptr<const ArraySource> source)
    : rows_(rows), cols_(cols), source_(std::move(source)) {
    CheckSize(rows, cols);
}

void VariantArray::BadIndex(int row, int col) const {
    throw EOleException(DISP_E_BADINDEX, std::string(kBadIndex) + ": [" + std::to_string(row) +
                                             ", " + std::to_string(col) + "] вне массива " +
                                             std::to_string(rows_) + " × " + std::to_string(cols_));
}

Variant VariantArray::At(int row, int col) const {
    // Checks the bounds even when the source answers, so ValueAt is only asked for positions
    // within the array. In a four-column array, [2, 3] gives index 1 * 4 + 2 = 6.
    const std::size_t index = IndexOf(row, col);
    return source_ ? source_->ValueAt(row, col) : cells_[index];
}

Variant& VariantArray::At(int row, int col) {
    const std::size_t index = IndexOf(row, col);
    // The caller may write through the returned reference, so the values must be held here first.
    // A mere read through a non-const array also pays for this full copy.
    if (source_) {
        // Filled apart from cells_, so that if ValueAt throws midway the array still reads from
        // its source.
        std::vector<Variant> cells(static_cast<std::size_t>(rows_) *
                                   static_cast<std::size_t>(cols_));
        for (int r = 1; r <= rows_; ++r) {
            for (int c = 1; c <= cols_; ++c) cells[IndexOf(r, c)] = source_->ValueAt(r, c);
        }
        cells_ = std::move(cells);
        // Released only after the cells are in place; while it is set, const reads would go to the
        // source and miss the write.
        source_.reset();
    }
    return cells_[index];
}

}  // namespace automation
