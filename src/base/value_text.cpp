#include "base/value_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace base {

std::string NumberText(double value) {
    if (value == 0) return "0";  // also for -0
    char buffer[512];
    if (std::isfinite(value) && value == std::trunc(value)) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        return std::string(buffer, result.ptr);
    }
    // A fraction shows the 15 significant digits a spreadsheet keeps exact; the last binary
    // digits of 1/3 are noise to the person who typed it.
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

SharedText NumberTexts::Of(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (!slots_.empty()) {
        if (const Slot& found = SlotOf(bits); !found.text.empty()) return found.text;
    }
    SharedText text(NumberText(value));
    if (text.size() < keptFrom_) return text;
    ++made_;
    if (kept_ == kMostKept) return text;
    // At most half the slots taken: a free one is never far from where a value hashes.
    if (2 * (kept_ + 1) > slots_.size()) Grow();
    Slot& slot = SlotOf(bits);
    slot.bits = bits;
    slot.text = text;
    ++kept_;
    return text;
}

// The value's slot, or the free one where it goes: open addressing, looked for from where the
// value's bits hash on, a slot at a time.
NumberTexts::Slot& NumberTexts::SlotOf(std::uint64_t bits) {
    const std::size_t mask = slots_.size() - 1;
    // Fibonacci hashing spreads values that differ only in their low bits (0.1, 0.2, ...).
    std::size_t at = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15U) >> 32) & mask;
    while (!slots_[at].text.empty() && slots_[at].bits != bits) at = (at + 1) & mask;
    return slots_[at];
}

void NumberTexts::Grow() {
    std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
    for (Slot& slot : old) {
        if (!slot.text.empty()) SlotOf(slot.bits) = std::move(slot);
    }
}

std::string BooleanText(bool value) { return value ? "True" : "False"; }

namespace {

// A whole number of up to 15 digits with no leading zero reads and shows exactly as typed: the
// usual cell text, taken without a round trip through its shown form.
bool PlainWholeNumber(std::string_view text, double& number) {
    constexpr std::size_t kExactDigits = 15;
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > kExactDigits) return false;
    if (digits.front() == '0' && (digits.size() > 1 || negative)) return false;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    number = static_cast<double>(negative ? -value : value);
    return true;
}

}  // namespace

bool NumberFromText(std::string_view text, double& number) {
    if (PlainWholeNumber(text, number)) return true;
    // No text of a finite number is longer than 1e308's; anything longer is not one.
    constexpr std::size_t kLongestNumberText = 330;
    if (text.empty() || text.size() > kLongestNumberText) return false;
    // from_chars reads neither a sign "+" nor leading spaces: those texts fail here already.
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    if (!std::isfinite(value)) return false;
    // Only the very form the table shows: that text is what comes back after a save and a load.
    if (NumberText(value) == text) {
        number = value;
        return true;
    }
    // A fraction from 1e15 up to 2^52 shows its 15 digits as "1.23456789012346E+15", which reads
    // as a whole number that shows otherwise. The text is still one the table shows for a number
    // when a fraction near that value shows as it: one half beside it, or the largest fraction of
    // all for a text past it. It stands for its own value.
    if (value == std::trunc(value) && text.find('E') != std::string_view::npos) {
        constexpr double kLargestFraction = 4503599627370495.5;  // 2^52 - 1/2
        for (const double fraction :
             {value - 0.5, value + 0.5, std::copysign(kLargestFraction, value)}) {
            if (fraction != std::trunc(fraction) && NumberText(fraction) == text) {
                number = value;
                return true;
            }
        }
    }
    return false;
}

std::optional<double> NumberFromText(std::string_view text) {
    double number = 0;
    if (NumberFromText(text, number)) return number;
    return std::nullopt;
}

std::optional<bool> BooleanFromText(std::string_view text) {
    if (text == BooleanText(true)) return true;
    if (text == BooleanText(false)) return false;
    return std::nullopt;
}

}  // namespace base
