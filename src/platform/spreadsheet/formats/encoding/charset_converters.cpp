/*
 * Converts text in legacy character sets to UTF-8 with the system's iconv. A fixed list of sets is
 * built and opened on first use, then shared by the whole process; lookups by name or code page
 * scan it and hand out pointers that stay valid until exit. Single-byte sets are decoded from a
 * table filled at opening and need no lock, while multi-byte sets run a shared converter under a
 * mutex. Decoding reports how many bytes it consumed, and a caller working in pieces passes the
 * unconsumed ones again in front of the next piece.
 */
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

// A byte a single-byte set reads otherwise than the system's converter has it.
struct CharacterCorrection {
    unsigned char byte;
    char32_t code;
};

// A single-byte set is a table of its 256 characters, taken from the system's converter once; a
// set of several bytes a character keeps its converter open, one caller at a time.
class Charset {
  public:
    // Keeps the system name and the aliases as pointers and views without copying their
    // characters, so they must outlive the object. The string literals in MakeList do.
    Charset(const char* systemName, std::initializer_list<std::string_view> names,
            std::initializer_list<std::uint16_t> codePages, bool multiByte,
            std::initializer_list<CharacterCorrection> corrections = {})
        : systemName_(systemName),
          names_(names),
          codePages_(codePages),
          corrections_(corrections),
          multiByte_(multiByte) {}
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;
    ~Charset() {
        if (converter_ != kClosed) iconv_close(converter_);
    }

    // Must run before the set is shared, as it fills the table without a lock; List calls it once
    // for each set during its own initialisation. When the system has no such converter,
    // available_ stays false and the lookups answer nullptr.
    void Open() {
        if (multiByte_) {
            converter_ = iconv_open("UTF-8", systemName_);
            available_ = converter_ != kClosed;
            return;
        }
        // Naming the byte order keeps a byte order mark out of the output, so that one character
        // is exactly four bytes and can be read back as one number.
        const iconv_t table = iconv_open("UTF-32LE", systemName_);
        if (table == kClosed) return;
        for (std::size_t b = 0; b < characters_.size(); ++b) {
            char in = static_cast<char>(b);
            // Room for two characters, so that a byte yielding more than one is noticed: it fills
            // 8 bytes, fails the test for exactly 4 and is stored as U+FFFD.
            std::array<unsigned char, 8> out{};
            char* inAt = &in;
            std::size_t inLeft = 1;
            auto* outAt = reinterpret_cast<char*>(out.data());
            std::size_t outLeft = out.size();
            // Returns the converter to its initial state, so that a letter held back or an error
            // from the previous byte cannot affect this one.
            iconv(table, nullptr, nullptr, nullptr, nullptr);
            // Some converters (windows-1255, windows-1258) hold a letter back until they see
            // whether a combining mark follows: the flush gives it.
            const bool mapped =
                iconv(table, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
                iconv(table, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
                out.size() - outLeft == 4;
            const char32_t code = little_endian::U32(out.data());
            characters_[b] = mapped && code <= 0x10FFFF ? code : kReplacement;
        }
        // Applied after the loop, which would otherwise overwrite them. For MACINTOSH, byte 0xC6
        // ends up as U+2206 whatever the converter said.
        for (const CharacterCorrection& correction : corrections_) {
            characters_[correction.byte] = correction.code;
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

    // Appends to `out` without clearing it and returns the number of input bytes used. In a
    // single-byte set no character can be cut in two, so everything is consumed and `last` makes
    // no difference.
    std::size_t Decode(std::string_view bytes, std::string& out, bool last) const {
        if (!multiByte_) {
            for (const char b : bytes) {
                const auto byte = static_cast<unsigned char>(b);
                // A byte below 0x80 is its own UTF-8 form only if the table maps it to itself; a
                // set that differs there takes the general path.
                if (byte < 0x80 && characters_[byte] == byte) {
                    out += b;
                } else {
                    // In windows-1251 the byte 0xC0 is U+0410, which becomes the two bytes D0 90.
                    AppendUtf8(out, characters_[byte]);
                }
            }
            return bytes.size();
        }
        // The converter carries state between calls and is shared by every user of this set, so
        // one caller holds it for the whole text. The single-byte path above only reads a table
        // that no longer changes.
        const std::lock_guard<std::mutex> lock(mutex_);
        // Each call starts afresh. Nothing has to survive from the previous piece, because a
        // cut-off character is handed in again from its first byte.
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        std::size_t at = 0;
        std::array<char, 4096> piece{};
        while (at < bytes.size()) {
            auto* in = const_cast<char*>(bytes.data() + at);
            std::size_t inLeft = bytes.size() - at;
            char* outAt = piece.data();
            std::size_t outLeft = piece.size();
            const std::size_t result = iconv(converter_, &in, &inLeft, &outAt, &outLeft);
            // Saved at once, since the append below may allocate and change errno.
            const int error = errno;
            out.append(piece.data(), piece.size() - outLeft);
            // Even a failed call converts the characters before the trouble; their output has just
            // been kept, and this moves past their input.
            at = bytes.size() - inLeft;
            if (result != static_cast<std::size_t>(-1)) break;
            // Only the 4096-byte piece is full. With characters of three UTF-8 bytes it takes 1365
            // of them, 4095 bytes, and the next round continues at the first one that did not fit.
            if (error == E2BIG) continue;
            // In Shift_JIS, U+3042 is 82 A0. A piece ending in 82 stops before that byte, and the
            // caller brings it back together with A0. With `last` set nothing more will come, so
            // the lone 82 becomes U+FFFD below.
            if (error == EINVAL && !last) break;  // the rest of the character is still to come
            // A sequence the set does not have, or one cut off at the very end.
            AppendUtf8(out, kReplacement);
            // Skips a single byte, not a whole presumed character, so that a valid character right
            // after a stray lead byte is still read. It also guarantees that the loop moves
            // forward.
            ++at;
            iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        }
        return at;
    }

  private:
    static constexpr char32_t kReplacement = 0xFFFD;
    // The value iconv_open returns on failure, used here for a converter that was never opened as
    // well.
    static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);  // NOLINT

    const char* systemName_;
    std::vector<std::string_view> names_;
    std::vector<std::uint16_t> codePages_;
    std::vector<CharacterCorrection> corrections_;
    bool multiByte_;
    bool available_ = false;
    // Indexed by the byte value; filled only for single-byte sets.
    std::array<char32_t, 256> characters_{};
    iconv_t converter_ = kClosed;
    // Mutable because Decode is const to its callers yet has to lock.
    mutable std::mutex mutex_;
};

namespace {

// Names compare without regard to case, "-" and "_": "Windows-1251", "windows_1251", "WINDOWS1251".
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        // Spaces are dropped too, so "ISO 8859-1", "iso-8859-1" and "iso8859-1" all become
        // "iso88591". Other punctuation, such as "." and ":", stays and must match.
        if (c == '-' || c == '_' || c == ' ') continue;
        folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

// Folds both sides, so the known names can be written in their usual spelling.
bool NamedAs(std::string_view name, std::initializer_list<std::string_view> names) {
    const std::string folded = Folded(name);
    for (const std::string_view known : names) {
        if (folded == Folded(known)) return true;
    }
    return false;
}

// The list: what the system calls the set, the names files give it (the system's aliases among
// them), its code pages. A test holds the single-byte sets to Python's codecs, byte by byte.
std::vector<std::unique_ptr<Charset>> MakeList() {
    // Both lookups stop at the first set that matches, so a name or code page given to two sets
    // would reach only the earlier one.
    std::vector<std::unique_ptr<Charset>> list;
    const auto single = [&](const char* system, std::initializer_list<std::string_view> names,
                            std::initializer_list<std::uint16_t> codePages,
                            std::initializer_list<CharacterCorrection> corrections = {}) {
        list.push_back(std::make_unique<Charset>(system, names, codePages, false, corrections));
    };
    // Takes no corrections, because Open applies them to the table of a single-byte set only.
    const auto multi = [&](const char* system, std::initializer_list<std::string_view> names,
                           std::initializer_list<std::uint16_t> codePages) {
        list.push_back(std::make_unique<Charset>(system, names, codePages, true));
    };
    single("US-ASCII",
           {"us-ascii", "ascii", "iso646-us", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso-ir-6",
            "iso_646.irv:1991", "us", "ibm367", "cp367", "csascii"},
           {367, 20127});
    single("CP1250", {"windows-1250", "cp1250", "x-cp1250", "ms-ee"}, {1250});
    single("CP1251", {"windows-1251", "cp1251", "x-cp1251", "ms-cyrl"}, {1251});
    // Several code pages may lead to one set: 1252 and 32769 both find this one.
    single("CP1252", {"windows-1252", "cp1252", "x-cp1252", "ms-ansi"}, {1252, 32769});
    single("CP1253", {"windows-1253", "cp1253", "ms-greek"}, {1253});
    single("CP1254", {"windows-1254", "cp1254", "ms-turk"}, {1254});
    single("CP1255", {"windows-1255", "cp1255", "ms-hebr"}, {1255});
    single("CP1256", {"windows-1256", "cp1256", "ms-arab"}, {1256});
    single("CP1257", {"windows-1257", "cp1257", "winbaltrim"}, {1257});
    single("CP1258", {"windows-1258", "cp1258"}, {1258});
    // TIS-620 is windows-874 without its punctuation in 0x80-0x9F and its no-break space.
    single("CP874",
           {"windows-874", "cp874", "ibm874", "874", "tis-620", "tis620-0", "tis620.2529-1",
            "tis620.2533-0", "iso-ir-166"},
           {874});
    single("ISO-8859-1",
           {"iso-8859-1", "iso8859-1", "latin1", "l1", "iso-ir-100", "cp819", "ibm819",
            "iso_8859-1:1987", "csisolatin1", "8859_1", "osf00010001"},
           {28591});
    single("ISO-8859-2",
           {"iso-8859-2", "iso8859-2", "latin2", "l2", "iso-ir-101", "iso_8859-2:1987",
            "csisolatin2", "8859_2", "osf00010002", "ibm912", "cp912"},
           {28592});
    single("ISO-8859-3",
           {"iso-8859-3", "iso8859-3", "latin3", "l3", "iso-ir-109", "iso_8859-3:1988",
            "csisolatin3", "8859_3", "osf00010003"},
           {28593});
    single("ISO-8859-4",
           {"iso-8859-4", "iso8859-4", "latin4", "l4", "iso-ir-110", "iso_8859-4:1988",
            "csisolatin4", "8859_4", "osf00010004"},
           {28594});
    single("ISO-8859-5",
           {"iso-8859-5", "iso8859-5", "cyrillic", "iso-ir-144", "iso_8859-5:1988",
            "csisolatincyrillic", "8859_5", "osf00010005", "ibm915", "cp915"},
           {28595});
    single("ISO-8859-6",
           {"iso-8859-6", "iso8859-6", "arabic", "iso-ir-127", "iso_8859-6:1987", "ecma-114",
            "asmo-708", "csisolatinarabic", "8859_6", "osf00010006", "ibm1089", "cp1089"},
           {28596});
    single("ISO-8859-7",
           {"iso-8859-7", "iso8859-7", "greek", "iso-ir-126", "iso_8859-7:2003", "iso_8859-7:1987",
            "elot_928", "ecma-118", "greek8", "csisolatingreek", "8859_7", "osf00010007", "ibm813",
            "cp813"},
           {28597});
    single("ISO-8859-8",
           {"iso-8859-8", "iso8859-8", "hebrew", "iso-ir-138", "iso_8859-8:1988",
            "csisolatinhebrew", "8859_8", "osf00010008", "ibm916", "cp916"},
           {28598});
    single("ISO-8859-9",
           {"iso-8859-9", "iso8859-9", "latin5", "l5", "iso-ir-148", "iso_8859-9:1989",
            "csisolatin5", "8859_9", "osf00010009", "ibm920", "cp920", "ts-5881", "ecma-128"},
           {28599});
    // Without a code page the set can be found by name only.
    single("ISO-8859-10",
           {"iso-8859-10", "iso8859-10", "latin6", "l6", "iso-ir-157", "iso_8859-10:1992",
            "csisolatin6", "osf0001000a"},
           {});
    single("ISO-8859-13", {"iso-8859-13", "iso8859-13", "latin7", "l7", "iso-ir-179", "baltic"},
           {28603});
    single("ISO-8859-14",
           {"iso-8859-14", "iso8859-14", "latin8", "l8", "iso-ir-199", "iso_8859-14:1998",
            "iso-celtic"},
           {});
    single("ISO-8859-15",
           {"iso-8859-15", "iso8859-15", "latin9", "latin-9", "iso-ir-203", "iso_8859-15:1998"},
           {28605});
    single("ISO-8859-16",
           {"iso-8859-16", "iso8859-16", "latin10", "l10", "iso-ir-226", "iso_8859-16:2001"}, {});
    single("KOI8-R", {"koi8-r", "cskoi8r"}, {20866});
    single("KOI8-U", {"koi8-u"}, {21866});
    // A bare number such as "437" is an alias for the lookup by name; the number in the second
    // list serves the lookup by code page. Each lookup sees only its own list, so a set needs
    // both.
    single("IBM437", {"ibm437", "cp437", "437", "cspc8codepage437", "osf100201b5"}, {437});
    single("CP737", {"ibm737", "cp737"}, {737});
    single("CP775", {"ibm775", "cp775", "cspc775baltic"}, {775});
    single("IBM850", {"ibm850", "cp850", "850", "cspc850multilingual", "osf10020352"}, {850});
    single("IBM852", {"ibm852", "cp852", "852", "cspcp852", "osf10020354"}, {852});
    single("IBM855", {"ibm855", "cp855", "855", "csibm855", "osf10020357"}, {855});
    single("IBM857", {"ibm857", "cp857", "857", "csibm857", "osf10020359"}, {857});
    single("IBM860", {"ibm860", "cp860", "860", "csibm860"}, {860});
    single("IBM861", {"ibm861", "cp861", "861", "cpibm861", "osf1002035d"}, {861});
    single("IBM862", {"ibm862", "cp862", "862", "cspc862latinhebrew", "osf1002035e"}, {862});
    single("IBM863", {"ibm863", "cp863", "863", "csibm863", "osf1002035f"}, {863});
    single("IBM864", {"ibm864", "cp864", "864", "csibm864", "osf10020360"}, {864});
    single("IBM865", {"ibm865", "cp865", "865", "csibm865"}, {865});
    single("IBM866", {"ibm866", "cp866", "866", "csibm866"}, {866});
    single("IBM869", {"ibm869", "cp869", "869", "cp-gr", "csibm869", "osf10020365"}, {869});
    // Apple's own tables since Mac OS 8.5 and 9: the increment sign and the Apple logo, and in
    // Cyrillic the Ukrainian Ghe and the euro; the system's converters keep older forms.
    single("MACINTOSH", {"macintosh", "mac", "x-mac-roman", "csmacintosh"}, {10000, 32768},
           {{0xC6, 0x2206}, {0xF0, 0xF8FF}});
    single("CP10007", {"x-mac-cyrillic", "mac-cyrillic", "ms-mac-cyrillic"}, {10007},
           {{0xA2, 0x0490}, {0xFF, 0x20AC}});
    multi("CP932",
          {"shift_jis", "sjis", "windows-31j", "cp932", "ms_kanji", "x-sjis", "csshiftjis", "ms932",
           "sjis-open", "sjis-win", "cswindows31j"},
          {932});
    // GBK extends GB2312 without changing its characters, so text declared as either goes through
    // the same converter.
    multi("CP936",
          {"gbk", "cp936", "gb2312", "windows-936", "euc-cn", "ms936", "gb13000", "csgb2312",
           "cn-gb"},
          {936});
    // Code page 949 likewise contains all of EUC-KR, which is why both names share it.
    multi("CP949", {"euc-kr", "cp949", "ks_c_5601-1987", "uhc", "mscp949", "cseuckr"}, {949});
    multi("CP950", {"big5", "cp950", "big5-hkscs", "big-five", "cn-big5"}, {950});
    multi("EUC-JP", {"euc-jp", "cseucpkdfmtjapanese", "ujis"}, {20932});
    multi("GB18030", {"gb18030"}, {54936});
    multi("JOHAB", {"johab", "cp1361", "mscp1361"}, {1361});
    return list;
}

// Never destroyed: closing the converters at exit would unload their modules one by one, for
// nothing, as the process ends.
const std::vector<std::unique_ptr<Charset>>& List() {
    // A local static is initialised once even when several threads arrive together; the others
    // wait until each set has been opened. After that the list is only read.
    static const auto* const list = [] {
        auto* made = new std::vector<std::unique_ptr<Charset>>(MakeList());
        for (auto& charset : *made) charset->Open();
        return made;
    }();
    return *list;
}

}  // namespace

// Wanted for its side effect alone. It has to run while the process may still open files, because
// iconv_open may load a converter's module from disk.
void PreloadCharsetConverters() { (void)List(); }

const Charset* CharsetNamed(std::string_view name) {
    const std::string folded = Folded(name);
    for (const auto& charset : List()) {
        for (const std::string_view known : charset->Names()) {
            // The first match decides: if its converter is missing, the answer is nullptr and no
            // later set is tried.
            if (Folded(known) == folded) return charset->Available() ? charset.get() : nullptr;
        }
    }
    return nullptr;
}

// Numbers must match exactly: 10000 and 32768 both give MACINTOSH, while an unlisted one gives
// nullptr.
const Charset* CharsetOfCodePage(std::uint16_t codePage) {
    for (const auto& charset : List()) {
        for (const std::uint16_t known : charset->CodePages()) {
            if (known == codePage) return charset->Available() ? charset.get() : nullptr;
        }
    }
    return nullptr;
}

// UTF-8 and UTF-16 are not on the list, so CharsetNamed returns nullptr for their names; a caller
// needs these two checks to tell them from an unknown set.
bool IsUtf8Name(std::string_view name) { return NamedAs(name, {"utf-8", "utf8"}); }

// Tells only that the name belongs to the family. "utf-16le" and "utf-16be" both give true, so the
// byte order must be settled elsewhere.
bool IsUtf16Name(std::string_view name) {
    return NamedAs(name, {"utf-16", "utf-16le", "utf-16be", "ucs-2", "iso-10646-ucs-2"});
}

// The decoder holds no bytes between calls. If this returns less than bytes.size(), the caller
// must keep the tail and put it before the next piece.
std::size_t CharsetDecoder::Decode(std::string_view bytes, std::string& out, bool last) const {
    return charset_->Decode(bytes, out, last);
}

std::string DecodeCharset(const Charset& charset, std::string_view bytes) {
    std::string out;
    // A first guess that spares early reallocations, not a bound: a Cyrillic letter takes one byte
    // in windows-1251 and two in UTF-8.
    out.reserve(bytes.size());
    // With `last` set all the input is consumed, a cut-off final character reading as U+FFFD, so
    // the returned count can be ignored.
    charset.Decode(bytes, out, true);
    return out;
}

}  // namespace spreadsheet
