/*
 * Checks that vcl::ShownStart keeps the first characters of a text without splitting any of them,
 * using a table of short texts run through ShownStartTest and one text of 64 MiB.
 */
#include "platform/vcl/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace {

struct ShownCase {
    std::string name;
    std::string text;
    std::size_t maxCharacters;
    std::string shown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ShownCase's namespace.
void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class ShownStartTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownStartTest, KeepsAtMostThatManyWholeCharacters) {
    const ShownCase& c = GetParam();
    const std::string_view shown = vcl::ShownStart(c.text, c.maxCharacters);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.data(), c.text.data());  // a view of the text's start, not a copy
}

// Stray continuation bytes join into one character: with a limit of 2, the two \x80 bytes are the
// first and "a" is the second. The literals are split because "\x80ab" would take a and b as
// further hex digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShownStartTest,
    testing::Values(ShownCase{"Shorter", "abc", 5, "abc"}, ShownCase{"Exact", "abcde", 5, "abcde"},
                    ShownCase{"Longer", "abcdefgh", 5, "abcde"},
                    ShownCase{"Cyrillic", "Привет", 3, "При"},
                    ShownCase{"CyrillicWhole", "Привет", 6, "Привет"},
                    ShownCase{"FourByteCharacters", "😀😀😀", 2, "😀😀"},
                    ShownCase{"CombiningMarkCountsOnItsOwn", "e\xCC\x81x", 2, "e\xCC\x81"},
                    ShownCase{"StrayContinuationFirst",
                              "\x80\x80"
                              "ab",
                              2,
                              "\x80\x80"
                              "a"},
                    ShownCase{"MalformedByteIsOne",
                              "a\xFF"
                              "bc",
                              2, "a\xFF"},
                    ShownCase{"Nothing", "abc", 0, ""}, ShownCase{"Empty", "", 3, ""}),
    case_names::ByText<&ShownCase::name>());

// A cell of megabytes gives only its start, however long it is.
TEST(ShownStart, AHugeTextGivesOnlyItsStart) {
    const std::string text(64u << 20, 'x');
    // The size is in bytes, which for 'x' equals characters.
    EXPECT_EQ(vcl::ShownStart(text, 400).size(), 400u);
}

}  // namespace
