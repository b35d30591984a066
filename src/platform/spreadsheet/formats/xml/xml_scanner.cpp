#include "platform/spreadsheet/formats/xml/xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/spreadsheet/formats/address_sanitizer.h"
#include "platform/spreadsheet/formats/encoding/charset_converters.h"
#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {
namespace {

constexpr std::size_t kFirstBuffer = 256 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Where a name ends: at white space, '/', '>', '=' or the end of the bytes.
bool EndsName(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '='; }

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// U+FFFD, what a converted part has where its bytes name no character.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// A part in UTF-16 as UTF-8, a piece at a time: a character the caller has no room for waits
// for the next read, and a surrogate without its pair reads as the replacement character.
class Utf16Source final : public ByteSource {
  public:
    Utf16Source(ByteSource& raw, bool bigEndian, std::string_view first, std::string part)
        : raw_(raw), bigEndian_(bigEndian), part_(std::move(part)), input_(first) {}

    std::size_t Read(char* into, std::size_t capacity) override {
        std::size_t produced = 0;
        while (produced < capacity) {
            if (pendingAt_ < pending_.size()) {
                const std::size_t take =
                    std::min(capacity - produced, pending_.size() - pendingAt_);
                std::memcpy(into + produced, pending_.data() + pendingAt_, take);
                produced += take;
                pendingAt_ += take;
                continue;
            }
            std::uint32_t unit = held_;
            held_ = kNone;
            if (unit == kNone && !NextUnit(unit)) {
                if (high_ == 0) break;
                high_ = 0;
                Emit(kReplacement);
                continue;
            }
            if (high_ != 0) {
                const std::uint32_t high = high_;
                high_ = 0;
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    Emit(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    continue;
                }
                held_ = unit;  // read again once the replacement is out
                Emit(kReplacement);
                continue;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                high_ = unit;
            } else {
                Emit(unit >= 0xDC00 && unit <= 0xDFFF ? kReplacement : unit);
            }
        }
        return produced;
    }

  private:
    static constexpr std::uint32_t kReplacement = 0xFFFD;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // The next code unit; false at the end of the part.
    bool NextUnit(std::uint32_t& unit) {
        if (input_.size() - inputAt_ < 2) {
            input_.erase(0, inputAt_);
            inputAt_ = 0;
            std::array<char, 64 * 1024> piece{};
            while (input_.size() < 2) {
                const std::size_t got = raw_.Read(piece.data(), piece.size());
                if (got == 0) break;
                input_.append(piece.data(), got);
            }
            if (input_.empty()) return false;
            if (input_.size() < 2) {
                throw WorkbookReadError("файл повреждён: часть «" + QuoteFileText(part_) +
                                        "» в UTF-16 обрывается посреди знака");
            }
        }
        const auto first = static_cast<std::uint32_t>(static_cast<unsigned char>(input_[inputAt_]));
        const auto second =
            static_cast<std::uint32_t>(static_cast<unsigned char>(input_[inputAt_ + 1]));
        inputAt_ += 2;
        unit = bigEndian_ ? (first << 8u) | second : (second << 8u) | first;
        return true;
    }

    void Emit(std::uint32_t code) {
        pending_.clear();
        pendingAt_ = 0;
        AppendUtf8(pending_, static_cast<char32_t>(code));
    }

    ByteSource& raw_;
    bool bigEndian_;
    std::string part_;
    std::string input_;
    std::size_t inputAt_ = 0;
    std::string pending_;  // the UTF-8 bytes of a character not yet handed out
    std::size_t pendingAt_ = 0;
    std::uint32_t high_ = 0;      // a high surrogate waiting for its pair
    std::uint32_t held_ = kNone;  // a unit that came after a high surrogate instead of its pair
};

// A part in a character set of one or more bytes a character as UTF-8, a piece at a time.
class CharsetSource final : public ByteSource {
  public:
    CharsetSource(ByteSource& raw, const Charset& charset, std::string_view first)
        : raw_(raw), decoder_(charset), input_(first) {}

    std::size_t Read(char* into, std::size_t capacity) override {
        std::size_t produced = 0;
        while (produced < capacity) {
            if (outAt_ == out_.size()) {
                out_.clear();
                outAt_ = 0;
                if (!Refill()) break;
            }
            const std::size_t take = std::min(capacity - produced, out_.size() - outAt_);
            std::memcpy(into + produced, out_.data() + outAt_, take);
            produced += take;
            outAt_ += take;
        }
        return produced;
    }

  private:
    // False once the part has no more characters.
    bool Refill() {
        while (out_.empty()) {
            if (!rawDone_) {
                std::array<char, 64 * 1024> piece{};
                const std::size_t got = raw_.Read(piece.data(), piece.size());
                if (got == 0) {
                    rawDone_ = true;
                } else {
                    input_.append(piece.data(), got);
                }
            }
            if (input_.empty() && rawDone_) return false;
            input_.erase(0, decoder_.Decode(input_, out_, rawDone_));
        }
        return true;
    }

    ByteSource& raw_;
    CharsetDecoder decoder_;
    std::string input_;  // bytes not yet decoded: the start of a character cut off
    std::string out_;
    std::size_t outAt_ = 0;
    bool rawDone_ = false;
};

// The declaration's encoding name, read as the bytes stand, or empty when there is none.
std::string_view DeclaredEncoding(std::string_view head) {
    if (head.substr(0, 5) != "<?xml" || head.size() < 6 || !IsSpace(head[5])) return {};
    const auto end = head.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view declaration = head.substr(0, end);
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    std::size_t p = at + 8;
    while (p < declaration.size() && IsSpace(declaration[p])) ++p;
    if (p == declaration.size() || declaration[p] != '=') return {};
    ++p;
    while (p < declaration.size() && IsSpace(declaration[p])) ++p;
    if (p == declaration.size() || (declaration[p] != '"' && declaration[p] != '\'')) return {};
    const auto close = declaration.find(declaration[p], p + 1);
    if (close == std::string_view::npos) return {};
    return declaration.substr(p + 1, close - p - 1);
}

// Text as XML reads it: each line end (CR LF, or a CR alone) one LF; in an attribute's value
// every line end, LF and tab a space.
void AppendNormalised(std::string& out, std::string_view raw, bool attribute) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\r' && !(attribute && (c == '\n' || c == '\t'))) continue;
        out.append(raw.substr(from, i - from));
        out += attribute ? ' ' : '\n';
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        from = i + 1;
    }
    out.append(raw.substr(from));
}

// Whether the raw text needs more than a view of it: a reference to resolve or white space to
// normalise. Most values and texts are a few bytes, looked through at once; a long one by memchr.
bool NeedsDecoding(std::string_view raw, bool attribute) {
    if (raw.size() <= 64) {
        return std::any_of(raw.begin(), raw.end(), [attribute](char c) {
            return c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'));
        });
    }
    const auto has = [raw](char c) { return std::memchr(raw.data(), c, raw.size()) != nullptr; };
    return has('&') || has('\r') || (attribute && (has('\n') || has('\t')));
}

}  // namespace

XmlScanner::XmlScanner(ByteSource& source, std::string part)
    : source_(&source), part_(std::move(part)), buffer_(kFirstBuffer) {
    attributes_.reserve(16);
}

std::string_view XmlScanner::LocalName() const {
    const auto colon = name_.find(':');
    return colon == std::string_view::npos ? name_ : name_.substr(colon + 1);
}

const XmlScanner::Attribute* XmlScanner::Find(std::string_view name) const {
    for (const auto& attribute : attributes_) {
        if (attribute.name == name) return &attribute;
    }
    return nullptr;
}

const XmlScanner::Attribute* XmlScanner::Find(std::string_view uri, std::string_view local) const {
    for (const auto& attribute : attributes_) {
        const auto colon = attribute.name.find(':');
        const std::string_view name =
            colon == std::string_view::npos ? attribute.name : attribute.name.substr(colon + 1);
        if (name == local && NamespaceOf(attribute.name, true) == uri) return &attribute;
    }
    return nullptr;
}

std::string_view XmlScanner::NamespaceOf(std::string_view name, bool attribute) const {
    const auto colon = name.find(':');
    if (colon == std::string_view::npos && attribute) return {};
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    if (prefix == "xml") return kXmlNamespace;
    const std::string_view text = namespaceText_;
    const auto matches = [&](const Binding& binding) {
        return binding.prefixLength == prefix.size() &&
               text.substr(binding.prefixAt, binding.prefixLength) == prefix;
    };
    // A part uses a few prefixes over and over, most of them declared once at its root.
    for (std::size_t k = 0; k < recentCount_; ++k) {
        const Binding& binding = bindings_[recent_[k]];
        if (matches(binding)) return text.substr(binding.uriAt, binding.uriLength);
    }
    for (std::size_t i = bindings_.size(); i-- > 0;) {
        const Binding& binding = bindings_[i];
        if (!matches(binding)) continue;
        recent_[recentNext_] = static_cast<std::uint32_t>(i);
        recentNext_ = (recentNext_ + 1) % recent_.size();
        recentCount_ = std::min(recentCount_ + 1, recent_.size());
        return text.substr(binding.uriAt, binding.uriLength);
    }
    return {};
}

// The namespaces the element just started declares, in force until it ends.
void XmlScanner::Declare() {
    for (const auto& attribute : attributes_) {
        const std::string_view name = attribute.name;
        if (name.substr(0, 5) != "xmlns" || (name.size() > 5 && name[5] != ':')) continue;
        const std::string_view prefix = name.size() > 6 ? name.substr(6) : std::string_view();
        const std::string_view uri = Resolve(attribute.raw, true);
        if (namespaceText_.size() + prefix.size() + uri.size() > kMaxNamespaceBytes) {
            FailLimit("слишком много объявлений пространств имён");
        }
        Binding binding{};
        binding.prefixAt = static_cast<std::uint32_t>(namespaceText_.size());
        binding.prefixLength = static_cast<std::uint32_t>(prefix.size());
        namespaceText_.append(prefix);
        binding.uriAt = static_cast<std::uint32_t>(namespaceText_.size());
        binding.uriLength = static_cast<std::uint32_t>(uri.size());
        namespaceText_.append(uri);
        binding.depth = Depth();
        bindings_.push_back(binding);
        recentCount_ = recentNext_ = 0;
    }
}

void XmlScanner::Fail(const std::string& why) const {
    throw WorkbookReadError("файл повреждён: часть «" + QuoteFileText(part_) + "», около байта " +
                            std::to_string(consumed_ + begin_) + ": " + why);
}

void XmlScanner::FailLimit(const std::string& why) const {
    throw WorkbookReadError("файл слишком велик для чтения: часть «" + QuoteFileText(part_) +
                            "», около байта " + std::to_string(consumed_ + begin_) + ": " + why);
}

// A name with a byte its part's character set does not have: read on, such a part gives none of
// the elements a reader looks for, and an empty sheet would pass for what the file holds.
void XmlScanner::FailUnreadableName(std::string_view name) const {
    if (converted_ != nullptr && name.find(kReplacementUtf8) != std::string_view::npos) {
        Fail("имя «" + QuoteFileText(name) + "» не читается в кодировке части");
    }
}

bool XmlScanner::Fill() {
    if (sourceDone_) return false;
    std::size_t size = buffer_.size();
    if (begin_ == 0 && end_ == size) {
        if (size >= kMaxTokenBytes) {
            FailLimit("элемент или текст длиннее " + std::to_string(kMaxTokenBytes >> 20) + " МБ");
        }
        size = std::min(size * 2, kMaxTokenBytes);
    }
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
    // Under the sanitizer the unread bytes always move to a new block and the old one is freed,
    // so a view of the scanner's bytes kept across a read is reported where it is used, not
    // only when a long token happens to grow the buffer.
    std::vector<char> moved(size);
    std::memcpy(moved.data(), buffer_.data() + begin_, end_ - begin_);
    buffer_.swap(moved);
#else
    if (begin_ > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    buffer_.resize(size);
#endif
    consumed_ += begin_;
    end_ -= begin_;
    begin_ = 0;
    const std::size_t before = end_;
    ReadSource();
    if (!encodingKnown_) {
        encodingKnown_ = true;
        DetectEncoding();
    }
    return end_ > before;
}

// Filled to the brim, so that a long token is looked through a few times, not once per piece of
// the source.
void XmlScanner::ReadSource() {
    while (end_ < buffer_.size()) {
        const std::size_t got = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
        if (got == 0) {
            sourceDone_ = true;
            break;
        }
        end_ += got;
    }
}

// As XML 1.0 (its appendix F) has it: by the byte order mark the part may start with, by how
// the bytes of "<?" stand when it has none, and then by the encoding its declaration names.
void XmlScanner::DetectEncoding() {
    const std::string_view head(buffer_.data() + begin_, end_ - begin_);
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        begin_ += 3;
    } else if (head.substr(0, 2) == "\xFE\xFF" || head.substr(0, 2) == "\xFF\xFE") {
        ReadConvertedFrom(begin_ + 2, std::make_unique<Utf16Source>(*source_, head[0] == '\xFE',
                                                                    head.substr(2), part_));
    } else if (head.substr(0, 4) == std::string_view("\0<\0?", 4) ||
               head.substr(0, 4) == std::string_view("<\0?\0", 4)) {
        ReadConvertedFrom(begin_,
                          std::make_unique<Utf16Source>(*source_, head[0] == '\0', head, part_));
    } else {
        const std::string_view name = DeclaredEncoding(head);
        // A part whose bytes are those of UTF-8 and that calls itself UTF-16 is read as UTF-8.
        if (name.empty() || IsUtf8Name(name) || IsUtf16Name(name)) return;
        const Charset* charset = CharsetNamed(name);
        if (charset == nullptr) {
            throw WorkbookReadError("часть «" + QuoteFileText(part_) + "» записана в кодировке «" +
                                    QuoteFileText(name) + "», которую программа не читает");
        }
        ReadConvertedFrom(begin_, std::make_unique<CharsetSource>(*source_, *charset, head));
    }
}

// From here on the part comes as UTF-8 from `converted`, which starts with the bytes read so far.
void XmlScanner::ReadConvertedFrom(std::size_t rawAt, std::unique_ptr<ByteSource> converted) {
    converted_ = std::move(converted);
    source_ = converted_.get();
    consumed_ += rawAt;
    begin_ = 0;
    end_ = 0;
    sourceDone_ = false;
    ReadSource();
}

std::string_view XmlScanner::Ahead(std::size_t want) {
    if (pendingEnd_ || open_.empty()) return {};
    while (end_ - begin_ < want && Fill()) {
    }
    return {buffer_.data() + begin_, end_ - begin_};
}

XmlScanner::Token XmlScanner::Next() {
    // The declarations of an element that has ended go with it.
    while (!bindings_.empty() && bindings_.back().depth > Depth()) {
        namespaceText_.resize(bindings_.back().prefixAt);
        bindings_.pop_back();
        recentCount_ = recentNext_ = 0;
    }
    if (pendingEnd_) {
        pendingEnd_ = false;
        open_names_.resize(open_.back());
        open_.pop_back();
        attributes_.clear();
        return Token::EndElement;
    }
    if (rootSeen_ && open_.empty()) return Token::End;
    for (;;) {
        if (begin_ == end_ && !Fill()) {
            if (!rootSeen_) Fail("нет ни одного элемента");
            Fail("часть обрывается, не закрыв элемент «" +
                 QuoteFileText(std::string_view(open_names_).substr(open_.back())) + "»");
        }
        const char* data = buffer_.data();
        if (data[begin_] != '<') {
            const void* lt = std::memchr(data + begin_, '<', end_ - begin_);
            if (lt == nullptr && !sourceDone_) {
                Fill();  // the text may go on in the bytes still to come
                continue;
            }
            const std::size_t stop =
                lt == nullptr ? end_
                              : static_cast<std::size_t>(static_cast<const char*>(lt) - data);
            text_ = std::string_view(data + begin_, stop - begin_);
            cdata_ = false;
            begin_ = stop;
            if (!open_.empty()) return Token::Text;
            if (!std::all_of(text_.begin(), text_.end(), IsSpace)) {
                Fail("текст вне элементов: «" + QuoteFileText(text_) + "»");
            }
            continue;
        }
        std::size_t at = begin_;
        const Scan scan = ScanMarkup(at);
        if (scan == Scan::NeedMore) {
            if (!Fill()) Fail("часть обрывается посреди тега");
            continue;
        }
        if (token_ == Pending::Skip) continue;
        if (token_ == Pending::Text) return Token::Text;
        return token_ == Pending::Start ? Token::StartElement : Token::EndElement;
    }
}

XmlScanner::Scan XmlScanner::ScanMarkup(std::size_t& at) {
    const char* data = buffer_.data();
    const std::string_view rest(data + at, end_ - at);
    if (rest.size() < 2) return Scan::NeedMore;
    const auto skipTo = [&](std::string_view close, std::size_t from) -> Scan {
        const auto found = rest.find(close, from);
        if (found == std::string_view::npos) return Scan::NeedMore;
        begin_ = at + found + close.size();
        token_ = Pending::Skip;
        return Scan::Done;
    };
    if (rest[1] == '/') return ScanEndTag(at);
    if (rest[1] == '?') return skipTo("?>", 2);
    if (rest[1] == '!') {
        if (rest.size() < 9 && !sourceDone_) return Scan::NeedMore;
        if (rest.substr(0, 4) == "<!--") return skipTo("-->", 4);
        if (rest.substr(0, 9) == "<![CDATA[") {
            const auto close = rest.find("]]>", 9);
            if (close == std::string_view::npos) return Scan::NeedMore;
            if (open_.empty()) Fail("текст вне элементов");
            text_ = rest.substr(9, close - 9);
            cdata_ = true;
            begin_ = at + close + 3;
            token_ = Pending::Text;
            return Scan::Done;
        }
        Fail("объявление типа документа или другая разметка «" + QuoteFileText(rest.substr(0, 12)) +
             "», которой в книге не бывает");
    }
    return ScanStartTag(at);
}

XmlScanner::Scan XmlScanner::ScanStartTag(std::size_t& at) {
    const char* data = buffer_.data();
    std::size_t p = at + 1;
    while (p < end_ && !EndsName(data[p])) ++p;
    if (p == end_) return Scan::NeedMore;
    const std::string_view name(data + at + 1, p - at - 1);
    if (name.empty()) Fail("тег без имени");
    FailUnreadableName(name);
    attributes_.clear();
    bool selfClosing = false;
    for (;;) {
        while (p < end_ && IsSpace(data[p])) ++p;
        if (p == end_) return Scan::NeedMore;
        if (data[p] == '>') {
            ++p;
            break;
        }
        if (data[p] == '/') {
            if (p + 1 == end_) return Scan::NeedMore;
            if (data[p + 1] != '>') Fail("после «/» в теге «" + QuoteFileText(name) + "» нет «>»");
            p += 2;
            selfClosing = true;
            break;
        }
        const std::size_t nameFrom = p;
        while (p < end_ && !EndsName(data[p])) ++p;
        if (p == end_) return Scan::NeedMore;
        if (p == nameFrom) Fail("неверный атрибут в теге «" + QuoteFileText(name) + "»");
        const std::string_view attributeName(data + nameFrom, p - nameFrom);
        FailUnreadableName(attributeName);
        while (p < end_ && IsSpace(data[p])) ++p;
        if (p == end_) return Scan::NeedMore;
        if (data[p] != '=') Fail("у атрибута «" + QuoteFileText(attributeName) + "» нет значения");
        ++p;
        while (p < end_ && IsSpace(data[p])) ++p;
        if (p == end_) return Scan::NeedMore;
        const char quote = data[p];
        if (quote != '"' && quote != '\'') {
            Fail("значение атрибута «" + QuoteFileText(attributeName) + "» не в кавычках");
        }
        const void* close = std::memchr(data + p + 1, quote, end_ - p - 1);
        if (close == nullptr) return Scan::NeedMore;
        const auto valueEnd = static_cast<std::size_t>(static_cast<const char*>(close) - data);
        if (attributes_.size() == kMaxAttributes) FailLimit("слишком много атрибутов");
        attributes_.push_back({attributeName, std::string_view(data + p + 1, valueEnd - p - 1)});
        p = valueEnd + 1;
    }
    if (static_cast<int>(open_.size()) >= kMaxDepth) {
        FailLimit("элементы вложены глубже " + std::to_string(kMaxDepth) + " уровней");
    }
    name_ = name;
    open_.push_back(static_cast<std::uint32_t>(open_names_.size()));
    open_names_.append(name);
    rootSeen_ = true;
    pendingEnd_ = selfClosing;
    begin_ = p;
    token_ = Pending::Start;
    Declare();
    return Scan::Done;
}

XmlScanner::Scan XmlScanner::ScanEndTag(std::size_t& at) {
    const char* data = buffer_.data();
    std::size_t p = at + 2;
    while (p < end_ && !EndsName(data[p])) ++p;
    const std::string_view name(data + at + 2, p - at - 2);
    while (p < end_ && IsSpace(data[p])) ++p;
    if (p == end_) return Scan::NeedMore;
    if (data[p] != '>') Fail("неверный закрывающий тег «" + QuoteFileText(name) + "»");
    const std::string_view open =
        open_.empty() ? std::string_view() : std::string_view(open_names_).substr(open_.back());
    if (open_.empty() || open != name) {
        Fail("закрывающий тег «" + QuoteFileText(name) + "» не на своём месте");
    }
    name_ = name;
    open_names_.resize(open_.back());
    open_.pop_back();
    attributes_.clear();
    begin_ = p + 1;
    token_ = Pending::End;
    return Scan::Done;
}

void XmlScanner::Decode(std::string_view raw, std::string& out, bool attribute) const {
    out.clear();
    std::size_t from = 0;
    while (from < raw.size()) {
        const auto amp = raw.find('&', from);
        AppendNormalised(out, raw.substr(from, amp - from), attribute);
        if (amp == std::string_view::npos) break;
        const auto semicolon = raw.find(';', amp);
        if (semicolon == std::string_view::npos) {
            Fail("неверная ссылка «" + QuoteFileText(raw.substr(amp, 12)) + "»");
        }
        const std::string_view entity = raw.substr(amp + 1, semicolon - amp - 1);
        if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "amp") {
            out += '&';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else {
            // Any number of digits, leading zeros too; the value must stay a character's.
            const bool hex = entity.size() > 2 && entity[0] == '#' && (entity[1] == 'x');
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            bool valid = entity.size() > 1 && entity[0] == '#' && !digits.empty();
            for (const char c : digits) {
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                if (digit < 0 || code > 0x10FFFF) {
                    valid = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            if (!valid || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                Fail("неверная ссылка «&" + QuoteFileText(entity) + ";»");
            }
            AppendUtf8(out, static_cast<char32_t>(code));
        }
        from = semicolon + 1;
    }
}

std::string_view XmlScanner::Resolve(std::string_view raw, bool attribute) {
    if (!NeedsDecoding(raw, attribute)) return raw;
    Decode(raw, scratch_, attribute);
    return scratch_;
}

std::string_view XmlScanner::Value(const Attribute& attribute) {
    return Resolve(attribute.raw, true);
}

std::string_view XmlScanner::Text() {
    if (!cdata_) return Resolve(text_, false);
    if (!NeedsDecoding(text_, false)) return text_;
    scratch_.clear();
    AppendNormalised(scratch_, text_, false);
    return scratch_;
}

}  // namespace spreadsheet
