// Values that cross an automation call: the kinds that the workbook routines pass and get back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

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
    Variant(std::int16_t value) : value_(value) {}                              // NOLINT
    Variant(std::int32_t value) : value_(value) {}                              // NOLINT
    Variant(double value) : value_(value) {}                                    // NOLINT
    Variant(std::string value) : value_(std::move(value)) {}                    // NOLINT
    Variant(const char* value) : value_(std::string(value)) {}                  // NOLINT
    Variant(DispatchPtr value) : value_(std::move(value)) {}                    // NOLINT
    Variant(std::shared_ptr<VariantArray> value) : value_(std::move(value)) {}  // NOLINT
    Variant(ErrorValue value) : value_(value) {}                                // NOLINT

    // The marker for an omitted optional argument.
    static Variant Omitted() { return ErrorValue{DISP_E_PARAMNOTFOUND}; }

    [[nodiscard]] VarType Type() const { return static_cast<VarType>(value_.index()); }
    [[nodiscard]] bool IsEmpty() const { return Type() == VarType::Empty; }

    // Typed access; each throws EOleException(DISP_E_TYPEMISMATCH) when the value is of
    // another kind and cannot be converted.
    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] std::int32_t AsInt32() const;         // from Int16, Int32, a whole Double, Bool
    [[nodiscard]] double AsDouble() const;              // from any number
    [[nodiscard]] const std::string& AsString() const;  // String only
    [[nodiscard]] DispatchPtr AsDispatch() const;       // Dispatch only
    [[nodiscard]] VariantArray& AsArray() const;        // Array only
    [[nodiscard]] ErrorValue AsError() const;           // Error only

    // The value as text: empty for Empty, the string itself, whole numbers in plain decimal,
    // other numbers as NumberText gives them, booleans as "True"/"False".
    [[nodiscard]] std::string ToText() const;

    friend bool operator==(const Variant&, const Variant&) = default;

  private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, double, std::string, DispatchPtr,
                 std::shared_ptr<VariantArray>, ErrorValue>
        value_;
};

// The text of a number as every reader of cell values gives it: whole numbers in plain decimal
// ("3", "-12"), other numbers to 15 significant digits without trailing zeros ("0.5",
// "0.333333333333333", "1.5E-07").
std::string NumberText(double value);
// "True" or "False".
std::string BooleanText(bool value);

// A two-dimensional array of values, indexed [row, column] from 1, as a range's value comes back.
class VariantArray {
  public:
    VariantArray(int rows, int cols);

    [[nodiscard]] int Rows() const { return rows_; }
    [[nodiscard]] int Cols() const { return cols_; }
    // Throws EOleException(DISP_E_BADINDEX) outside 1..Rows, 1..Cols.
    [[nodiscard]] Variant& At(int row, int col);
    [[nodiscard]] const Variant& At(int row, int col) const;

  private:
    int rows_;
    int cols_;
    std::vector<Variant> cells_;  // row by row
};

}  // namespace automation
