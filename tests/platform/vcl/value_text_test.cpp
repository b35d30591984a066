#include "platform/vcl/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace {

struct NumberCase {
    std::string text;
    std::optional<double> number;  // none: the text is not a number as the table shows one
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class NumberFromTextTest : public testing::TestWithParam<NumberCase> {};

// A text is a number only in the very form NumberText gives that number, so that a number
// stored from it shows the same text again after a save and a load.
TEST_P(NumberFromTextTest, readsOnlyTheFormNumbersAreShownIn) {
    const NumberCase& c = GetParam();
    const std::optional<double> number = vcl::NumberFromText(c.text);
    ASSERT_EQ(number.has_value(), c.number.has_value()) << c.text;
    if (number) {
        EXPECT_EQ(*number, *c.number);
        EXPECT_EQ(vcl::NumberText(*number), c.text);
    }
    // The form for many cells reads the same, and leaves the number alone when it says no.
    double read = -7.5;
    EXPECT_EQ(vcl::NumberFromText(c.text, read), c.number.has_value()) << c.text;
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
                    NumberCase{"1:2", std::nullopt}, NumberCase{"000", std::nullopt}),
    case_names::ByText<&NumberCase::text>());

// Every number the table shows reads back as itself, the longest included.
TEST(NumberFromText, everyShownNumberReadsBackAsItself) {
    for (const double value :
         {1e308, -1e308, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
          std::numeric_limits<double>::denorm_min(), 0.1, 1.0 / 3, 2.0 / 3 * 1e-5, 123456.75,
          9007199254740993.0, 4294967296.0, -2147483648.0}) {
        const std::string text = vcl::NumberText(value);
        const std::optional<double> back = vcl::NumberFromText(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(vcl::NumberText(*back), text);
    }
    EXPECT_EQ(vcl::NumberText(1e308).size(), 309u);
}

TEST(BooleanFromText, takesExactlyTheTextsBooleansAreShownAs) {
    EXPECT_EQ(vcl::BooleanFromText(vcl::BooleanText(true)), true);
    EXPECT_EQ(vcl::BooleanFromText(vcl::BooleanText(false)), false);
    for (const char* other : {"TRUE", "true", "FALSE", "Ложь", "1", "", "True "}) {
        EXPECT_FALSE(vcl::BooleanFromText(other).has_value()) << other;
    }
}

// A number's text is made once for each value and shared by every cell that shows it, whatever
// values come between: two numbers in turn cost two texts, as many values as come cost one text
// each. A short text is made again each time, its holder copying it.
TEST(NumberTexts, EachDistinctValueHasOneSharedTextWhateverComesBetween) {
    vcl::NumberTexts texts(8);
    const vcl::SharedText first = texts.Of(1234.513671875);
    const vcl::SharedText second = texts.Of(1237.5107421875);
    EXPECT_EQ(first, vcl::NumberText(1234.513671875));
    EXPECT_EQ(second, vcl::NumberText(1237.5107421875));
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(texts.Of(1234.513671875).SharesWith(first));
        EXPECT_TRUE(texts.Of(1237.5107421875).SharesWith(second));
    }
    EXPECT_EQ(texts.Kept(), 2U);

    // Many values, each its own text, each once, all found again after the table has grown.
    std::vector<vcl::SharedText> made;
    for (int i = 0; i < 5000; ++i) made.push_back(texts.Of(1e10 + i + 0.25));
    EXPECT_EQ(texts.Kept(), 5002U);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(texts.Of(1e10 + i + 0.25).SharesWith(made[static_cast<std::size_t>(i)])) << i;
        ASSERT_EQ(made[static_cast<std::size_t>(i)], vcl::NumberText(1e10 + i + 0.25)) << i;
    }
    EXPECT_TRUE(texts.Of(1e308).SharesWith(texts.Of(1e308)));

    const vcl::SharedText half = texts.Of(0.5);
    EXPECT_EQ(half, "0.5");
    EXPECT_FALSE(texts.Of(0.5).SharesWith(half));
    EXPECT_EQ(texts.Kept(), 5003U);
}

}  // namespace
