// The integer conversion against a plain reading of its rules: leading spaces, an optional sign,
// then decimal digits or hexadecimal ones after "$", "x", "X", "0x" or "0X"; the value must fit
// 32 signed bits and nothing may follow. StrToInt throws exactly where TryStrToInt gives nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vcl/str_to_int.h"
#include "platform/vcl/vcl_exception.h"

namespace {

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::int32_t> Reference(std::string_view text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(start);

    bool negative = false;
    if (rest.front() == '+' || rest.front() == '-') {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    bool hex = false;
    if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        hex = true;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.remove_prefix(2);
    }
    if (rest.empty()) return std::nullopt;
    for (const char c : rest) {
        if (!(hex ? IsHex(c) : IsDecimal(c))) return std::nullopt;
    }

    // Without leading zeros, more than 8 hex or 10 decimal digits cannot fit.
    const auto firstNonZero = rest.find_first_not_of('0');
    const std::string_view digits =
        firstNonZero == std::string_view::npos ? std::string_view() : rest.substr(firstNonZero);
    if (digits.size() > (hex ? 8U : 10U)) return std::nullopt;
    const std::uint64_t magnitude =
        digits.empty() ? 0 : std::stoull(std::string(digits), nullptr, hex ? 16 : 10);
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    if (magnitude > limit) return std::nullopt;
    const auto value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(value);
}

[[noreturn]] void Mismatch(std::string_view text, const char* what) {
    std::fprintf(stderr, "%s for \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto expected = Reference(text);
    if (vcl::TryStrToInt(text) != expected) Mismatch(text, "TryStrToInt differs from the rules");
    try {
        const std::int32_t value = vcl::StrToInt(text);
        if (!expected || value != *expected) Mismatch(text, "StrToInt accepted a wrong value");
    } catch (const vcl::EConvertError& error) {
        if (expected) Mismatch(text, "StrToInt refused a valid text");
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        // what() ends at the first zero byte a text may hold.
        if (std::string_view(error.what()) != message.substr(0, message.find('\0'))) {
            Mismatch(text, "StrToInt's message differs");
        }
    }
    return 0;
}
