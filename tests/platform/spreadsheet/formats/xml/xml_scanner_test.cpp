#include "platform/spreadsheet/formats/xml/xml_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {
namespace {

// Hands out its bytes a few at a time, so that tokens straddle every possible boundary.
class TrickleSource final : public ByteSource {
  public:
    TrickleSource(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
    std::size_t Read(char* into, std::size_t capacity) override {
        const std::size_t take = std::min({capacity, step_, bytes_.size() - at_});
        std::memcpy(into, bytes_.data() + at_, take);
        at_ += take;
        return take;
    }

  private:
    std::string bytes_;
    std::size_t step_;
    std::size_t at_ = 0;
};

// "<a" once, then "x" for ever.
class EndlessTextSource final : public ByteSource {
  public:
    std::size_t Read(char* into, std::size_t capacity) override {
        std::memset(into, 'x', capacity);
        if (!started_ && capacity >= 3) {
            std::memcpy(into, "<a>", 3);
            started_ = true;
        }
        total_ += capacity;
        return capacity;
    }
    std::size_t total_ = 0;

  private:
    bool started_ = false;
};

// The tokens as text: <name a=value> for a start, </name>, "text" for characters.
std::string Dump(XmlScanner& scanner) {
    std::string out;
    for (XmlScanner::Token token; (token = scanner.Next()) != XmlScanner::Token::End;) {
        if (token == XmlScanner::Token::StartElement) {
            out += "<" + std::string(scanner.Name());
            for (const auto& attribute : scanner.Attributes()) {
                out +=
                    " " + std::string(attribute.name) + "=" + std::string(scanner.Value(attribute));
            }
            out += ">";
        } else if (token == XmlScanner::Token::EndElement) {
            out += "</" + std::string(scanner.Name()) + ">";
        } else {
            out += "\"" + std::string(scanner.Text()) + "\"";
        }
    }
    return out;
}

std::string Nested(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    return xml;
}

struct ScanCase {
    const char* name;
    std::string xml;
    std::string expected;  // the dump, or a part of the error message
    bool fails = false;
};

class XmlScannerTest : public testing::TestWithParam<ScanCase> {};

TEST_P(XmlScannerTest, GivesTheTokensOrAClearError) {
    for (const std::size_t step :
         {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
        TrickleSource source(GetParam().xml, step);
        XmlScanner scanner(source, "xl/part.xml");
        if (!GetParam().fails) {
            EXPECT_EQ(Dump(scanner), GetParam().expected) << "step " << step;
            continue;
        }
        try {
            Dump(scanner);
            ADD_FAILURE() << "no error at step " << step;
        } catch (const WorkbookReadError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
            EXPECT_NE(message.find("«xl/part.xml»"), std::string::npos) << message;
            EXPECT_LT(message.size(), 400u) << message;
        }
    }
}

const ScanCase kCases[] = {
    {"ElementsAttributesAndTexts",
     "<?xml version=\"1.0\"?>\n<!-- note --><a x=\"1\" "
     "y='&lt;2&gt;'><b/>t&amp;u<![CDATA[<raw>&amp;]]></a>\n",
     "<a x=1 y=<2>><b></b>\"t&u\"\"<raw>&amp;\"</a>"},
    {"CharacterReferences", "<r q=\"&quot;&apos;\">&#x41;&#66;&#x10348;</r>",
     "<r q=\"'>\"AB\xF0\x90\x8D\x88\"</r>"},
    {"SpacesInsideTags", "<p:a  k = \"v\" ><p:b\n/></p:a >", "<p:a k=v><p:b></p:b></p:a>"},
    {"NothingReadAfterTheRoot", "<a/>garbage <<<", "<a></a>"},
    {"UnfinishedAttribute", "<sst a=\"x&amp;", "обрывается", true},
    {"UnfinishedElement", "<a><b>text", "не закрыв элемент «b»", true},
    {"BadHexReference", "<t n=\"&#xZZ;\"/>", "неверная ссылка «&#xZZ;»", true},
    {"ReferenceToNothing", "<t>&#0;</t>", "неверная ссылка", true},
    {"ReferenceToASurrogate", "<t>&#xD800;</t>", "неверная ссылка", true},
    {"ReferenceBeyondUnicode", "<t>&#x110000;</t>", "неверная ссылка", true},
    {"UnknownEntity", "<t>&nbsp;</t>", "неверная ссылка «&nbsp;»", true},
    {"DocumentType", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>", "объявление типа", true},
    {"CrossedElements", "<a><b></a></b>", "закрывающий тег «a» не на своём месте", true},
    {"UnquotedValue", "<a x=1/>", "не в кавычках", true},
    {"NoElement", "  ", "нет ни одного элемента", true},
    {"TextOutsideElements", "junk<a/>", "текст вне элементов", true},
    {"TooDeep", Nested(300), "вложены глубже 256", true},
};

INSTANTIATE_TEST_SUITE_P(Parts, XmlScannerTest, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(XmlScannerLimitsTest, EndlessTextStopsAtTheTokenLimit) {
    EndlessTextSource source;
    XmlScanner scanner(source, "content.xml");
    EXPECT_EQ(scanner.Next(), XmlScanner::Token::StartElement);
    EXPECT_THROW(scanner.Next(), WorkbookReadError);
    EXPECT_LE(source.total_, XmlScanner::kMaxTokenBytes + (1u << 20));
}

TEST(QuoteFileTextTest, CutsOnACharacterBoundaryAndHidesControls) {
    EXPECT_EQ(QuoteFileText("ab\ncd", 60), "ab?cd");
    EXPECT_EQ(QuoteFileText("абв", 3), "а…");  // the cut would halve "б"
    EXPECT_EQ(QuoteFileText(std::string(100, 'x'), 10), std::string(10, 'x') + "…");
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
        EXPECT_EQ(QuoteFileText(test.bytes, 60), test.quoted);
    }
}

}  // namespace
}  // namespace spreadsheet
