/*
 * Checks that ShortenQuotes cuts only the text between « and » in a message, to 40 characters and
 * an ellipsis, and leaves the words around it alone. Each row gives a message and its expected
 * form.
 */
#include "platform/spreadsheet/formats/errors/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace spreadsheet {
namespace {

struct QuoteCase {
    const char* name;
    std::string reason;
    std::string shortened;
};

class ShortenQuotesTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(ShortenQuotesTest, CutsWhatIsQuotedOnly) {
    EXPECT_EQ(ShortenQuotes(GetParam().reason), GetParam().shortened);
}

const std::string k40(40, 'x');

// The limit counts characters: five ё and 45 a are 50 characters in 55 bytes, and the cut keeps
// the five ё and 35 a. Exactly 40 stay whole, and an unclosed quote runs to the end of the message
// and gets no closing mark.
INSTANTIATE_TEST_SUITE_P(
    Quotes, ShortenQuotesTest,
    testing::Values(QuoteCase{"nothingQuoted", "файл повреждён", "файл повреждён"},
                    QuoteCase{"shortQuoteStays", "не число: «abc» в ячейке",
                              "не число: «abc» в ячейке"},
                    QuoteCase{"exactlyFortyStays", "«" + k40 + "»", "«" + k40 + "»"},
                    QuoteCase{"longQuoteIsCut", "не число: «" + k40 + "yyyy» конец",
                              "не число: «" + k40 + "…» конец"},
                    QuoteCase{"cutCountsCharactersNotBytes",
                              "«" + std::string(45, 'a').replace(0, 0, "ёёёёё") + "»",
                              "«ёёёёё" + std::string(35, 'a') + "…»"},
                    QuoteCase{"lineBreaksBecomeSpaces", "«a\nb\tc»", "«a b c»"},
                    QuoteCase{"unclosedQuoteIsCutToo", "«" + k40 + "zz", "«" + k40 + "…"},
                    QuoteCase{"everyQuote", "«" + k40 + "1» и «" + k40 + "2»",
                              "«" + k40 + "…» и «" + k40 + "…»"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace spreadsheet
