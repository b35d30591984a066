/*
 * Checks how number and truth-value texts follow the XML Schema lexical rules: ParseXsdDouble
 * through a table of cases, ParseXsdBoolean through direct calls. Each table row pairs a text with
 * the double it must give, or with no value where the text has to be refused. Range problems are
 * not refusals here: too small gives zero and too large gives infinity.
 */
#include "platform/spreadsheet/formats/cells/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace spreadsheet {
namespace {

struct DoubleCase {
    const char* name;
    std::string text;
    std::optional<double> number;  // NaN for NaN
};

class XsdDoubleTest : public testing::TestWithParam<DoubleCase> {};

// Presence is compared first, then the value. The ASSERT stops a mismatch there, so the
// dereferences below are reached only when both sides hold a number.
TEST_P(XsdDoubleTest, ReadsTheLexicalFormsOfTheType) {
    const std::optional<double> got = ParseXsdDouble(GetParam().text);
    const std::optional<double>& want = GetParam().number;
    ASSERT_EQ(got.has_value(), want.has_value()) << GetParam().text;
    if (!want) return;
    // NaN is unequal to itself, so EXPECT_EQ could not pass for the NaN row.
    if (std::isnan(*want)) {
        EXPECT_TRUE(std::isnan(*got)) << *got;
    } else {
        EXPECT_EQ(*got, *want);
        // 0.0 == -0.0 holds, so the sign needs its own check: -1e-400 has to come out as plain
        // zero, with the sign bit clear.
        EXPECT_EQ(std::signbit(*got), std::signbit(*want));
    }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Texts, XsdDoubleTest,
    testing::Values(
        DoubleCase{"Integer", "42", 42}, DoubleCase{"Negative", "-7", -7},
        DoubleCase{"LeadingPlus", "+5", 5}, DoubleCase{"WhiteSpaceAround", " \t5\r\n", 5},
        DoubleCase{"Fraction", "2.5", 2.5}, DoubleCase{"PointFirst", ".5", 0.5},
        DoubleCase{"PointLast", "5.", 5}, DoubleCase{"Exponent", "+2.5E+1", 25},
        DoubleCase{"LongInteger", "12345678901234567", 12345678901234567.0},
        DoubleCase{"TooSmallIsZero", "1e-400", 0},
        DoubleCase{"NegativeTooSmallIsZero", "-1e-400", 0},
        DoubleCase{"Denormal", "4.9e-324", std::numeric_limits<double>::denorm_min()},
        DoubleCase{"TooLargeIsInfinite", "1e400", kInfinity},
        DoubleCase{"NegativeTooLarge", "-1e400", -kInfinity},
        DoubleCase{"Infinity", "INF", kInfinity},
        DoubleCase{"NegativeInfinity", " -INF ", -kInfinity},
        DoubleCase{"NotANumber", "NaN", std::numeric_limits<double>::quiet_NaN()},
        // What the type does not allow, although the C library would take some of it.
        DoubleCase{"LowerCaseInfinity", "inf", std::nullopt},
        DoubleCase{"Infinity spelt out", "Infinity", std::nullopt},
        DoubleCase{"LowerCaseNaN", "nan", std::nullopt},
        DoubleCase{"Hexadecimal", "0x10", std::nullopt},
        DoubleCase{"TwoSigns", "+-5", std::nullopt}, DoubleCase{"Empty", "", std::nullopt},
        DoubleCase{"SpacesOnly", "  ", std::nullopt},
        DoubleCase{"SpaceInside", "1 2", std::nullopt}, DoubleCase{"Trailing", "5x", std::nullopt},
        DoubleCase{"Comma", "2,5", std::nullopt}),
    [](const auto& param) {
        std::string name = param.param.name;
        // One name in the table has spaces, which gtest does not accept in a test name.
        std::erase(name, ' ');
        return name;
    });

TEST(XsdBooleanTest, ReadsTheFourFormsWithWhiteSpaceAround) {
    EXPECT_EQ(ParseXsdBoolean(" 1 "), true);
    EXPECT_EQ(ParseXsdBoolean("\ttrue\n"), true);
    EXPECT_EQ(ParseXsdBoolean("0"), false);
    EXPECT_EQ(ParseXsdBoolean("false"), false);
    // Case matters: only lower-case words are read, and digits other than 0 and 1 give no value.
    EXPECT_EQ(ParseXsdBoolean("TRUE"), std::nullopt);
    EXPECT_EQ(ParseXsdBoolean("2"), std::nullopt);
    EXPECT_EQ(ParseXsdBoolean(""), std::nullopt);
}

}  // namespace
}  // namespace spreadsheet
