#include "platform/spreadsheet/formats/xml/xml_scanner.h"

#include <algorithm>
#include <cstring>

#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {
namespace {

constexpr std::size_t kFirstBuffer = 256 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Where a name ends: at white space, '/', '>', '=' or the end of the bytes.
bool EndsName(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '='; }

void AppendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

XmlScanner::XmlScanner(ByteSource& source, std::string part)
    : source_(source), part_(std::move(part)), buffer_(kFirstBuffer) {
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

void XmlScanner::Fail(const std::string& why) const {
    throw WorkbookReadError("файл повреждён: часть «" + QuoteFileText(part_) + "», около байта " +
                            std::to_string(consumed_ + begin_) + ": " + why);
}

bool XmlScanner::Fill() {
    if (sourceDone_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        consumed_ += begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        if (buffer_.size() >= kMaxTokenBytes) {
            Fail("элемент или текст длиннее " + std::to_string(kMaxTokenBytes >> 20) + " МиБ");
        }
        buffer_.resize(std::min(buffer_.size() * 2, kMaxTokenBytes));
    }
    // Filled to the brim, so that a long token is looked through a few times, not once per
    // piece of the source.
    const std::size_t before = end_;
    while (end_ < buffer_.size()) {
        const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
        if (got == 0) {
            sourceDone_ = true;
            break;
        }
        end_ += got;
    }
    return end_ > before;
}

XmlScanner::Token XmlScanner::Next() {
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
        if (attributes_.size() == kMaxAttributes) Fail("слишком много атрибутов");
        attributes_.push_back({attributeName, std::string_view(data + p + 1, valueEnd - p - 1)});
        p = valueEnd + 1;
    }
    if (static_cast<int>(open_.size()) >= kMaxDepth) {
        Fail("элементы вложены глубже " + std::to_string(kMaxDepth) + " уровней");
    }
    name_ = name;
    open_.push_back(static_cast<std::uint32_t>(open_names_.size()));
    open_names_.append(name);
    rootSeen_ = true;
    pendingEnd_ = selfClosing;
    begin_ = p;
    token_ = Pending::Start;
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

void XmlScanner::Decode(std::string_view raw, std::string& out) const {
    out.clear();
    std::size_t from = 0;
    while (from < raw.size()) {
        const auto amp = raw.find('&', from);
        out.append(raw.substr(from, amp - from));
        if (amp == std::string_view::npos) break;
        const auto semicolon = raw.find(';', amp);
        if (semicolon == std::string_view::npos || semicolon - amp > 12) {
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
            AppendUtf8(code, out);
        }
        from = semicolon + 1;
    }
}

std::string_view XmlScanner::Resolve(std::string_view raw) {
    if (raw.find('&') == std::string_view::npos) return raw;
    Decode(raw, scratch_);
    return scratch_;
}

std::string_view XmlScanner::Value(const Attribute& attribute) { return Resolve(attribute.raw); }

std::string_view XmlScanner::Text() { return cdata_ ? text_ : Resolve(text_); }

}  // namespace spreadsheet
