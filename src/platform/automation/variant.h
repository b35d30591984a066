// Values that cross an automation call: the kinds that the workbook routines pass and get back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/shared_text.h"
#include "base/value_text.h"
#include "platform/automation/hresult.h"

namespace automation {

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;
class VariantArray;

// The kind of value a Variant holds.
enum class VarType { Empty, Bool, Int16, Int32, Double, String, Dispatch, Array, Error };

// An error value; DISP_E_PARAMNOTFOUND marks an omitted optional argument.
struct ErrorValue {
    HRESULT code = 0;
    friend bool operator==(const ErrorValue&, const ErrorValue&) = default;
};

class Variant {
  public:
    Variant() = default;
    Variant(bool value) : value_(value) {}  // NOLINT: implicit, as automation values convert
    Variant(std::int16_t value) : value_(value) {}  // NOLINT
    Variant(std::int32_t value) : value_(value) {}  // NOLINT
    Variant(double value) : value_(value) {}        // NOLINT
    // A short text, such as a number's, is held in the value itself: a call per cell costs no
    // allocation. A longer one is copied once into a buffer of its own, which copies of the value
    // then share.
    Variant(const std::string& value) : Variant(std::string_view(value)) {}  // NOLINT
    Variant(const char* value) : Variant(std::string_view(value)) {}         // NOLINT
    Variant(std::string_view value);                                         // NOLINT
    static constexpr std::size_t kShortTextCapacity = 15;
    Variant(base::SharedText value) : value_(std::move(value)) {}  // NOLINT: shared, not copied
    Variant(DispatchPtr value) : value_(std::move(value)) {}       // NOLINT
    Variant(std::shared_ptr<VariantArray> value) : value_(std::move(value)) {}  // NOLINT
    Variant(ErrorValue value) : value_(value) {}                                // NOLINT

    // The marker for an omitted optional argument.
    static Variant Omitted() { return ErrorValue{DISP_E_PARAMNOTFOUND}; }

    [[nodiscard]] VarType Type() const {
        return value_.index() == kShortTextIndex ? VarType::String
                                                 : static_cast<VarType>(value_.index());
    }
    [[nodiscard]] bool IsEmpty() const { return Type() == VarType::Empty; }

    // Typed access; each throws EOleException(DISP_E_TYPEMISMATCH) when the value is of
    // another kind and cannot be converted.
    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] std::int32_t AsInt32() const;  // from Int16, Int32, a whole Double, Bool
    [[nodiscard]] double AsDouble() const;       // from any number
    // String only; the view lives as long as the value, unmoved.
    [[nodiscard]] std::string_view AsString() const;
    [[nodiscard]] DispatchPtr AsDispatch() const;       // Dispatch only
    [[nodiscard]] const VariantArray& AsArray() const;  // Array only
    [[nodiscard]] ErrorValue AsError() const;           // Error only

    // The value as text: empty for Empty, the string itself, whole numbers in plain decimal,
    // other numbers as NumberText gives them, booleans as "True"/"False".
    [[nodiscard]] std::string ToText() const;
    // The same as the platform's text: a string value hands on its own text, not a copy.
    [[nodiscard]] base::SharedText ToSharedText() const;

    // Texts are equal by content, however each is held.
    friend bool operator==(const Variant& a, const Variant& b);

  private:
    // A text of up to 15 bytes, kept in the room the value has anyway.
    struct ShortText {
        char bytes[kShortTextCapacity];
        std::uint8_t size;
        [[nodiscard]] std::string_view View() const { return {bytes, size}; }
        friend bool operator==(const ShortText& a, const ShortText& b) {
            return a.View() == b.View();
        }
    };
    static constexpr std::size_t kShortTextIndex = 9;

    [[nodiscard]] std::string_view TextView() const;

    using Value =
        std::variant<std::monostate, bool, std::int16_t, std::int32_t, double, base::SharedText,
                     DispatchPtr, std::shared_ptr<VariantArray>, ErrorValue, ShortText>;
    // Type() reads each alternative's index as its VarType, the short text's as String.
    static_assert(
        std::is_same_v<std::variant_alternative_t<kShortTextIndex, Value>, ShortText> &&
        std::variant_size_v<Value> == kShortTextIndex + 1 &&
        std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(VarType::Error), Value>,
                       ErrorValue>);

    Value value_;
};

// The text of a number as every reader of cell values gives it, and of a boolean.
using base::BooleanText;
using base::NumberText;

// Where the values of an array come from when it does not hold them one by one: a large range
// of a sheet hands its cells out this way instead of copying millions of them.
class ArraySource {
  public:
    virtual ~ArraySource() = default;
    // The value at [row, column], both from 1 and within the array.
    [[nodiscard]] virtual Variant ValueAt(int row, int col) const = 0;
};

// A two-dimensional array of values, indexed [row, column] from 1, as a range's value comes back.
class VariantArray {
  public:
    VariantArray(int rows, int cols);
    // Values read from the source as they are asked for; the first write takes them all in.
    VariantArray(int rows, int cols, std::shared_ptr<const ArraySource> source);

    [[nodiscard]] int Rows() const { return rows_; }
    [[nodiscard]] int Cols() const { return cols_; }
    // Each throws EOleException(DISP_E_BADINDEX) outside 1..Rows, 1..Cols.
    [[nodiscard]] Variant& At(int row, int col);
    [[nodiscard]] Variant At(int row, int col) const;

  private:
    [[nodiscard]] std::size_t IndexOf(int row, int col) const {
        if (row < 1 || row > rows_ || col < 1 || col > cols_) [[unlikely]]
            BadIndex(row, col);
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(col - 1);
    }
    [[noreturn]] void BadIndex(int row, int col) const;

    int rows_;
    int cols_;
    std::shared_ptr<const ArraySource> source_;  // null once the values are held here
    std::vector<Variant> cells_;                 // row by row
};

}  // namespace automation
