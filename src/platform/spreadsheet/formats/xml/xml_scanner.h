// A small pull scanner for the XML parts of workbook files. It reads its bytes piece by piece,
// never past what it was given, keeps at most one token (a tag or a run of text) in memory, and
// refuses what a workbook part has no use for: document type declarations (and with them entity
// expansion), unknown entities, unbalanced or too deeply nested elements, oversized tokens.
// A part in UTF-16 (with a byte order mark or without) or in a character set its declaration
// names is read as UTF-8 as it comes; line ends and the white space of attribute values are read
// as XML 1.0 defines them.
//
// Every view the scanner hands out (names, attributes, raw and resolved text, what Ahead shows)
// is of its own bytes and lasts only until the next Next or Ahead, which may move or free them:
// a reader copies what it needs later. Builds with AddressSanitizer free the bytes at every read,
// so a view kept too long is reported wherever it is used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/formats/container/byte_source.h"

namespace spreadsheet {

class XmlScanner {
  public:
    enum class Token { StartElement, EndElement, Text, End };

    struct Attribute {
        std::string_view name;  // as written, with its prefix
        std::string_view raw;   // the value with its references not yet resolved
    };

    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxTokenBytes = 64u << 20;
    static constexpr std::size_t kMaxAttributes = 1024;
    // The namespace declarations in force at once, their prefixes and names together.
    static constexpr std::size_t kMaxNamespaceBytes = 1u << 20;

    // `part` names the part in messages.
    XmlScanner(ByteSource& source, std::string part);

    // The next token. A self-closing element gives its StartElement and then its EndElement.
    // Throws WorkbookReadError on anything malformed; End comes once the root element has
    // closed.
    Token Next();

    // The element's name as written ("table:table-cell"), for StartElement and EndElement.
    [[nodiscard]] std::string_view Name() const { return name_; }
    // The name without its prefix ("table-cell").
    [[nodiscard]] std::string_view LocalName() const;
    // Nesting of the current element: 1 for the root.
    [[nodiscard]] int Depth() const { return static_cast<int>(open_.size()); }
    [[nodiscard]] const std::vector<Attribute>& Attributes() const { return attributes_; }
    // The raw value of the attribute with this name as written, or nullptr.
    [[nodiscard]] const Attribute* Find(std::string_view name) const;
    // The attribute with this local name in this namespace, whatever its prefix, or nullptr.
    [[nodiscard]] const Attribute* Find(std::string_view uri, std::string_view local) const;

    // The namespace a name as written belongs to by the declarations in force where the
    // scanner stands: without a prefix an element's is the default one, an attribute's none.
    // Empty when the prefix is bound to nothing.
    [[nodiscard]] std::string_view NamespaceOf(std::string_view name, bool attribute) const;
    // Whether the current element is `local` of namespace `uri`.
    [[nodiscard]] bool Is(std::string_view uri, std::string_view local) const {
        return LocalName() == local && NamespaceOf(name_, false) == uri;
    }
    // The value with its entity and character references resolved and its white space
    // normalised (a tab or line end a space); valid until the next call
    // of Value, Text or Next.
    std::string_view Value(const Attribute& attribute);
    // The characters of a Text token, references resolved, each line end one LF; same lifetime
    // as Value.
    std::string_view Text();
    // The Text token exactly as it stands in the part (no references resolved when it came from
    // a CDATA section).
    [[nodiscard]] std::string_view RawText() const { return text_; }

    // For a reader that scans the usual shapes of its part itself, between tokens: the bytes not
    // yet scanned, at least `want` of them where the part has so many, or nothing outside the
    // root element and while a self-closing element's end is still due. The reader may take
    // whole, balanced elements from their start with Skip, nested within kMaxDepth; for anything
    // else it leaves them to Next.
    std::string_view Ahead(std::size_t want);
    void Skip(std::size_t count) { begin_ += count; }

    // Throws WorkbookReadError naming the part and where in it the scanner stands.
    [[noreturn]] void Fail(const std::string& why) const;
    // The same for a part beyond a limit of this reader: too large, not damaged.
    [[noreturn]] void FailLimit(const std::string& why) const;

  private:
    enum class Scan { Done, NeedMore };
    enum class Pending { Start, End, Text, Skip };

    // A prefix bound to a namespace by an element at `depth`, both kept in namespaceText_.
    struct Binding {
        std::uint32_t prefixAt;
        std::uint32_t prefixLength;
        std::uint32_t uriAt;
        std::uint32_t uriLength;
        int depth;
    };

    bool Fill();  // false at the end of the source
    void ReadSource();
    void DetectEncoding();
    void ReadConvertedFrom(std::size_t rawAt, std::unique_ptr<ByteSource> converted);
    void Declare();
    Scan ScanMarkup(std::size_t& at);
    Scan ScanStartTag(std::size_t& at);
    Scan ScanEndTag(std::size_t& at);
    void FailUnreadableName(std::string_view name) const;
    std::string_view Resolve(std::string_view raw, bool attribute);
    void Decode(std::string_view raw, std::string& out, bool attribute) const;

    ByteSource* source_;
    std::unique_ptr<ByteSource> converted_;  // a part in UTF-16 or another set, as UTF-8
    std::string part_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;       // first unread byte
    std::size_t end_ = 0;         // end of the bytes read so far
    std::uint64_t consumed_ = 0;  // bytes dropped from the front of the buffer
    bool sourceDone_ = false;
    bool encodingKnown_ = false;
    bool rootSeen_ = false;
    bool pendingEnd_ = false;  // the EndElement of a self-closing element is due
    bool cdata_ = false;
    Pending token_ = Pending::Skip;

    std::string_view name_;
    std::string_view text_;
    std::vector<Attribute> attributes_;
    std::string open_names_;
    std::vector<std::uint32_t> open_;  // where each open element's name starts in open_names_
    std::string scratch_;
    std::string namespaceText_;
    std::vector<Binding> bindings_;
    // The bindings found last, until the declarations in force change.
    mutable std::array<std::uint32_t, 8> recent_{};
    mutable std::size_t recentCount_ = 0;
    mutable std::size_t recentNext_ = 0;
};

}  // namespace spreadsheet
