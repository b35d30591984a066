#include "platform/spreadsheet/formats/cells/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace spreadsheet {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number too small for a double: its first significant digit lies so far behind the
// point that the exponent takes it below the smallest denormal.
bool Underflows(std::string_view text) {
    std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    long long magnitude = 0;  // the power of ten of the first significant digit
    bool significant = false;
    long long integerDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        significant = significant || text[i] != '0';
        if (significant) ++integerDigits;
    }
    if (significant) {
        magnitude = integerDigits - 1;
    } else if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] == '0'; ++i) --magnitude;
        --magnitude;
    }
    const auto e = text.find_first_of("eE");
    if (e == std::string_view::npos) return false;
    long long exponent = 0;
    std::size_t d = e + 1;
    const bool negative = d < text.size() && text[d] == '-';
    if (d < text.size() && (text[d] == '-' || text[d] == '+')) ++d;
    for (; d < text.size() && IsDigit(text[d]); ++d) {
        exponent = std::min(exponent * 10 + (text[d] - '0'), 1'000'000'000LL);
    }
    return magnitude + (negative ? -exponent : exponent) < 0;
}

}  // namespace

std::string_view TrimXmlSpace(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<double> ParseXsdDouble(std::string_view text) {
    text = TrimXmlSpace(text);
    if (text == "INF" || text == "+INF") return std::numeric_limits<double>::infinity();
    if (text == "-INF") return -std::numeric_limits<double>::infinity();
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') return std::nullopt;  // one sign only
    }
    // Digits or a point must come first (after a minus): the library would take "inf" as well.
    const std::size_t lead = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= lead || (!IsDigit(text[lead]) && text[lead] != '.')) return std::nullopt;
    // Short plain integers, the usual case, directly.
    if (text.size() <= 15 &&
        std::all_of(text.begin() + static_cast<std::ptrdiff_t>(lead), text.end(), IsDigit)) {
        std::int64_t value = 0;
        for (std::size_t i = lead; i < text.size(); ++i) value = value * 10 + (text[i] - '0');
        return static_cast<double>(lead == 1 ? -value : value);
    }
    double number = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (parsed.ptr != text.data() + text.size()) return std::nullopt;
    if (parsed.ec == std::errc::result_out_of_range) {
        if (Underflows(text)) return 0.0;
        return lead == 1 ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
    }
    if (parsed.ec != std::errc()) return std::nullopt;
    return number;
}

std::optional<bool> ParseXsdBoolean(std::string_view text) {
    text = TrimXmlSpace(text);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace spreadsheet
