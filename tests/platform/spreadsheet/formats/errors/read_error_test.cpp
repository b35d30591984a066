#include "platform/spreadsheet/formats/errors/read_error.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace spreadsheet {
namespace {

struct QuoteCase {
    const char* name;
    std::string text;
    std::size_t characters;
    std::string quoted;
};

class QuoteFileTextTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteFileTextTest, CutsOnACharacterBoundaryAndHidesControls) {
    EXPECT_EQ(QuoteFileText(GetParam().text, GetParam().characters), GetParam().quoted);
}

const std::string k40(40, 'x');

INSTANTIATE_TEST_SUITE_P(
    Quotes, QuoteFileTextTest,
    testing::Values(QuoteCase{"shortStays", "abc", 40, "abc"},
                    QuoteCase{"exactlyFortyStays", k40, 40, k40},
                    QuoteCase{"longIsCut", k40 + "yyyy", 40, k40 + "…"},
                    QuoteCase{"cutCountsCharactersNotBytes", "ёёёёё" + std::string(45, 'a'), 40,
                              "ёёёёё" + std::string(35, 'a') + "…"},
                    QuoteCase{"cutNeverHalvesACharacter", "абвг", 3, "абв…"},
                    QuoteCase{"otherLimit", std::string(100, 'x'), 10, std::string(10, 'x') + "…"},
                    QuoteCase{"controlsHidden", "ab\ncd", 40, "ab?cd"},
                    QuoteCase{"lineBreaksAndTabsHidden", "a\nb\tc", 40, "a?b?c"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(QuoteFileTextTest, QuotesFortyCharactersUnlessToldOtherwise) {
    EXPECT_EQ(QuoteFileText(std::string(100, 'x')), k40 + "…");
}

// A message box shows text: whatever bytes a file holds, the quote is well-formed UTF-8, and the
// characters that are well-formed stay as they are.
TEST(QuoteFileTextTest, ShowsBytesThatAreNotTextAsQuestionMarks) {
    const struct {
        std::string_view bytes;
        std::string_view quoted;
    } cases[] = {
        {"\xD0\xB1\xF0\x9F\x98\x80z", "б\xF0\x9F\x98\x80z"},  // two and four bytes kept
        {"a\x80"
         "b",
         "a?b"},                       // a stray continuation byte
        {"\xC0\xAF", "??"},            // an overlong "/"
        {"\xE0\x80\xAF", "???"},       // an overlong "/" in three
        {"\xED\xA0\x80", "???"},       // a surrogate
        {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
        {"\xF5\xFF\xFE", "???"},       // never in UTF-8
        {"x\xD0", "x?"},               // cut off at the end
        {"\xE2\x82y", "??y"},          // cut off in the middle
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(test.bytes)));
        EXPECT_EQ(QuoteFileText(test.bytes), test.quoted);
    }
}

}  // namespace
}  // namespace spreadsheet
