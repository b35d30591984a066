/*
 * Checks both ways to read a 32-bit integer from text: TryStrToInt, which answers a refused text
 * with nullopt and is run over the table, and StrToInt, which throws EConvertError and has a test
 * of its own.
 */
#include "platform/vcl/str_to_int.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/vcl/vcl_exception.h"
#include "support/case_names.h"

namespace {

struct ConversionCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// The quotes make an empty text or its outer spaces visible in a failure.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class StrToIntTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(StrToIntTest, ConvertsOrRefuses) {
    const auto& c = GetParam();
    EXPECT_EQ(vcl::TryStrToInt(c.text), c.value) << "text: '" << c.text << "'";
}

// Leading spaces are skipped, but a trailing one, a tab or a space after the sign is refused. The
// sign counts in the range check of hex too: -$80000000 is the smallest value, while $80000000 is
// one past the largest and does not wrap to a negative. The smallest value is spelled -2147483647
// - 1 because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTest,
    testing::Values(
        ConversionCase{"0", 0}, ConversionCase{"7", 7}, ConversionCase{"05", 5},
        ConversionCase{"00", 0}, ConversionCase{"-3", -3}, ConversionCase{"+12", 12},
        ConversionCase{"   42", 42}, ConversionCase{"2147483647", 2147483647},
        ConversionCase{"-2147483648", -2147483647 - 1}, ConversionCase{"$1A", 26},
        ConversionCase{"x1a", 26}, ConversionCase{"X10", 16}, ConversionCase{"0x10", 16},
        ConversionCase{"0XfF", 255}, ConversionCase{"-$10", -16},
        ConversionCase{"$7FFFFFFF", 2147483647}, ConversionCase{"-$80000000", -2147483647 - 1},
        ConversionCase{"000000000000000000001", 1},
        // refused
        ConversionCase{"", std::nullopt}, ConversionCase{" ", std::nullopt},
        ConversionCase{"-", std::nullopt}, ConversionCase{"+", std::nullopt},
        ConversionCase{"5 ", std::nullopt}, ConversionCase{"5a", std::nullopt},
        ConversionCase{"1.0", std::nullopt}, ConversionCase{"1,5", std::nullopt},
        ConversionCase{"\t5", std::nullopt}, ConversionCase{"+ 5", std::nullopt},
        ConversionCase{"--5", std::nullopt}, ConversionCase{"$", std::nullopt},
        ConversionCase{"0x", std::nullopt}, ConversionCase{"$G", std::nullopt},
        ConversionCase{"2147483648", std::nullopt}, ConversionCase{"-2147483649", std::nullopt},
        ConversionCase{"$80000000", std::nullopt}, ConversionCase{"$FFFFFFFF", std::nullopt},
        ConversionCase{"99999999999999999999", std::nullopt}, ConversionCase{"abc", std::nullopt},
        ConversionCase{"５", std::nullopt}),
    case_names::ByText<&ConversionCase::text>());

TEST(StrToInt, ThrowsConvertErrorNamingTheText) {
    try {
        (void)vcl::StrToInt("12x");
        // Reached only if the call returns; without it a missing exception would pass.
        FAIL() << "no exception";
    } catch (const vcl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
    }
    EXPECT_THROW((void)vcl::StrToInt(""), vcl::EConvertError);
    EXPECT_EQ(vcl::StrToInt(" -17"), -17);
}

}  // namespace
