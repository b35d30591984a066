#include "base/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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
TEST_P(NumberFromTextTest, ReadsOnlyTheFormNumbersAreShownIn) {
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
TEST(NumberFromText, EveryShownNumberReadsBackAsItself) {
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

TEST(BooleanFromText, TakesExactlyTheTextsBooleansAreShownAs) {
    EXPECT_EQ(base::BooleanFromText(base::BooleanText(true)), true);
    EXPECT_EQ(base::BooleanFromText(base::BooleanText(false)), false);
    for (const char* other : {"TRUE", "true", "FALSE", "Ложь", "1", "", "True "}) {
        EXPECT_FALSE(base::BooleanFromText(other).has_value()) << other;
    }
}

// A number's text is made once for each value and shared by every cell that shows it, whatever
// values come between: two numbers in turn cost two texts, as many values as come cost one text
// each. A short text is made again each time, its holder copying it.
TEST(NumberTexts, EachDistinctValueHasOneSharedTextWhateverComesBetween) {
    base::NumberTexts texts(8);
    const base::SharedText first = texts.Of(1234.513671875);
    const base::SharedText second = texts.Of(1237.5107421875);
    EXPECT_EQ(first, base::NumberText(1234.513671875));
    EXPECT_EQ(second, base::NumberText(1237.5107421875));
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(texts.Of(1234.513671875).SharesWith(first));
        EXPECT_TRUE(texts.Of(1237.5107421875).SharesWith(second));
    }
    EXPECT_EQ(texts.Kept(), 2U);

    // Many values, each its own text, each once, all found again after the table has grown.
    std::vector<base::SharedText> made;
    for (int i = 0; i < 5000; ++i) made.push_back(texts.Of(1e10 + i + 0.25));
    EXPECT_EQ(texts.Kept(), 5002U);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(texts.Of(1e10 + i + 0.25).SharesWith(made[static_cast<std::size_t>(i)])) << i;
        ASSERT_EQ(made[static_cast<std::size_t>(i)], base::NumberText(1e10 + i + 0.25)) << i;
    }
    EXPECT_TRUE(texts.Of(1e308).SharesWith(texts.Of(1e308)));

    const base::SharedText half = texts.Of(0.5);
    EXPECT_EQ(half, "0.5");
    EXPECT_FALSE(texts.Of(0.5).SharesWith(half));
    EXPECT_EQ(texts.Kept(), 5003U);
}

// The table stops at kMostKept values: those kept are still shared, and a value met after it is
// full is shown right, made on each call.
TEST(NumberTexts, KeepsAtMostItsBoundAndStillShowsEveryValue) {
    base::NumberTexts texts(8);
    const base::SharedText first = texts.Of(1234.513671875);
    for (std::size_t i = 1; i < base::NumberTexts::kMostKept; ++i) {
        (void)texts.Of(1e10 + static_cast<double>(i) + 0.25);
    }
    EXPECT_EQ(texts.Kept(), base::NumberTexts::kMostKept);
    EXPECT_TRUE(texts.Of(1234.513671875).SharesWith(first));
    const base::SharedText late = texts.Of(1237.5107421875);
    EXPECT_EQ(late, base::NumberText(1237.5107421875));
    EXPECT_FALSE(texts.Of(1237.5107421875).SharesWith(late));
    EXPECT_EQ(texts.Kept(), base::NumberTexts::kMostKept);
    EXPECT_EQ(texts.Made(), base::NumberTexts::kMostKept + 2);
}

}  // namespace
