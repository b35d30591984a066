// Readable names for the cases of parameterised GoogleTest tests, in place of /0, /1, ...
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace case_names {

namespace detail {

// Punctuation a case text often holds, spelled out.
inline const char* SpelledOut(char c) {
    switch (c) {
        case ' ':
            return "space";
        case '-':
            return "minus";
        case '+':
            return "plus";
        case '$':
            return "dollar";
        case '.':
            return "dot";
        case ',':
            return "comma";
        case ':':
            return "colon";
        case '/':
            return "slash";
        case '\'':
            return "quote";
        case '"':
            return "dquote";
        case '!':
            return "bang";
        case '?':
            return "question";
        case '(':
            return "lparen";
        case ')':
            return "rparen";
        case '_':
            return "underscore";
        case '\\':
            return "backslash";
        case ';':
            return "semicolon";
        case '=':
            return "equals";
        case '*':
            return "star";
        case '#':
            return "hash";
        case '%':
            return "percent";
        case '&':
            return "and";
        case '@':
            return "at";
        case '<':
            return "lt";
        case '>':
            return "gt";
        case '[':
            return "lbracket";
        case ']':
            return "rbracket";
        case '\t':
            return "tab";
        case '\n':
            return "newline";
        default:
            return nullptr;
    }
}

// Russian letters in Latin ones, so that Cyrillic case texts stay readable; the hard and the soft
// sign are left out. Nothing for any other character.
inline std::optional<std::string> Transliterated(char32_t c) {
    static const char* const kLower[] = {
        "a", "b", "v", "g", "d", "e", "zh", "z",  "i",  "j",   "k", "l", "m", "n", "o",  "p",
        "r", "s", "t", "u", "f", "h", "c",  "ch", "sh", "sch", "",  "y", "",  "e", "ju", "ja"};
    if (c >= U'а' && c <= U'я') return kLower[c - U'а'];
    if (c >= U'А' && c <= U'Я') {
        std::string upper = kLower[c - U'А'];
        if (!upper.empty()) upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        return upper;
    }
    if (c == U'ё') return "jo";
    if (c == U'Ё') return "Jo";
    return std::nullopt;
}

inline bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline void AppendHex(std::string& out, std::uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    out += digits;
}

}  // namespace detail

// A case text as a test name (letters, digits and '_' only): runs of letters and digits stay,
// Russian letters are spelled in Latin ones, a single space between words becomes '_', other
// punctuation is spelled out ("-3" is "minus_3", " 5" "space_5"), any other character is named
// by its code; the empty text is "empty".
// GoogleTest refuses a name given twice in one suite, so a clash cannot go unnoticed.
inline std::string FromText(std::string_view text) {
    std::string name;
    bool inRun = false;  // the last part appended is a run of letters and digits
    const auto part = [&](const std::string& piece, bool run) {
        if (!name.empty() && !(run && inRun)) name += '_';
        name += piece;
        inRun = run;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (detail::IsAsciiAlnum(byte)) {
            part(std::string(1, static_cast<char>(byte)), true);
            ++i;
            continue;
        }
        // A single space between words only separates them, as '_' does.
        if (byte == ' ' && i > 0 && i + 1 < text.size() && text[i - 1] != ' ' &&
            text[i + 1] != ' ') {
            inRun = false;
            ++i;
            continue;
        }
        if (const char* word = detail::SpelledOut(static_cast<char>(byte))) {
            part(word, false);
            ++i;
            continue;
        }
        // A two-byte UTF-8 sequence holds every Russian letter; others are named by their bytes.
        if ((byte & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const auto c = static_cast<char32_t>(((byte & 0x1F) << 6) |
                                                 (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            if (const auto latin = detail::Transliterated(c)) {
                if (!latin->empty()) part(*latin, true);
            } else {
                std::string piece = "u";
                detail::AppendHex(piece, c);
                part(piece, false);
            }
            i += 2;
            continue;
        }
        std::string piece = "x";
        detail::AppendHex(piece, byte);
        part(piece, false);
        ++i;
    }
    return name.empty() ? "empty" : name;
}

// Names each case by a text member: ByText<&Case::text>().
template <auto Member>
struct ByText {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return FromText(info.param.*Member);
    }
};

// Names each case by its integer value: -5 is "minus_5".
struct ByNumber {
    template <class Number>
    std::string operator()(const testing::TestParamInfo<Number>& info) const {
        return FromText(std::to_string(info.param));
    }
};

}  // namespace case_names
