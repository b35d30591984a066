// The character sets a workbook's texts may come in besides UTF-8 and UTF-16: those an XML part
// may declare and the code pages of the older binary format. Every converter is opened at once,
// from a fixed list, and kept for the life of the process, so that decoding never opens a file
// (the reader process may no longer open any once it reads).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spreadsheet {

class Charset;

// Opens every converter on the list; the first lookup does it too. Safe to call more than once
// and from any thread. A converter the system lacks leaves its character set unsupported.
void PreloadCharsetConverters();

// The character set of this name as an XML declaration gives it (any case, with the usual
// aliases: "windows-1251", "cp1251", "ISO-8859-1", "latin1", "koi8-r", "Shift_JIS", ...), or
// nullptr when the list has none of that name or the system lacks its converter.
const Charset* CharsetNamed(std::string_view name);
// The character set of a code page number of the older binary format (1251, 1252, 10000, 932, ...),
// or nullptr.
const Charset* CharsetOfCodePage(std::uint16_t codePage);

// Whether the name is one of UTF-8's own ("UTF-8", "utf8").
bool IsUtf8Name(std::string_view name);
// Whether the name is one of UTF-16's ("UTF-16", "UTF-16LE", "UCS-2", ...).
bool IsUtf16Name(std::string_view name);

// Turns bytes of one character set into UTF-8, a piece at a time: a character cut off at the
// end of a piece waits for the next one. A byte sequence the set does not map reads as U+FFFD.
class CharsetDecoder {
  public:
    explicit CharsetDecoder(const Charset& charset) : charset_(&charset) {}

    // Appends the UTF-8 of the whole characters at the start of `bytes` to `out` and returns how
    // many bytes they took; at the end of the input (`last`) it takes them all.
    std::size_t Decode(std::string_view bytes, std::string& out, bool last) const;

  private:
    const Charset* charset_;
};

// The whole text in UTF-8.
std::string DecodeCharset(const Charset& charset, std::string_view bytes);

}  // namespace spreadsheet
