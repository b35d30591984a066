#include "platform/spreadsheet/formats/encoding/charset_converters.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/spreadsheet/formats/encoding/byte_order.h"
#include "platform/spreadsheet/formats/encoding/utf8.h"

namespace spreadsheet {

// A single-byte set is a table of its 256 characters, taken from the system's converter once; a
// set of several bytes a character keeps its converter open, one caller at a time.
class Charset {
  public:
    Charset(const char* systemName, std::initializer_list<std::string_view> names,
            std::initializer_list<std::uint16_t> codePages, bool multiByte)
        : systemName_(systemName), names_(names), codePages_(codePages), multiByte_(multiByte) {}
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;
    ~Charset() {
        if (converter_ != kClosed) iconv_close(converter_);
    }

    void Open() {
        if (multiByte_) {
            converter_ = iconv_open("UTF-8", systemName_);
            available_ = converter_ != kClosed;
            return;
        }
        const iconv_t table = iconv_open("UTF-32LE", systemName_);
        if (table == kClosed) return;
        for (std::size_t b = 0; b < characters_.size(); ++b) {
            char in = static_cast<char>(b);
            std::array<unsigned char, 8> out{};
            char* inAt = &in;
            std::size_t inLeft = 1;
            auto* outAt = reinterpret_cast<char*>(out.data());
            std::size_t outLeft = out.size();
            iconv(table, nullptr, nullptr, nullptr, nullptr);
            const bool mapped =
                iconv(table, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
                out.size() - outLeft == 4;
            const char32_t code = little_endian::U32(out.data());
            characters_[b] = mapped && code <= 0x10FFFF ? code : kReplacement;
        }
        // Kept open, and its module loaded, for as long as the list lives: the system unloads a
        // module whose last converter closes, and loading and unloading fifty of them costs a
        // reader more than a small workbook does.
        converter_ = table;
        available_ = true;
    }

    [[nodiscard]] bool Available() const { return available_; }
    [[nodiscard]] const std::vector<std::string_view>& Names() const { return names_; }
    [[nodiscard]] const std::vector<std::uint16_t>& CodePages() const { return codePages_; }

    std::size_t Decode(std::string_view bytes, std::string& out, bool last) const {
        if (!multiByte_) {
            for (const char b : bytes) {
                const auto byte = static_cast<unsigned char>(b);
                if (byte < 0x80 && characters_[byte] == byte) {
                    out += b;
                } else {
                    AppendUtf8(out, characters_[byte]);
                }
            }
            return bytes.size();
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        std::size_t at = 0;
        std::array<char, 4096> piece{};
        while (at < bytes.size()) {
            auto* in = const_cast<char*>(bytes.data() + at);
            std::size_t inLeft = bytes.size() - at;
            char* outAt = piece.data();
            std::size_t outLeft = piece.size();
            const std::size_t result = iconv(converter_, &in, &inLeft, &outAt, &outLeft);
            const int error = errno;
            out.append(piece.data(), piece.size() - outLeft);
            at = bytes.size() - inLeft;
            if (result != static_cast<std::size_t>(-1)) break;
            if (error == E2BIG) continue;
            if (error == EINVAL && !last) break;  // the rest of the character is still to come
            // A sequence the set does not have, or one cut off at the very end.
            AppendUtf8(out, kReplacement);
            ++at;
            iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        }
        return at;
    }

  private:
    static constexpr char32_t kReplacement = 0xFFFD;
    static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);  // NOLINT

    const char* systemName_;
    std::vector<std::string_view> names_;
    std::vector<std::uint16_t> codePages_;
    bool multiByte_;
    bool available_ = false;
    std::array<char32_t, 256> characters_{};
    iconv_t converter_ = kClosed;
    mutable std::mutex mutex_;
};

namespace {

// Names compare without regard to case, "-" and "_": "Windows-1251", "windows_1251", "WINDOWS1251".
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

bool NamedAs(std::string_view name, std::initializer_list<std::string_view> names) {
    const std::string folded = Folded(name);
    for (const std::string_view known : names) {
        if (folded == Folded(known)) return true;
    }
    return false;
}

// The list: what the system calls the set, the names files give it, its code pages.
std::vector<std::unique_ptr<Charset>> MakeList() {
    std::vector<std::unique_ptr<Charset>> list;
    const auto single = [&](const char* system, std::initializer_list<std::string_view> names,
                            std::initializer_list<std::uint16_t> codePages) {
        list.push_back(std::make_unique<Charset>(system, names, codePages, false));
    };
    const auto multi = [&](const char* system, std::initializer_list<std::string_view> names,
                           std::initializer_list<std::uint16_t> codePages) {
        list.push_back(std::make_unique<Charset>(system, names, codePages, true));
    };
    single("US-ASCII", {"us-ascii", "ascii", "iso646-us", "ansi_x3.4-1968"}, {367, 20127});
    single("CP1250", {"windows-1250", "cp1250", "x-cp1250"}, {1250});
    single("CP1251", {"windows-1251", "cp1251", "x-cp1251"}, {1251});
    single("CP1252", {"windows-1252", "cp1252", "x-cp1252"}, {1252, 32769});
    single("CP1253", {"windows-1253", "cp1253"}, {1253});
    single("CP1254", {"windows-1254", "cp1254"}, {1254});
    single("CP1255", {"windows-1255", "cp1255"}, {1255});
    single("CP1256", {"windows-1256", "cp1256"}, {1256});
    single("CP1257", {"windows-1257", "cp1257"}, {1257});
    single("CP1258", {"windows-1258", "cp1258"}, {1258});
    single("CP874", {"windows-874", "cp874"}, {874});
    single("ISO-8859-1", {"iso-8859-1", "iso8859-1", "latin1", "l1", "iso-ir-100", "cp819"},
           {28591});
    single("ISO-8859-2", {"iso-8859-2", "iso8859-2", "latin2", "l2"}, {28592});
    single("ISO-8859-3", {"iso-8859-3", "iso8859-3", "latin3"}, {28593});
    single("ISO-8859-4", {"iso-8859-4", "iso8859-4", "latin4"}, {28594});
    single("ISO-8859-5", {"iso-8859-5", "iso8859-5", "cyrillic"}, {28595});
    single("ISO-8859-6", {"iso-8859-6", "iso8859-6", "arabic"}, {28596});
    single("ISO-8859-7", {"iso-8859-7", "iso8859-7", "greek"}, {28597});
    single("ISO-8859-8", {"iso-8859-8", "iso8859-8", "hebrew"}, {28598});
    single("ISO-8859-9", {"iso-8859-9", "iso8859-9", "latin5"}, {28599});
    single("ISO-8859-10", {"iso-8859-10", "iso8859-10", "latin6"}, {});
    single("ISO-8859-13", {"iso-8859-13", "iso8859-13", "latin7"}, {28603});
    single("ISO-8859-14", {"iso-8859-14", "iso8859-14", "latin8"}, {});
    single("ISO-8859-15", {"iso-8859-15", "iso8859-15", "latin9", "latin-9"}, {28605});
    single("ISO-8859-16", {"iso-8859-16", "iso8859-16", "latin10"}, {});
    single("KOI8-R", {"koi8-r", "cskoi8r"}, {20866});
    single("KOI8-U", {"koi8-u"}, {21866});
    single("IBM437", {"ibm437", "cp437", "437"}, {437});
    single("CP737", {"ibm737", "cp737"}, {737});
    single("CP775", {"ibm775", "cp775"}, {775});
    single("IBM850", {"ibm850", "cp850", "850"}, {850});
    single("IBM852", {"ibm852", "cp852", "852"}, {852});
    single("IBM855", {"ibm855", "cp855", "855"}, {855});
    single("IBM857", {"ibm857", "cp857", "857"}, {857});
    single("IBM860", {"ibm860", "cp860", "860"}, {860});
    single("IBM861", {"ibm861", "cp861", "861"}, {861});
    single("IBM862", {"ibm862", "cp862", "862"}, {862});
    single("IBM863", {"ibm863", "cp863", "863"}, {863});
    single("IBM864", {"ibm864", "cp864", "864"}, {864});
    single("IBM865", {"ibm865", "cp865", "865"}, {865});
    single("IBM866", {"ibm866", "cp866", "866"}, {866});
    single("IBM869", {"ibm869", "cp869", "869"}, {869});
    single("MACINTOSH", {"macintosh", "mac", "x-mac-roman", "csmacintosh"}, {10000, 32768});
    single("CP10007", {"x-mac-cyrillic", "mac-cyrillic"}, {10007});
    multi("CP932", {"shift_jis", "sjis", "windows-31j", "cp932", "ms_kanji", "x-sjis"}, {932});
    multi("CP936", {"gbk", "cp936", "gb2312", "windows-936", "euc-cn"}, {936});
    multi("CP949", {"euc-kr", "cp949", "ks_c_5601-1987", "uhc"}, {949});
    multi("CP950", {"big5", "cp950", "big5-hkscs"}, {950});
    multi("EUC-JP", {"euc-jp"}, {20932});
    multi("GB18030", {"gb18030"}, {54936});
    multi("JOHAB", {"johab", "cp1361"}, {1361});
    return list;
}

// Never destroyed: closing the converters at exit would unload their modules one by one, for
// nothing, as the process ends.
const std::vector<std::unique_ptr<Charset>>& List() {
    static const auto* const list = [] {
        auto* made = new std::vector<std::unique_ptr<Charset>>(MakeList());
        for (auto& charset : *made) charset->Open();
        return made;
    }();
    return *list;
}

}  // namespace

void PreloadCharsetConverters() { (void)List(); }

const Charset* CharsetNamed(std::string_view name) {
    const std::string folded = Folded(name);
    for (const auto& charset : List()) {
        for (const std::string_view known : charset->Names()) {
            if (Folded(known) == folded) return charset->Available() ? charset.get() : nullptr;
        }
    }
    return nullptr;
}

const Charset* CharsetOfCodePage(std::uint16_t codePage) {
    for (const auto& charset : List()) {
        for (const std::uint16_t known : charset->CodePages()) {
            if (known == codePage) return charset->Available() ? charset.get() : nullptr;
        }
    }
    return nullptr;
}

bool IsUtf8Name(std::string_view name) { return NamedAs(name, {"utf-8", "utf8"}); }

bool IsUtf16Name(std::string_view name) {
    return NamedAs(name, {"utf-16", "utf-16le", "utf-16be", "ucs-2", "iso-10646-ucs-2"});
}

std::size_t CharsetDecoder::Decode(std::string_view bytes, std::string& out, bool last) const {
    return charset_->Decode(bytes, out, last);
}

std::string DecodeCharset(const Charset& charset, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    charset.Decode(bytes, out, true);
    return out;
}

}  // namespace spreadsheet
