#include "base/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "support/case_names.h"

namespace {

struct NumberCase {
    std::string text;
    std::optional<double> number;  // none: the text is not a number as the table shows one
    // A number the table shows as the text, where the number read shows otherwise.
    std::optional<double> shownFrom = std::nullopt;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class NumberFromTextTest : public testing::TestWithParam<NumberCase> {};

// A text is a number only in the very form NumberText gives some number, so that a loaded
// number saves back as a number and nothing else does.
TEST_P(NumberFromTextTest, readsOnlyTheFormNumbersAreShownIn) {
    const NumberCase& c = GetParam();
    const std::optional<double> number = base::NumberFromText(c.text);
    ASSERT_EQ(number.has_value(), c.number.has_value()) << c.text;
    if (number) {
        EXPECT_EQ(*number, *c.number);
        EXPECT_EQ(base::NumberText(c.shownFrom.value_or(*number)), c.text);
    }
    // The form for many cells reads the same, and leaves the number alone when it says no.
    double read = -7.5;
    EXPECT_EQ(base::NumberFromText(c.text, read), c.number.has_value()) << c.text;
    EXPECT_EQ(read, c.number.value_or(-7.5)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberFromTextTest,
    testing::Values(NumberCase{"5", 5}, NumberCase{"-3", -3}, NumberCase{"0", 0},
                    NumberCase{"2.5", 2.5}, NumberCase{"-0.125", -0.125},
                    NumberCase{"0.333333333333333", 0.333333333333333},
                    NumberCase{"1.5E-07", 1.5e-07}, NumberCase{"1E-300", 1e-300},
                    NumberCase{"999999999999999", 999999999999999.0},
                    NumberCase{"1234567890123456", 1234567890123456.0},
                    // 12345678901234567 as a double, and so as a loaded cell shows it
                    NumberCase{"12345678901234568", 12345678901234568.0},
                    NumberCase{"12345678901234567", std::nullopt}, NumberCase{"05", std::nullopt},
                    NumberCase{"+5", std::nullopt}, NumberCase{" 5", std::nullopt},
                    NumberCase{"5 ", std::nullopt}, NumberCase{"-0", std::nullopt},
                    NumberCase{"2.50", std::nullopt}, NumberCase{".5", std::nullopt},
                    NumberCase{"1e3", std::nullopt}, NumberCase{"1.5e-07", std::nullopt},
                    NumberCase{"0x10", std::nullopt}, NumberCase{"$1F", std::nullopt},
                    NumberCase{"INF", std::nullopt}, NumberCase{"inf", std::nullopt},
                    NumberCase{"NAN", std::nullopt}, NumberCase{"1E+400", std::nullopt},
                    NumberCase{"-", std::nullopt}, NumberCase{"True", std::nullopt},
                    NumberCase{"", std::nullopt}, NumberCase{"Лист", std::nullopt},
                    // whole numbers read digit by digit, at the edges of that path
                    NumberCase{"-999999999999999", -999999999999999.0},
                    NumberCase{"100000000000000", 100000000000000.0}, NumberCase{"-7", -7},
                    NumberCase{"10", 10}, NumberCase{"-05", std::nullopt},
                    NumberCase{"--5", std::nullopt}, NumberCase{"5-", std::nullopt},
                    NumberCase{"1 2", std::nullopt}, NumberCase{"1/2", std::nullopt},
                    NumberCase{"1:2", std::nullopt}, NumberCase{"000", std::nullopt},
                    // fractions from 1e15 up to 2^52 show in 15 digits and stand for that value
                    NumberCase{"1.23456789012346E+15", 1234567890123460.0, 1234567890123456.5},
                    NumberCase{"-1.23456789012346E+15", -1234567890123460.0, -1234567890123456.5},
                    NumberCase{"4.5035996273705E+15", 4503599627370500.0, 4503599627370495.5},
                    NumberCase{"1E+15", 1e15, 999999999999999.5},
                    NumberCase{"1.00000000000001E+15", 1000000000000010.0, 1000000000000010.5},
                    // no fraction shows so: past 2^52 every number is whole
                    NumberCase{"4.5035996273706E+15", std::nullopt},
                    NumberCase{"5E+15", std::nullopt}, NumberCase{"1.5E+16", std::nullopt},
                    NumberCase{"1E+300", std::nullopt},
                    NumberCase{"1.23456789012346e+15", std::nullopt},
                    NumberCase{"1.234567890123460E+15", std::nullopt},
                    NumberCase{"1.23456789012346E15", std::nullopt}),
    case_names::ByText<&NumberCase::text>());

// Every number the table shows reads back as itself, the longest included.
TEST(NumberFromText, everyShownNumberReadsBackAsItself) {
    for (const double value :
         {1e308, -1e308, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
          std::numeric_limits<double>::denorm_min(), 0.1, 1.0 / 3, 2.0 / 3 * 1e-5, 123456.75,
          9007199254740993.0, 4294967296.0, -2147483648.0}) {
        const std::string text = base::NumberText(value);
        const std::optional<double> back = base::NumberFromText(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(base::NumberText(*back), text);
    }
    EXPECT_EQ(base::NumberText(1e308).size(), 309u);
}

// The text of every fraction from 1e15 up to 2^52 reads as a number: its own text's value.
TEST(NumberFromText, TextOfEveryLargeFractionIsANumber) {
    constexpr double kFirst = 999999999999990.5;
    constexpr double kLast = 4503599627370495.5;  // the largest fraction a double holds
    constexpr int kSteps = 20000;
    for (int step = 0; step <= kSteps; ++step) {
        const double whole = std::floor(kFirst + (kLast - kFirst) / kSteps * step);
        for (const double value : {whole + 0.5, whole + 0.25, -(whole + 0.5)}) {
            if (value == std::trunc(value)) continue;
            const std::string text = base::NumberText(value);
            const std::optional<double> back = base::NumberFromText(text);
            ASSERT_TRUE(back.has_value()) << text;
            EXPECT_EQ(*back, std::strtod(text.c_str(), nullptr)) << text;
        }
    }
}

TEST(BooleanFromText, takesExactlyTheTextsBooleansAreShownAs) {
    EXPECT_EQ(base::BooleanFromText(base::BooleanText(true)), true);
    EXPECT_EQ(base::BooleanFromText(base::BooleanText(false)), false);
    for (const char* other : {"TRUE", "true", "FALSE", "Ложь", "1", "", "True "}) {
        EXPECT_FALSE(base::BooleanFromText(other).has_value()) << other;
    }
}

}  // namespace
