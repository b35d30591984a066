/*
 * Reads a text as a whole number only in its one plain spelling: 0 and -12 pass, while 007, -0 and
 * +5 give nothing.
 */
#include "platform/spreadsheet/document/cell_value.h"

namespace spreadsheet {

std::optional<double> PlainIntegerValue(std::string_view text) {
    // Fifteen digits stay below 2^53, so the double is exact.
    constexpr std::size_t kMaxDigits = 15;
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
    if (digits.front() == '0' && (digits.size() > 1 || negative)) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return static_cast<double>(negative ? -value : value);
}

}  // namespace spreadsheet
