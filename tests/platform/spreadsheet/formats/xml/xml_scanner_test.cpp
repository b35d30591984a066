/*
 * Feeds XML bytes to the scanner and checks the tokens, namespaces and errors that come back. The
 * sources deliver those bytes through Read, the scanner pulls from them as Next is called, and two
 * helpers flatten the token stream into one string that a test compares whole. Table rows run at
 * several read sizes, and the result must be the same at each. Input that must fail is recognised
 * by a WorkbookReadError and by parts of its Russian message. The last tests give the scanner
 * oversized input and check that it stops with the right complaint.
 */
#include "platform/spreadsheet/formats/xml/xml_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/spreadsheet/formats/errors/read_error.h"
#include "platform/spreadsheet/formats/xml/utf16_bytes.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::Utf16Bytes;
using spreadsheet_test::Utf16BytesOfUtf8;

// Hands out its bytes a few at a time, so that tokens straddle every possible boundary.
class TrickleSource final : public ByteSource {
  public:
    // The step must be above zero: with a step of 0 the first Read would return 0, just as it does
    // when the bytes have run out.
    TrickleSource(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
    std::size_t Read(char* into, std::size_t capacity) override {
        // The smallest of the three wins, so neither the caller's buffer nor the stored bytes are
        // overrun. Seven bytes with a step of 3 go out as 3, 3, 1 and then 0 for good.
        const std::size_t take = std::min({capacity, step_, bytes_.size() - at_});
        std::memcpy(into, bytes_.data() + at_, take);
        at_ += take;
        return take;
    }

  private:
    std::string bytes_;
    std::size_t step_;
    // Stays at or below the size of bytes_, because Read adds no more than what is left; the
    // unsigned subtraction there can't wrap.
    std::size_t at_ = 0;
};

// "<a" once, then "x" for ever.
class EndlessTextSource final : public ByteSource {
  public:
    std::size_t Read(char* into, std::size_t capacity) override {
        std::memset(into, 'x', capacity);
        // The complete tag "<a>" goes in only where its three bytes fit, over the x's already
        // written; the flag keeps later reads pure text.
        if (!started_ && capacity >= 3) {
            std::memcpy(into, "<a>", 3);
            started_ = true;
        }
        total_ += capacity;
        return capacity;
    }
    // Public so that a test can see how many bytes the scanner asked for before it gave up.
    std::size_t total_ = 0;

  private:
    bool started_ = false;
};

// The tokens as text: <name a=value> for a start, </name>, "text" for characters.
std::string Dump(XmlScanner& scanner) {
    std::string out;
    // Next runs in the condition, so token is set before it is compared. An error from the scanner
    // is not caught here and leaves through the caller.
    for (XmlScanner::Token token; (token = scanner.Next()) != XmlScanner::Token::End;) {
        if (token == XmlScanner::Token::StartElement) {
            out += "<" + std::string(scanner.Name());
            // Values come through Value, which resolves references: y='&lt;2&gt;' is dumped as
            // y=<2>.
            for (const auto& attribute : scanner.Attributes()) {
                out +=
                    " " + std::string(attribute.name) + "=" + std::string(scanner.Value(attribute));
            }
            out += ">";
        } else if (token == XmlScanner::Token::EndElement) {
            // An empty element such as <b/> yields a start and an end token, so it is dumped as
            // <b></b>.
            out += "</" + std::string(scanner.Name()) + ">";
        } else {
            // Each text token has its own quotes, which keeps the token borders visible: t&amp;u
            // followed by a CDATA section gives two quoted strings side by side.
            out += "\"" + std::string(scanner.Text()) + "\"";
        }
    }
    return out;
}

// The elements are left open on purpose: a depth of 300 has to fail for its nesting before the
// missing end tags matter.
std::string Nested(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    return xml;
}

struct ScanCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string xml;
    std::string expected;  // the dump, or a part of the error message
    bool fails = false;
};

class XmlScannerTest : public testing::TestWithParam<ScanCase> {};

TEST_P(XmlScannerTest, GivesTheTokensOrAClearError) {
    // A step of 1 splits every token of more than one byte, while 4096 is more than the longest
    // input in the table. Source and scanner are made anew for each step, since a run uses them
    // up.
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
            // Reached only if the whole input was scanned without an error. It records the failure
            // without leaving the test, so the remaining steps still run.
            ADD_FAILURE() << "no error at step " << step;
        } catch (const WorkbookReadError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
            EXPECT_NE(message.find("«xl/part.xml»"), std::string::npos) << message;
            // The size is in bytes, and a Cyrillic letter takes two in UTF-8, so the limit is
            // roughly 200 such letters. It keeps a message from quoting long stretches of the
            // input.
            EXPECT_LT(message.size(), 400u) << message;
        }
    }
}

// Expected texts are UTF-8 whatever the input's encoding: &#x10348; becomes the four bytes F0 90
// 8D 88, and a UTF-16 surrogate without its partner becomes EF BF BD, the replacement character.
// In the line end rows "\r\n" counts as one line end, so "\n\r\r\n" gives three, not four.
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
    {"ByteOrderMark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a>б</a>", "<a>\"б\"</a>"},
    {"Utf16LittleEndian",
     Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a x=\"ж\">Путь \U0001F600</a>",
                false),
     "<a x=ж>\"Путь \xF0\x9F\x98\x80\"</a>"},
    {"Utf16BigEndian", Utf16Bytes(u"<a><b>1</b></a>", true), "<a><b>\"1\"</b></a>"},
    {"Utf16SurrogatesWithoutTheirPairs", Utf16Bytes(u"<a>x\xD800y\xDC00</a>", false),
     "<a>\"x\xEF\xBF\xBDy\xEF\xBF\xBD\"</a>"},
    {"Utf16CutInsideACharacter", Utf16Bytes(u"<a/>", false) + "<", "обрывается посреди знака",
     true},
    // What XML 1.0 makes of line ends and of white space in attribute values; a character
    // reference stands for its character as it is.
    {"LineEndsInText", "<a>x\r\ny\rz\n\r\r\n</a>", "<a>\"x\ny\nz\n\n\n\"</a>"},
    {"LineEndsInCdata", "<a><![CDATA[x\r\ny\r]]></a>", "<a>\"x\ny\n\"</a>"},
    {"LineEndsByReferenceStay", "<a>x&#13;&#10;y&#xD;\r</a>", "<a>\"x\r\ny\r\n\"</a>"},
    {"WhiteSpaceInAttributeValues", "<a v=\"x\ty\nz\r\nw\rq&#9;&#10;&#13;\" w='\r'/>",
     "<a v=x y z w q\t\n\r w= ></a>"},
    {"ReferencesWithLeadingZeros", "<a v=\"&#x0000000041;\">&#00000066;&#x000000000000043;</a>",
     "<a v=A>\"BC\"</a>"},
    {"ReferenceOfManyZerosBeyondUnicode", "<a>&#x00000110000;</a>", "неверная ссылка", true},
    // The encoding the declaration names.
    {"Windows1251",
     "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a v=\"\xCF\">\xCF\xF0\xE8\xE2\xE5\xF2</a>",
     "<a v=П>\"Привет\"</a>"},
    {"Latin1InSingleQuotes", "<?xml version='1.0' encoding = 'ISO-8859-1' ?>\n<a>caf\xE9</a>",
     "<a>\"café\"</a>"},
    {"Koi8r", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a>\xF0\xD5\xD4\xD8</a>",
     "<a>\"Путь\"</a>"},
    {"ShiftJis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x93\xFA\x96\x7B</a>",
     "<a>\"日本\"</a>"},
    {"Utf8ThatCallsItselfUtf16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>б</a>",
     "<a>\"б\"</a>"},
    {"Utf16LittleEndianWithoutMark",
     Utf16BytesOfUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a v=\"ж\">ё</a>", false, false),
     "<a v=ж>\"ё\"</a>"},
    {"Utf16BigEndianWithoutMark",
     Utf16BytesOfUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>ё\r\n</a>", true, false),
     "<a>\"ё\n\"</a>"},
    {"EncodingNotOnTheList", "<?xml version=\"1.0\" encoding=\"x-unheard-of\"?><a/>",
     "записана в кодировке «x-unheard-of», которую программа не читает", true},
};

INSTANTIATE_TEST_SUITE_P(Parts, XmlScannerTest, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The elements and attributes as {namespace}name, by the declarations in force where each
// stands.
std::string DumpNamespaces(XmlScanner& scanner) {
    std::string out;
    for (XmlScanner::Token token; (token = scanner.Next()) != XmlScanner::Token::End;) {
        if (token != XmlScanner::Token::StartElement) continue;
        // The flag tells whether the name is an attribute's. An attribute without a prefix takes
        // no namespace even under a default one, hence {}y beside {urn:d}b in the first case.
        out += "<{" + std::string(scanner.NamespaceOf(scanner.Name(), false)) + "}" +
               std::string(scanner.LocalName());
        for (const auto& attribute : scanner.Attributes()) {
            // Declarations are left out of the dump. On names shorter than five characters substr
            // returns what there is, so they pass through unharmed.
            if (attribute.name.substr(0, 5) == "xmlns") continue;
            const auto colon = attribute.name.find(':');
            out +=
                " {" + std::string(scanner.NamespaceOf(attribute.name, true)) + "}" +
                std::string(attribute.name.substr(colon == std::string_view::npos ? 0 : colon + 1));
        }
        out += ">";
    }
    return out;
}

TEST(XmlScannerNamespaceTest, PrefixesResolveByTheDeclarationsInScope) {
    // In RedeclaredInASubtreeOnly p means urn:2 inside s, urn:1 again after </s>, and still urn:1
    // after t, whose own declaration ends with that empty element. A prefix with no declaration in
    // scope, as in <p:b/> after </s>, gives an empty namespace and no error.
    const struct {
        const char* name;
        std::string xml;
        std::string expected;
    } cases[] = {
        {"DefaultAndPrefixed",
         "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a p:x=\"1\" y=\"2\"/><b/></r>",
         "<{urn:d}r><{urn:p}a {urn:p}x {}y><{urn:d}b>"},
        {"DeclaredBelowTheRoot", "<r><s xmlns:p=\"urn:p\"><p:a/></s><p:b/></r>",
         "<{}r><{}s><{urn:p}a><{}b>"},
        {"TwoPrefixesForOneNamespace", "<r xmlns:p=\"urn:t\" xmlns:q=\"urn:t\"><p:a/><q:a/></r>",
         "<{}r><{urn:t}a><{urn:t}a>"},
        {"RedeclaredInASubtreeOnly",
         "<r xmlns:p=\"urn:1\"><s xmlns:p=\"urn:2\"><p:a/></s><p:a/><t xmlns:p=\"urn:3\"/>"
         "<p:a/></r>",
         "<{}r><{}s><{urn:2}a><{urn:1}a><{}t><{urn:1}a>"},
        {"DefaultUndeclared", "<r xmlns=\"urn:d\"><a xmlns=\"\"><b/></a><c/></r>",
         "<{urn:d}r><{}a><{}b><{urn:d}c>"},
        {"XmlPrefix", "<r xml:space=\"preserve\"/>",
         "<{}r {http://www.w3.org/XML/1998/namespace}space>"},
    };
    for (const auto& test : cases) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{4096}}) {
            TrickleSource source(test.xml, step);
            XmlScanner scanner(source, "content.xml");
            EXPECT_EQ(DumpNamespaces(scanner), test.expected) << test.name << " step " << step;
        }
    }
}

TEST(XmlScannerNamespaceTest, FindTakesAnAttributeByItsNamespaceWhateverItsPrefix) {
    // Both attributes have the local name n and the one in urn:o stands first, so a search that
    // ignored the namespace would return "1".
    TrickleSource source("<r xmlns:a=\"urn:t\" xmlns:b=\"urn:o\"><e b:n=\"1\" a:n=\"2\"/></r>",
                         4096);
    XmlScanner scanner(source, "content.xml");
    // Moves past r to e, whose attributes Find then searches; the prefixes were declared on r and
    // must still hold here.
    ASSERT_EQ(scanner.Next(), XmlScanner::Token::StartElement);
    ASSERT_EQ(scanner.Next(), XmlScanner::Token::StartElement);
    const auto* found = scanner.Find("urn:t", "n");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->raw, "2");
    EXPECT_EQ(scanner.Find("urn:x", "n"), nullptr);
    EXPECT_TRUE(scanner.Is("", "e"));
}

TEST(XmlScannerNamespaceTest, DeclarationsAreBounded) {
    std::string xml;
    // Forty names of 30000 bytes make 1200000 bytes, all in scope at once because no element is
    // closed. Forty levels stay well under the nesting limit of 256, so it is the declarations
    // that must cause the error.
    for (int i = 0; i < 40; ++i) xml += "<a xmlns:p=\"" + std::string(30000, 'u') + "\">";
    TrickleSource source(xml, 4096);
    XmlScanner scanner(source, "content.xml");
    try {
        Dump(scanner);
        ADD_FAILURE() << "no error";
    } catch (const WorkbookReadError& error) {
        EXPECT_NE(std::string(error.what()).find("объявлений пространств имён"), std::string::npos)
            << error.what();
    }
}

TEST(XmlScannerLimitsTest, EndlessTextStopsAtTheTokenLimit) {
    EndlessTextSource source;
    XmlScanner scanner(source, "content.xml");
    // The start tag must come back although the text behind it has no end, so the scanner can't
    // wait for the whole input.
    EXPECT_EQ(scanner.Next(), XmlScanner::Token::StartElement);
    try {
        scanner.Next();
        ADD_FAILURE() << "no error";
    } catch (const WorkbookReadError& error) {
        EXPECT_NE(std::string(error.what()).find("файл слишком велик для чтения"),
                  std::string::npos)
            << error.what();
    }
    // Allows 1 MiB beyond the token limit for bytes read ahead; the scanner has to stop close to
    // the limit, not merely at some point.
    EXPECT_LE(source.total_, XmlScanner::kMaxTokenBytes + (1u << 20));
}

// A part beyond what this reader takes is too large for it, not damaged.
TEST(XmlScannerLimitsTest, PartsBeyondTheLimitsAreTooLargeNotDamaged) {
    std::string attributes = "<a";
    // Counts from 0 to 1024 inclusive, which makes 1025 attributes. Their names all differ, so a
    // repeated name can't be the reason for the error.
    for (int i = 0; i <= 1024; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    for (const std::string& xml : {Nested(300), attributes + "/>"}) {
        TrickleSource source(xml, 4096);
        XmlScanner scanner(source, "xl/part.xml");
        try {
            Dump(scanner);
            ADD_FAILURE() << "no error";
        } catch (const WorkbookReadError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("файл слишком велик для чтения: часть «xl/part.xml»"),
                      std::string::npos)
                << message;
            // The message must not call the file damaged: these parts are refused for their size
            // alone.
            EXPECT_EQ(message.find("повреждён"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace spreadsheet
