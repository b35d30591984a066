// The character sets a workbook's texts come in: every byte of every single-byte set as
// Python's codecs read it, and the other names the system gives these sets.
#include "platform/spreadsheet/formats/encoding/charset_converters.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "support/fixtures.h"

namespace spreadsheet {
namespace {

using testing_support::FixturesFolder;

// One line of the table file: a set's name and then its characters, where the position in the
// vector is the byte value.
struct ExpectedSet {
    std::string name;
    std::vector<std::string> bytes;  // each byte's character in UTF-8, U+FFFD where it has none
};

// tests/data/charset_tables.txt, made by make_charset_tables.py there.
std::vector<ExpectedSet> ExpectedSets() {
    std::vector<ExpectedSet> sets;
    std::ifstream file(FixturesFolder() / "charset_tables.txt");
    for (std::string line; std::getline(file, line);) {
        // Blank lines and # comments hold no set.
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        ExpectedSet set;
        fields >> set.name;
        for (std::string code; fields >> code;) {
            std::string character;
            // Codes are hexadecimal: a field 20AC becomes U+20AC, the bytes E2 82 AC. A field that
            // is no number makes stoul throw, which fails the test instead of shifting the later
            // bytes.
            AppendUtf8(character, code == "-"
                                      ? U'\uFFFD'
                                      : static_cast<char32_t>(std::stoul(code, nullptr, 16)));
            set.bytes.push_back(character);
        }
        sets.push_back(std::move(set));
    }
    return sets;
}

TEST(CharsetConvertersTest, EverySingleByteSetReadsEachByteAsPythonsCodecs) {
    const std::vector<ExpectedSet> sets = ExpectedSets();
    // Also catches a missing table file, which would give an empty list and let the loop below
    // pass without checking anything.
    ASSERT_EQ(sets.size(), 44u) << "charset_tables.txt lists every single-byte set";
    for (const ExpectedSet& set : sets) {
        const Charset* charset = CharsetNamed(set.name);
        ASSERT_NE(charset, nullptr) << set.name;
        // Guards the indexing by byte below.
        ASSERT_EQ(set.bytes.size(), 256u) << set.name;
        std::string all;
        std::string expected;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            // Built with a length, so that byte 0 makes a one-character string too.
            const std::string one(1, static_cast<char>(byte));
            // Each byte is decoded as a whole text of its own, so a converter has to give out what
            // it holds at the end of every call.
            EXPECT_EQ(DecodeCharset(*charset, one), set.bytes[byte])
                << set.name << " byte " << std::hex << byte;
            all += one;
            expected += set.bytes[byte];
        }
        // All at once, as a part's text comes, the same.
        EXPECT_EQ(DecodeCharset(*charset, all), expected) << set.name;
    }
}

// Sets whose system converter holds a letter back until it knows whether a combining mark
// follows: the letters come out where the text ends too.
TEST(CharsetConvertersTest, LettersAConverterHoldsBackComeOut) {
    // 0xE0 is the letter à itself in windows-1258, and the o after it must not be lost at the end
    // of the text.
    EXPECT_EQ(DecodeCharset(*CharsetNamed("windows-1258"), "Xin ch\xE0o"), "Xin chào");
    // 0xCC is the combining grave accent U+0300, in UTF-8 CC 80. The pair stays two characters and
    // is not merged into à.
    EXPECT_EQ(DecodeCharset(*CharsetNamed("windows-1258"), "a\xCC"), "a\xCC\x80");
    EXPECT_EQ(DecodeCharset(*CharsetNamed("windows-1255"), "\xF9\xEC\xE5\xED"), "שלום");
}

struct AliasCase {
    const char* alias;
    const char* name;
};

class CharsetAliasTest : public testing::TestWithParam<AliasCase> {};

TEST_P(CharsetAliasTest, OtherNameOfASetNamesTheSameSet) {
    // Checked on its own first: if both names were unknown, two null pointers would compare equal
    // below.
    const Charset* named = CharsetNamed(GetParam().name);
    ASSERT_NE(named, nullptr) << GetParam().name;
    // Compares pointers: an alias has to lead to the very same Charset object, not to an equal
    // copy.
    EXPECT_EQ(CharsetNamed(GetParam().alias), named) << GetParam().alias;
}

INSTANTIATE_TEST_SUITE_P(
    Names, CharsetAliasTest,
    testing::Values(AliasCase{"IBM819", "iso-8859-1"}, AliasCase{"csISOLatin1", "iso-8859-1"},
                    AliasCase{"ISO_8859-1:1987", "iso-8859-1"}, AliasCase{"TIS-620", "windows-874"},
                    AliasCase{"TIS620.2533-0", "windows-874"}, AliasCase{"MS-CYRL", "windows-1251"},
                    AliasCase{"WINBALTRIM", "windows-1257"},
                    AliasCase{"CSISOLATINCYRILLIC", "iso-8859-5"}, AliasCase{"CP-GR", "ibm869"},
                    AliasCase{"csIBM866", "ibm866"}, AliasCase{"ANSI_X3.4-1986", "us-ascii"},
                    AliasCase{"csASCII", "us-ascii"}, AliasCase{"CSMACINTOSH", "macintosh"},
                    AliasCase{"MS932", "shift_jis"}, AliasCase{"csShiftJIS", "shift_jis"},
                    AliasCase{"BIG-FIVE", "big5"}, AliasCase{"UJIS", "euc-jp"},
                    AliasCase{"csGB2312", "gbk"}, AliasCase{"MSCP949", "euc-kr"}),
    [](const auto& test) {
        // Test names may hold only letters, digits and underscores. The index keeps them unique
        // after the other characters are dropped: ISO_8859-1:1987 becomes ISO885911987_2.
        std::string name;
        for (const char c : std::string(test.param.alias)) {
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
        return name + "_" + std::to_string(test.index);
    });

TEST(CharsetConvertersTest, NamesOfNoSetAreUnknown) {
    // A known name cut short, such as windows-125, must not match by its beginning.
    for (const char* name : {"x-unheard-of", "", "iso-8859-99", "windows-125", "utf-7"}) {
        EXPECT_EQ(CharsetNamed(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace spreadsheet
